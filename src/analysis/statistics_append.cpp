/*
 * Adds the sums of one stretch of a log to those of the stretch before it, table by table.
 * appendsExactly is asked first, and appendStatistics then hands nodes, calls, days, totals and
 * hours to a helper each, which alters earlier and leaves later as it is. The sign and magnitude
 * carried along in added let the joined result be tested again against the next stretch.
 */
#include "analysis/statistics_append.h"

#include <algorithm>
#include <limits>

namespace {

// Packs the text into a number with its first byte lowest, the form turnToDay is given: "07 Dec"
// becomes 0x636544203730.
std::uint64_t dayKeyOfText(const Text& day) {
  std::uint64_t key = 0;
  for (std::size_t i = 0; i < DayLength && i < day.size(); ++i) {
    key |= std::uint64_t{static_cast<unsigned char>(day[i])} << (8 * i);
  }
  return key;
}

void appendNodes(LogStatistics* earlier, const LogStatistics& later) {
  std::vector<std::uint64_t> firstMet = later.nodesFirstMetInTransfers;
  std::sort(firstMet.begin(), firstMet.end());
  std::vector<std::uint64_t> madeHere;
  for (const NodeStats& record : allRecords(later.nodes)) {
    const std::uint64_t key = packedAddress(record);
    const bool metInTransfer = std::binary_search(firstMet.begin(), firstMet.end(), key);
    bool added = false;
    NodeStats* const into = addressRecord(
        &earlier->nodes, key, [&record] { return record; }, &added);
    if (added) {
      // The whole row was copied, its transfer session included, so the address stays marked for
      // the next append.
      if (metInTransfer) madeHere.push_back(key);
      continue;
    }
    // earlier already knows the address, so a first transfer in later was not a first after all: 3
    // sessions and 2, one of them from that transfer, give 4.
    into->sessions = saturatingAdd(into->sessions, record.sessions - (metInTransfer ? 1 : 0));
    into->bytesSent = saturatingAdd(into->bytesSent, record.bytesSent);
    into->bytesReceived = saturatingAdd(into->bytesReceived, record.bytesReceived);
    into->transferSeconds = saturatingAdd(into->transferSeconds, record.transferSeconds);
  }
  earlier->nodesFirstMetInTransfers.insert(earlier->nodesFirstMetInTransfers.end(), madeHere.begin(), madeHere.end());
}

void appendCalls(CallTable* earlier, const CallTable& later) {
  for (const CallRow& row : allRecords(later)) {
    const CallCounts& c = row.counts;
    const std::pair<CallOutcome, std::int64_t> outcomes[] = {{CallOutcome::IncomingOk, c.incomingOk},
                                                             {CallOutcome::IncomingFailed, c.incomingFailed},
                                                             {CallOutcome::OutgoingOk, c.outgoingOk},
                                                             {CallOutcome::OutgoingFailed, c.outgoingFailed}};
    for (const auto& [outcome, calls] : outcomes) countCall(earlier, row.address, outcome, calls);
  }
}

void appendDays(DayTable* earlier, const DayTable& later) {
  if (!earlier->kept) return;
  for (const DayTraffic& row : later.rows) {
    turnToDay(earlier, dayKeyOfText(row.day));
    // turnToDay has just set lastRow to this day's row, made if need be.
    DayTraffic& into = earlier->rows[earlier->lastRow];
    into.sessions = saturatingAdd(into.sessions, row.sessions);
    into.bytesReceived = saturatingAdd(into.bytesReceived, row.bytesReceived);
    into.bytesSent = saturatingAdd(into.bytesSent, row.bytesSent);
  }
  // Leaves earlier at the day on which later ended, so that lines counted afterwards go on from
  // there.
  if (later.lastDay != NoDay) turnToDay(earlier, later.lastDay);
}

void appendTotals(TrafficTotals* earlier, const TrafficTotals& later) {
  // A counter missing from this list would not be carried over when stretches are joined.
  std::int64_t TrafficTotals::*const counters[] = {
      &TrafficTotals::mailSentCount,        &TrafficTotals::mailSentBytes,        &TrafficTotals::mailReceivedCount,
      &TrafficTotals::mailReceivedBytes,    &TrafficTotals::arcmailSentCount,     &TrafficTotals::arcmailSentBytes,
      &TrafficTotals::arcmailReceivedCount, &TrafficTotals::arcmailReceivedBytes, &TrafficTotals::filesSentCount,
      &TrafficTotals::filesSentBytes,       &TrafficTotals::filesReceivedCount,   &TrafficTotals::filesReceivedBytes,
  };
  for (const auto counter : counters) earlier->*counter = saturatingAdd(earlier->*counter, later.*counter);
}

}  // namespace

bool appendsExactly(const LogStatistics& earlier, const LogStatistics& later) {
  if (!earlier.added.negative && !later.added.negative) return true;
  // Every partial sum of the in-order pass is at most the amounts'
  // magnitudes plus the lines (each adds at most 1 to a count) in size.
  std::uint64_t bound = 0;
  // Magnitudes of 100 and 50 over 10 and 5 lines give a bound of 165, far below the limit; a bound
  // that overflows 64 bits answers false.
  const std::uint64_t parts[] = {earlier.added.magnitude, later.added.magnitude,
                                 static_cast<std::uint64_t>(earlier.lines), static_cast<std::uint64_t>(later.lines)};
  for (const std::uint64_t part : parts) {
    if (__builtin_add_overflow(bound, part, &bound)) return false;
  }
  return bound <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
}

void appendStatistics(LogStatistics* earlier, const LogStatistics& later) {
  appendNodes(earlier, later);
  appendCalls(&earlier->calls, later.calls);
  appendDays(&earlier->days, later.days);
  appendTotals(&earlier->totals, later.totals);
  appendHours(&earlier->hours, later.hours);
  if (earlier->periodStart.empty()) earlier->periodStart = later.periodStart;
  if (!later.periodEnd.empty()) earlier->periodEnd = later.periodEnd;
  earlier->lines += later.lines;
  earlier->added.negative |= later.added.negative;
  std::uint64_t magnitude = 0;
  // Pinned at the maximum on overflow: wrapped round to a small number, it would let
  // appendsExactly pass sums that may have saturated.
  earlier->added.magnitude = __builtin_add_overflow(earlier->added.magnitude, later.added.magnitude, &magnitude)
                                 ? ~std::uint64_t{0}
                                 : magnitude;
}
