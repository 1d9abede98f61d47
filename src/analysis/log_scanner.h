// The binkd log scanner: one pass over the log builds the per-address
// statistics, the twelve traffic totals and the analysed period.
#pragma once
#include <cstdint>
#include <string_view>

#include "text/text.h"

enum class TrafficClass { Mail, Arcmail, Files };

// 64-bit: a single file can exceed 2 GiB, a week's sum easily does.
struct TrafficTotals {
  std::int64_t mailSentCount = 0;
  std::int64_t mailSentBytes = 0;
  std::int64_t mailReceivedCount = 0;
  std::int64_t mailReceivedBytes = 0;
  std::int64_t arcmailSentCount = 0;
  std::int64_t arcmailSentBytes = 0;
  std::int64_t arcmailReceivedCount = 0;
  std::int64_t arcmailReceivedBytes = 0;
  std::int64_t filesSentCount = 0;
  std::int64_t filesSentBytes = 0;
  std::int64_t filesReceivedCount = 0;
  std::int64_t filesReceivedBytes = 0;
};
extern TrafficTotals trafficTotals;
// Stamps (characters 3 to 17) of the first and last log lines whose stamp
// is not blank (has a character above code 32): a binkd log starts with an
// empty line. Both stay empty when no line has such a stamp.
extern Text periodStart;
extern Text periodEnd;

inline constexpr CharSet LogWordDelimiters = makeCharSet(" ");
inline constexpr CharSet TransferDelimiters = makeCharSet(" ()");
inline constexpr std::string_view MailExtensions = "PKT OUT DUT HUT CUT";
inline constexpr std::string_view ArcmailDays = "MO TU WE TH FR SA SU";
inline constexpr int ProgressStep = 100;
inline constexpr int ProgressColumn = 16;

// A decimal real as the log writes rates: leading blanks (code 32, and tab
// to CR as in C), an optional sign, digits with an optional fraction (at
// least one digit in all), an optional exponent (e or E, optional sign,
// digits), and nothing else. No locale, no allocation. Correctly rounded;
// a value beyond the double range gives infinity, one too small for it
// gives 0 (as strtod). False (and *value 0) for anything else.
[[nodiscard]] bool textToReal(std::string_view text, double* value);
// Estimated seconds of a transfer: size / rate rounded to the nearest
// whole number, halves away from zero; 0 when rate is not greater than 0.
// A quotient beyond the int64 range is held at its limit (an absurd rate
// such as 1e-300 gives INT64_MAX seconds, not a wrapped or undefined value).
std::int64_t transferSecondsOf(std::int64_t size, double rate);

// Resets totals and stamps (the driver's start-of-run clearing).
void clearTrafficTotals();
// Mail, Arcmail or Files by the name's extension.
TrafficClass classifyTraffic(std::string_view name);
// Analyses one log line into nodeList and trafficTotals (bytes beyond the
// first 255 are ignored). Counters add with saturatingAdd (node_list.h).
void analyseLogLine(std::string_view line);
// Reads reportSettings.logFile once, showing " Process line: " and the
// count every ProgressStep lines (on a terminal; elsewhere only the final
// count and " total lines"); exit code 6 when it cannot be opened.
void scanLog();
