// What one pass over the log found, and the one rule by which a line's
// facts are counted into it.
#pragma once
#include <cstdint>
#include <vector>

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

// What the transfers of a stretch of the log added to the sums, as far as
// it decides whether the sums of two stretches append exactly
// (appendStatistics): every sum saturates at the int64 limits, and with
// only non-negative amounts a saturated sum stays saturated whichever way
// the amounts are grouped, while a negative one (a damaged line's size)
// makes the order count once a limit is reached.
struct AddedAmounts {
  bool negative = false;        // some size or seconds below 0
  std::uint64_t magnitude = 0;  // of the sizes and seconds, summed (held at the limit)

  bool operator==(const AddedAmounts&) const = default;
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
  // The lines read, as the console counts them: at least 1 for a whole log
  // (an empty log is one empty line); a stretch of one counts its lines
  // alone.
  std::int64_t lines = 0;
  // The addresses whose record a transfer line made (it starts with the
  // one session an address line would have given it): where an earlier
  // stretch has the address already, that session is not the address's.
  std::vector<std::uint64_t> nodesFirstMetInTransfers;
  AddedAmounts added;
};

// A size and seconds of a transfer noted in the amounts.
inline void noteAdded(std::int64_t size, std::int64_t seconds, AddedAmounts* added) {
  const auto magnitude = [](std::int64_t v) {
    return v < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  };
  added->negative |= (size | seconds) < 0;
  std::uint64_t sum = 0;
  if (__builtin_add_overflow(added->magnitude, magnitude(size), &sum) ||
      __builtin_add_overflow(sum, magnitude(seconds), &sum)) {
    sum = ~std::uint64_t{0};
  }
  added->magnitude = sum;
}

// The template merged into the node list (mergeNode, mergeNodes), a record
// a transfer line makes noted in nodesFirstMetInTransfers.
void countNode(LogStatistics* statistics, const NodeStats& t);
void countNodes(LogStatistics* statistics, const NodeStats& first, const NodeStats& then);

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
      noteAdded(facts.size, facts.seconds, &statistics->added);
      return;
    case LineKind::SessionDone:
    case LineKind::Connection:
      if (facts.isCall && facts.addressParsed) countCall(facts.address, facts.outcome);
      return;
  }
}
