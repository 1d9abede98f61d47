// What one pass over the log found, and the one rule by which a line's
// facts are counted into it.
#pragma once
#include <cstdint>

#include "analysis/call_table.h"
#include "analysis/day_traffic.h"
#include "analysis/hour_traffic.h"
#include "analysis/log_line.h"
#include "analysis/node_list.h"
#include "text/text.h"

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
  // Sessions and bytes per hour of day, for a report that shows them
  // (countHour: the scan counts them only then).
  HourTable hours;
  // Stamps (characters 3 to 17) of the first and last log lines whose stamp
  // is not blank (has a character above code 32): a binkd log starts with
  // an empty line. Both stay empty when no line has such a stamp.
  Text periodStart;
  Text periodEnd;
  // The lines read, as the console counts them: at least 1 (an empty log
  // is one empty line).
  std::int64_t lines = 0;
};

// The node list's template for a line's facts (Address, Received, Sent
// with their address parsed): an "addr:" line is one session, a transfer
// adds its size to the bytes of its direction and its seconds.
NodeStats nodeStatsOf(const LineFacts& facts);
// One file of the class and direction, of size bytes, added to the totals
// (saturatingAdd).
void countTransfer(const LineFacts& facts, TrafficTotals* totals);
// A line of any kind but Other registers its day: an address line whose
// address parsed adds a session, a transfer its size as read (whether or
// not its address parsed), a call line nothing but the day itself.
inline void countDay(const LineFacts& facts, DayTable* days) {
  const bool transfer = facts.kind == LineKind::Received || facts.kind == LineKind::Sent;
  const bool sent = transfer && facts.direction == Direction::Sent;
  countDayLine(days, DayLine{.day = facts.day,
                             .sessions = facts.kind == LineKind::Address && facts.addressParsed ? 1 : 0,
                             .bytesReceived = transfer && !sent ? facts.size : 0,
                             .bytesSent = sent ? facts.size : 0});
}
// Adds what a line says to the statistics: its day (countDay), an address
// line's session and a transfer to the node list (mergeNode) when the
// address parsed, every transfer to the totals, a call whose address parsed
// to the call table (countCall). A line of any other kind, or a call line
// that is no call, counts nowhere.
void countLine(const LineFacts& facts, LogStatistics* statistics);
// The rule of countLine, the one place a new counter is added: the days
// and the totals are counted here, what goes to the node list is handed to
// countNode(const NodeStats&) and a call to countCall(const FidoAddress&,
// CallOutcome), so that a caller may gather those before they reach the
// tables. A template, not a std::function: it runs
// inline for every line of the scan.
template <class CountNode, class CountCall>
inline void countLineWith(const LineFacts& facts, LogStatistics* statistics, CountNode&& countNode,
                          CountCall&& countCall) {
  if (facts.kind != LineKind::Other) countDay(facts, &statistics->days);
  switch (facts.kind) {
    case LineKind::Other:
      return;
    case LineKind::Address:
      if (facts.addressParsed) countNode(nodeStatsOf(facts));
      return;
    case LineKind::Received:
    case LineKind::Sent:
      if (facts.addressParsed) countNode(nodeStatsOf(facts));
      // The totals count the file even when its address does not parse.
      countTransfer(facts, &statistics->totals);
      return;
    case LineKind::SessionDone:
    case LineKind::Connection:
      if (facts.isCall && facts.addressParsed) countCall(facts.address, facts.outcome);
      return;
  }
}
