/*
 * Works out what the packet and the report's character set do to the configured texts, and adds a
 * finding for each loss to the caller's list. The checks of the texts need the run's settings with
 * defaults made, and take from GivenValues the line to name and the length as typed. checkTextSet
 * looks instead at the UTF-8 state the reader gathered, which is complete only once the whole file
 * is read.
 */
#include "config/message_check.h"

#include <algorithm>

#include "config/charset_check.h"
#include "config/message_fields.h"
#include "text/character_set.h"
#include "text/utf8.h"

namespace {

Text quoted(std::string_view text) { return "\"" + Text(text) + "\""; }

Text numberText(std::size_t number) { return longLongToText(static_cast<std::int64_t>(number)); }

// 0 when no line gave the value, which a finding takes as the file as a whole. The field must
// belong to a row of KeywordRules: for any other, keywordRuleFor falls back to the first row and
// the line of OPTIONS would be named.
std::uint64_t lineOfField(const GivenValues& given, Text ReportSettings::*field) {
  return given.lines[ruleIndex(&keywordRuleFor(field))];
}

Text byteText(unsigned char byte) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  return Text("0x") + Digits[byte >> 4] + Digits[byte & 0xF];
}

}  // namespace

// The texts a packet carries, each in the report's character set: those
// it cannot show become "?". The ASCII report holds none of them.
void checkShownText(const ReportSettings& settings, const GivenValues& given, Findings* out) {
  const auto check = [&](Text ReportSettings::*field, Text ReportSettings::*givenBy, std::string_view keyword) {
    const Text finding = unshownTextFinding(keyword, settings.*field, settings);
    if (!finding.empty()) out->push_back({.line = lineOfField(given, givenBy), .text = finding});
  };
  // Without a SUBJECT the run makes one from the log's name, so the finding then points to the
  // LOGFILE line, the one that can change the text.
  const bool subjectGiven = given.subject;
  check(&ReportSettings::subject, subjectGiven ? &ReportSettings::subject : &ReportSettings::logFile,
        subjectGiven ? "SUBJECT" : "the SUBJECT made of LOGFILE");
  check(&ReportSettings::origin, &ReportSettings::origin, "ORIGIN");
  check(&ReportSettings::fromName, &ReportSettings::fromName, "FROMNAME");
  // Netmail carries the SYSOP name and no area tag; echomail carries the tag and a fixed to-name.
  // Each mode leaves the other's text unchecked.
  if (settings.isNetmail) check(&ReportSettings::sysop, &ReportSettings::sysop, "SYSOP");
  if (!settings.isNetmail) check(&ReportSettings::areaName, &ReportSettings::areaName, "AREANAME");
}

// What the packed message cuts of the configuration's texts, by the limits
// it really has (message_fields.h), and what arrives; the origin line
// beyond FTS-0004's 79 characters; a netmail to nobody.
void checkPacketTexts(const ReportSettings& settings, const GivenValues& given, Findings* out) {
  const CharacterSet from = configurationTextSet(settings);
  const bool utf8 = settings.charSet == CharacterSet::Utf8;
  struct Field {
    Text ReportSettings::*field;
    std::string_view keyword;
    std::string_view name;  // of the packet's field
    std::size_t maxCharacters, maxBytes;
    Text arrived;
  };
  const bool subjectGiven = given.subject;
  std::vector<Field> fields = {
      {&ReportSettings::subject, subjectGiven ? "SUBJECT" : "the SUBJECT made of LOGFILE", "subject",
       MessageSubjectMaxLength, MessageSubjectMaxBytes, messageSubject(settings)},
      {&ReportSettings::fromName, "FROMNAME", "from-name", MessageNameMaxLength, MessageNameMaxBytes,
       messageFromName(settings)},
  };
  if (settings.isNetmail) {
    fields.push_back({&ReportSettings::sysop, "SYSOP", "to-name", MessageNameMaxLength, MessageNameMaxBytes,
                      messageToName(settings)});
  } else {
    fields.push_back({&ReportSettings::areaName, "AREANAME", "area tag", MessageAreaTagMaxLength, MaxTextLength,
                      messageAreaTag(settings)});
  }
  for (const Field& f : fields) {
    const Text& value = settings.*f.field;
    if (value.empty()) continue;
    Text ReportSettings::*const givenBy =
        f.field == &ReportSettings::subject && !subjectGiven ? &ReportSettings::logFile : f.field;
    const std::size_t index = ruleIndex(&keywordRuleFor(f.field));
    // The setting may already be cut: a FROMNAME of 40 characters is kept as 36, and only
    // given.characters still knows the 40 that the finding should show. A SUBJECT made of LOGFILE
    // was never typed, so its own length counts.
    const std::size_t characters = subjectGiven || f.field != &ReportSettings::subject
                                       ? std::max(given.characters[index], characterCount(value, from))
                                       : characterCount(value, from);
    const std::size_t arrivedCharacters = characterCount(f.arrived, settings.charSet);
    // Compares numbers of characters, not contents: one that became "?" still counts as arrived
    // and is left to checkShownText.
    if (arrivedCharacters >= characters) continue;
    // The text after the character cut but before the byte cut, so its size tells whether the byte
    // limit takes more. With CHARSET UTF-8, a FROMNAME of 36 two-byte letters is first cut to 35,
    // which is 70 bytes: both limits are named, and 17 letters (34 bytes) arrive, as half a letter
    // is not kept.
    const Text shown = reportTextOf(settings, firstCharacters(value, f.maxCharacters, from));
    Text limits;
    if (characters > f.maxCharacters) limits = numberText(f.maxCharacters) + " characters";
    if (utf8 && shown.size() > f.maxBytes) {
      limits += (limits.empty() ? "" : " and ") + numberText(f.maxBytes) + " bytes";
    }
    Text text = Text(f.keyword) + " has " + numberText(characters) + " characters";
    if (utf8 && shown.size() > f.maxBytes) {
      text += ", " + numberText(reportTextOf(settings, value).size()) + " bytes in UTF-8";
    }
    text += "; the packet's " + Text(f.name) + " holds " + limits + ": ";
    if (f.field == &ReportSettings::areaName) {
      text += "the tosser sees the area " + quoted(upperCase(f.arrived));
    } else {
      text += numberText(arrivedCharacters) + " characters arrive, " + quoted(f.arrived);
    }
    out->push_back({.line = lineOfField(given, givenBy), .text = text});
  }
  const Text originLine = originLineOf(settings);
  // The fixed parts, " * Origin: " and the brackets with their blank, take 14 characters, so
  // ORIGIN and the address share the other 65. When ORIGIN is the default, the address is the part
  // the file gave, so its line is named.
  if (const std::size_t length = characterCount(originLine, settings.charSet); length > OriginLineMaxLength) {
    const bool originGiven = given.origin;
    out->push_back({.line = lineOfField(given, originGiven ? &ReportSettings::origin : &ReportSettings::address),
                    .text = "the origin line " + quoted(originLine) + " has " + numberText(length) +
                            " characters, where FTS-0004 allows " + numberText(OriginLineMaxLength)});
  }
  if (settings.isNetmail && settings.sysop.empty()) {
    out->push_back({.line = lineOfField(given, &ReportSettings::sysop),
                    .text = "netmail without a SYSOP name: the message is addressed to an empty name"});
  }
}

// Text read in another set than the sysop likely meant: a file that is
// UTF-8 but for a byte (so all of it is read in a code page), and a file
// in a code page whose CHARSET does not say which.
void checkTextSet(const ReportSettings& settings, const ConfigurationReader& file, Findings* out) {
  if (configurationIsUtf8(file)) return;
  const Utf8Check& utf8 = file.utf8;
  // A copy with the UTF-8 flag off makes configurationTextSet name the code page that the bytes
  // fall back to.
  ReportSettings asBytes = settings;
  asBytes.textIsUtf8 = false;
  const Text set(characterSetName(configurationTextSet(asBytes)));
  if (utf8.multiByte) {
    const bool broken = !utf8.valid;
    // Either a byte breaks the encoding, or none does and the last character lacks its final
    // bytes; that one is reported where it starts.
    const Utf8Place& place = broken ? utf8.firstBreak : utf8.lastLead;
    const Text where = broken
                           ? "byte " + byteText(place.byte) + " in column " + numberText(place.column) + " is no UTF-8"
                           : "the UTF-8 character that starts in column " + numberText(place.column) +
                                 " is cut short by " + (file.carry.ended ? "a Ctrl-Z" : "the file's end");
    out->push_back({.line = place.line,
                    .text = where + ", while the file holds UTF-8 characters: the whole file is read as " + set +
                            ", its UTF-8 characters too"});
  }
  const bool named = !settings.charSetName.empty();
  // CHARSET CP437 or CP866 settles how high bytes are read and so ends this finding; CHARSET UTF-8
  // does not, as it speaks only for the report.
  if (utf8.beyondAscii && (!named || settings.charSet == CharacterSet::Utf8)) {
    const Utf8Place& place = utf8.firstHigh;
    Text text = "byte " + byteText(place.byte) + " in column " + numberText(place.column) +
                " is the first above 0x7F of a file that is no UTF-8: its text is read as CP437";
    text += named ? " (CHARSET UTF-8 sets the report's set, not the file's)" : ", for no CHARSET names its set";
    text += "; CHARSET CP866 reads it as CP866";
    if (!named) text += ", CHARSET CP437 as CP437";
    out->push_back({.line = place.line, .text = text});
  }
}
