#include "report/report_charset.h"

#include "text/character_set.h"
#include "text/utf8.h"

std::string reportInCharacterSet(std::string body, CharacterSet set) {
  if (set != CharacterSet::Utf8) return body;
  return textInCharacterSet(body, CharacterSet::Cp437, CharacterSet::Utf8);
}

Text charsetKludge(CharacterSet set) {
  // FTS-5003 levels: 2 for an eight-bit code page, 4 for UTF-8.
  return "CHRS: " + Text(characterSetName(set)) + (set == CharacterSet::Utf8 ? " 4" : " 2");
}
