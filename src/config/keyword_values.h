// The configuration's keywords as words (the two strings a keyword's
// place in decides its shortest abbreviation, and a word's code), and the
// shapes some keywords give their values: what the keyword table (its
// rows) and the reader (applying them) share.
#pragma once
#include <cstdint>
#include <string_view>

#include "text/text.h"

inline constexpr std::string_view PrimaryKeywords = "OPTIONS ADDRESS LOGFILE PKTPATH PKTFROM SUBJECT ORIGIN AREANAME ";
// CHARSET and then PERIOD come last, so that every abbreviation that
// selected a keyword before they came still selects the same one.
inline constexpr std::string_view SecondaryKeywords = "SYSOP ASCIIOUT FROMNAME CHARSET PERIOD ";

// Position (from 1) of the word's first occurrence in PrimaryKeywords, else
// 100 + its position in SecondaryKeywords, else 0 (also for an empty word).
// constexpr so that the keyword table is checked against the strings when
// it is compiled (config/keyword_table.h).
constexpr std::uint16_t keywordCode(std::string_view word) {
  if (word.empty()) return 0;
  if (const std::size_t at = PrimaryKeywords.find(word); at != std::string_view::npos) {
    return static_cast<std::uint16_t>(at + 1);
  }
  if (const std::size_t at = SecondaryKeywords.find(word); at != std::string_view::npos) {
    return static_cast<std::uint16_t>(100 + at + 1);
  }
  return 0;
}

// Each character once, upper-cased, in order of first appearance; "S" when
// that leaves nothing.
Text normaliseOptions(std::string_view text);

// The CHARSET value the word gives: upper-cased, when it names one of the
// three sets; empty for any other word (the line is then ignored).
Text characterSetValue(std::string_view word);

// The PERIOD value the word gives: periodName of the period it names (so
// "007" is "7"); empty for any other word (the line is then ignored).
Text periodValue(std::string_view word);
