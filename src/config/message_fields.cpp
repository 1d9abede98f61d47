/*
 * Makes the configured texts into what the packed message holds, through one path for the fields:
 * cut by characters in the configuration's set, converted to the report's set, then in UTF-8 cut
 * again by bytes.
 */
#include "config/message_fields.h"

#include "text/address_text.h"
#include "text/character_set.h"
#include "text/utf8.h"

namespace {

constexpr std::string_view EchomailToName = "All";

}  // namespace

Text reportTextOf(const ReportSettings& settings, std::string_view text) {
  return textInCharacterSet(text, configurationTextSet(settings), settings.charSet);
}

Text packetFieldOf(const ReportSettings& settings, std::string_view text, std::size_t maxCharacters,
                   std::size_t maxBytes) {
  Text field = reportTextOf(settings, firstCharacters(text, maxCharacters, configurationTextSet(settings)));
  // 35 Cyrillic letters pass the character cut of a name but take 70 bytes, so 17 remain. In a
  // code page a character is one byte, and a name's 35 characters fit its 35 bytes.
  if (settings.charSet == CharacterSet::Utf8) field = Text(utf8FirstBytes(field, maxBytes));
  return field;
}

Text messageToName(const ReportSettings& settings) {
  if (!settings.isNetmail) return Text(EchomailToName);
  return packetFieldOf(settings, settings.sysop, MessageNameMaxLength, MessageNameMaxBytes);
}

Text messageFromName(const ReportSettings& settings) {
  if (settings.fromName.empty()) return Text(DefaultProgramName);
  return packetFieldOf(settings, settings.fromName, MessageNameMaxLength, MessageNameMaxBytes);
}

Text messageSubject(const ReportSettings& settings) {
  return packetFieldOf(settings, settings.subject, MessageSubjectMaxLength, MessageSubjectMaxBytes);
}

Text messageAreaTag(const ReportSettings& settings) {
  return packetFieldOf(settings, settings.areaName, MessageAreaTagMaxLength, MaxTextLength);
}

// Does not cut at OriginLineMaxLength: a longer line is returned whole, and checkPacketTexts
// reports it.
Text originLineOf(const ReportSettings& settings) {
  return " * Origin: " + reportTextOf(settings, settings.origin) + " (" + originAddressText(settings.address) + ")";
}
