// The binkd log scanner: one pass over the log builds the per-address
// statistics, the twelve traffic totals and the analysed period.
#pragma once
#include <cstdint>
#include <string_view>

#include "analysis/call_table.h"
#include "analysis/day_traffic.h"
#include "analysis/node_list.h"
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

  bool operator==(const TrafficTotals&) const = default;
};

// What one pass over the log found: everything the report is made of.
struct LogStatistics {
  NodeList nodes;
  TrafficTotals totals;
  CallTable calls;
  // Sessions and bytes per day of the log, in the order the days appear.
  DayTable days;
  // Stamps (characters 3 to 17) of the first and last log lines whose stamp
  // is not blank (has a character above code 32): a binkd log starts with
  // an empty line. Both stay empty when no line has such a stamp.
  Text periodStart;
  Text periodEnd;
  // The lines read, as the console counts them: at least 1 (an empty log
  // is one empty line).
  std::int64_t lines = 0;
};

inline constexpr CharSet LogWordDelimiters = makeCharSet(" ");
inline constexpr CharSet TransferDelimiters = makeCharSet(" ()");
inline constexpr std::string_view MailExtensions = "PKT OUT DUT HUT CUT";
inline constexpr std::string_view ArcmailDays = "MO TU WE TH FR SA SU";
inline constexpr int ProgressStep = 100;
inline constexpr int ProgressColumn = 16;

// Estimated seconds of a transfer: size / rate rounded to the nearest
// whole number, halves away from zero; 0 when rate is not greater than 0.
// A quotient beyond the int64 range is held at its limit (an absurd rate
// such as 1e-300 gives INT64_MAX seconds, not a wrapped or undefined value).
std::int64_t transferSecondsOf(std::int64_t size, double rate);

// The size and the rate of a transfer as textToLongLong and textToReal read
// them, 0 where they fail; what binkd writes is read without them.
std::int64_t transferSizeOf(std::string_view text);
double transferRateOf(std::string_view text);

// Mail, Arcmail or Files by the name's extension.
TrafficClass classifyTraffic(std::string_view name);
// One log line as the reader hands it over: what the word positions are
// read from, and the end of the line that a transfer's figures are read
// from, each at most 255 bytes whatever the line's length.
struct LogLine {
  std::string_view head;       // the first 255 bytes (the whole line when shorter)
  std::string_view tail;       // the last 255 bytes (the whole line when shorter)
  std::size_t tailOffset = 0;  // where the tail starts in the line
};

// Adds what one log line says to the node list, the totals and the call
// table. Counters add with saturatingAdd. The period is scanLog's.
void analyseLogLine(const LogLine& line, LogStatistics* statistics);
// The same for a whole line, whatever its length.
void analyseLogLine(std::string_view line, LogStatistics* statistics);
// Reads the log once, showing "Analysing log: " and the path as stored,
// " Process line: " and the count every ProgressStep lines (on a terminal;
// elsewhere only the final count and " total lines"); exit code 6 when it
// cannot be opened (unopenedFileMessage).
LogStatistics scanLog(std::string_view logFile);
// The same reading the log readSize bytes at a time: the statistics are the
// same for every size (the tests hold it to that at the buffer's edges).
LogStatistics scanLog(std::string_view logFile, std::size_t readSize);
