// The configuration's keywords, one row each: how a line takes its value,
// how long the value may be, and whether the first or the last line wins.
// The reader applies a line by its row and --check explains a line by the
// same row, so what --check says is what a run does.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config/keyword_values.h"
#include "config/report_settings.h"
#include "text/text.h"

// Where a keyword's value stands on its (trimmed) line.
enum class ValueSource {
  Word,     // word 2, anything behind it ignored
  Columns,  // characters firstColumn..lastColumn, then trimmed, whatever abbreviation was typed
  None,     // no value: the keyword sets a flag
};

// A value no length cuts: a path cut short names another file or directory.
inline constexpr std::size_t WholeValue = std::string_view::npos;
// The last column of a value that runs to the end of the line.
inline constexpr std::size_t LineEnd = std::string_view::npos;

struct KeywordRule {
  std::string_view name;
  std::uint16_t code;  // keywordCode(name)
  ValueSource source;
  std::size_t firstColumn = 0;                // Columns: 1-based, just behind the full keyword
  std::size_t lastColumn = 0;                 // Columns: 1-based, inclusive, or LineEnd
  Text (*shape)(std::string_view) = nullptr;  // applied before the cut; nullptr: as read
  std::size_t maxLength = WholeValue;
  bool lastWins = false;                  // else the first line with a non-empty value decides
  Text ReportSettings::*field = nullptr;  // Word and Columns
  bool ReportSettings::*flag = nullptr;   // None
};

// In the order of the keyword strings: --check's suggestion among equals
// takes the first.
inline constexpr std::array KeywordRules = std::to_array<KeywordRule>({
    {.name = "OPTIONS",
     .code = 1,
     .source = ValueSource::Word,
     .shape = normaliseOptions,
     .maxLength = 10,
     .field = &ReportSettings::options},
    {.name = "ADDRESS", .code = 9, .source = ValueSource::Word, .maxLength = 23, .field = &ReportSettings::address},
    {.name = "LOGFILE", .code = 17, .source = ValueSource::Word, .field = &ReportSettings::logFile},
    // The word is at most 252 characters (the line's 255 less "PK" and a
    // blank), so addBackslash always has room for the separator.
    {.name = "PKTPATH",
     .code = 25,
     .source = ValueSource::Word,
     .shape = addBackslash,
     .field = &ReportSettings::packetPath},
    {.name = "PKTFROM", .code = 33, .source = ValueSource::Word, .maxLength = 23, .field = &ReportSettings::packetFrom},
    {.name = "SUBJECT",
     .code = 41,
     .source = ValueSource::Columns,
     .firstColumn = 8,
     .lastColumn = 79,
     .maxLength = 72,
     .field = &ReportSettings::subject},
    {.name = "ORIGIN",
     .code = 49,
     .source = ValueSource::Columns,
     .firstColumn = 7,
     .lastColumn = 66,
     .maxLength = 60,
     .field = &ReportSettings::origin},
    {.name = "AREANAME",
     .code = 56,
     .source = ValueSource::Word,
     .shape = upperCase,
     .maxLength = 60,
     .field = &ReportSettings::areaName},
    {.name = "SYSOP",
     .code = 101,
     .source = ValueSource::Columns,
     .firstColumn = 6,
     .lastColumn = LineEnd,
     .maxLength = 60,
     .lastWins = true,
     .field = &ReportSettings::sysop},
    {.name = "ASCIIOUT", .code = 107, .source = ValueSource::None, .flag = &ReportSettings::asciiOutput},
    {.name = "FROMNAME",
     .code = 116,
     .source = ValueSource::Columns,
     .firstColumn = 9,
     .lastColumn = LineEnd,
     .maxLength = 36,
     .lastWins = true,
     .field = &ReportSettings::fromName},
    // A value that names no set gives nothing, so the line is ignored and
    // a later CHARSET line may still decide.
    {.name = "CHARSET",
     .code = 125,
     .source = ValueSource::Word,
     .shape = characterSetValue,
     .field = &ReportSettings::charSetName},
    // As CHARSET: a value that names no period gives nothing. ALL is a
    // value, so a PERIOD ALL line decides as any other.
    {.name = "PERIOD",
     .code = 133,
     .source = ValueSource::Word,
     .shape = periodValue,
     .field = &ReportSettings::periodName},
});

// The rows agree with the keyword strings: each code is what keywordCode
// gives for the full keyword, a column value starts just behind the full
// keyword, each row fills exactly one place, and every keyword of the
// strings has its row.
constexpr bool keywordRulesMatchKeywordStrings() {
  std::size_t keywords = 0;
  for (const std::string_view strings : {PrimaryKeywords, SecondaryKeywords}) {
    for (const char c : strings) keywords += c == ' ' ? 1 : 0;
  }
  if (keywords != KeywordRules.size()) return false;
  for (const KeywordRule& rule : KeywordRules) {
    if (rule.code == 0 || keywordCode(rule.name) != rule.code) return false;
    if (rule.source == ValueSource::Columns &&
        (rule.firstColumn != rule.name.size() + 1 || rule.lastColumn < rule.firstColumn)) {
      return false;
    }
    if ((rule.source == ValueSource::None) != (rule.flag != nullptr && rule.field == nullptr)) return false;
    if (rule.source != ValueSource::None && rule.field == nullptr) return false;
  }
  return true;
}
static_assert(keywordRulesMatchKeywordStrings(), "a keyword row disagrees with the keyword strings");

// The row of a keyword code, nullptr for a code no keyword has (0
// included): such a line is ignored.
constexpr const KeywordRule* keywordRuleOf(std::uint16_t code) {
  if (code == 0) return nullptr;
  for (const KeywordRule& rule : KeywordRules) {
    if (rule.code == code) return &rule;
  }
  return nullptr;
}

// The row that fills the field (a field of KeywordRules).
constexpr const KeywordRule& keywordRuleFor(Text ReportSettings::*field) {
  for (const KeywordRule& rule : KeywordRules) {
    if (rule.field == field) return rule;
  }
  return KeywordRules[0];  // not reached for a field of the table
}

// The row's place in KeywordRules.
constexpr std::size_t ruleIndex(const KeywordRule* rule) {
  return static_cast<std::size_t>(rule - KeywordRules.data());
}

// The row's shape for the configuration's text: in UTF-8 text OPTIONS
// takes each character once, not each byte (a byte of a character seen
// again would leave a piece of one); every other row as it is.
using KeywordShape = Text (*)(std::string_view);
KeywordShape keywordShape(const KeywordRule& rule, bool textIsUtf8);

// The value the row takes from a trimmed, non-comment line: from its
// source, shaped, cut; columns and cuts count code points when the text is
// UTF-8 (a cut never splits one), bytes otherwise. Empty for a row
// without a value.
Text keywordValue(const KeywordRule& rule, std::string_view line, bool textIsUtf8);
