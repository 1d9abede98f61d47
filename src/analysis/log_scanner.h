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
// Stamps (characters 3 to 17) of the first and last stamped log lines.
extern Text periodStart;
extern Text periodEnd;

inline constexpr CharSet LogWordDelimiters = makeCharSet(" ");
inline constexpr CharSet TransferDelimiters = makeCharSet(" ()");
inline constexpr std::string_view MailExtensions = "PKT OUT DUT HUT CUT";
inline constexpr std::string_view ArcmailDays = "MO TU WE TH FR SA SU";
inline constexpr int ProgressStep = 100;
inline constexpr int ProgressColumn = 16;

// Resets totals and stamps (the driver's start-of-run clearing).
void clearTrafficTotals();
// Mail, Arcmail or Files by the name's extension.
TrafficClass classifyTraffic(std::string_view name);
// Analyses one log line (at most 255 bytes) into nodeList and trafficTotals.
void analyseLogLine(std::string_view line);
// Reads reportSettings.logFile once; exit code 6 when it cannot be opened.
void scanLog();
