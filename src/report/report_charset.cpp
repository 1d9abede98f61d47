#include "report/report_charset.h"

#include "text/character_set.h"
#include "text/utf8.h"

std::string reportInCharacterSet(std::string body, CharacterSet set) {
  if (set != CharacterSet::Utf8) return body;
  return textInCharacterSet(body, CharacterSet::Cp437, CharacterSet::Utf8);
}

Text reportTextOf(const ReportSettings& settings, std::string_view text) {
  return textInCharacterSet(text, configurationTextSet(settings), settings.charSet);
}

Text packetFieldOf(const ReportSettings& settings, std::string_view text, std::size_t maxCharacters,
                   std::size_t maxBytes) {
  Text field = reportTextOf(settings, firstCharacters(text, maxCharacters, configurationTextSet(settings)));
  if (settings.charSet == CharacterSet::Utf8) field = Text(utf8FirstBytes(field, maxBytes));
  return field;
}

Text charsetKludge(CharacterSet set) {
  // FTS-5003 levels: 2 for an eight-bit code page, 4 for UTF-8.
  return "CHRS: " + Text(characterSetName(set)) + (set == CharacterSet::Utf8 ? " 4" : " 2");
}
