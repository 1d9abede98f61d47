#include "analysis/period_statistics.h"

#include <utility>

#include "analysis/call_table.h"
#include "analysis/node_list.h"
#include "text/calendar.h"

namespace {

// The index of day 29 Feb in a leap year.
constexpr std::int32_t LeapDayIndex = 59;

LogStatistics emptyStatistics(const PeriodRecord& record) {
  LogStatistics statistics;
  statistics.nodes.hashSeed = record.hashSeed;
  statistics.calls.hashSeed = record.hashSeed;
  statistics.days.kept = record.daysKept;
  statistics.hours.kept = record.hoursKept;
  return statistics;
}

PeriodBucket* bucketOf(PeriodRecord* record, std::int32_t relativeYear, std::uint8_t part, bool leapDay) {
  const auto same = [&](const PeriodBucket& bucket) {
    return bucket.relativeYear == relativeYear && bucket.part == part && bucket.leapDay == leapDay;
  };
  // Nearly every line counts into the bucket of the line before.
  if (record->lastBucket < record->buckets.size() && same(record->buckets[record->lastBucket])) {
    return &record->buckets[record->lastBucket];
  }
  for (std::size_t i = 0; i < record->buckets.size(); ++i) {
    if (same(record->buckets[i])) {
      record->lastBucket = i;
      return &record->buckets[i];
    }
  }
  PeriodBucket bucket;
  bucket.relativeYear = relativeYear;
  bucket.part = part;
  bucket.leapDay = leapDay;
  bucket.statistics = emptyStatistics(*record);
  bucket.startedByTransfer.hashSeed = record->hashSeed;
  record->buckets.push_back(std::move(bucket));
  record->lastBucket = record->buckets.size() - 1;
  return &record->buckets.back();
}

// The day key of a day's six bytes ("07 Dec"), as dayKeyOf reads it from
// a line's characters 3 to 8.
std::uint64_t dayKeyOfText(const Text& day) { return dayKeyOf("  " + day); }

void addCounts(std::int64_t* to, std::int64_t more) { *to = saturatingAdd(*to, more); }

void appendTotals(TrafficTotals* t, const TrafficTotals& more) {
  addCounts(&t->mailSentCount, more.mailSentCount);
  addCounts(&t->mailSentBytes, more.mailSentBytes);
  addCounts(&t->mailReceivedCount, more.mailReceivedCount);
  addCounts(&t->mailReceivedBytes, more.mailReceivedBytes);
  addCounts(&t->arcmailSentCount, more.arcmailSentCount);
  addCounts(&t->arcmailSentBytes, more.arcmailSentBytes);
  addCounts(&t->arcmailReceivedCount, more.arcmailReceivedCount);
  addCounts(&t->arcmailReceivedBytes, more.arcmailReceivedBytes);
  addCounts(&t->filesSentCount, more.filesSentCount);
  addCounts(&t->filesSentBytes, more.filesSentBytes);
  addCounts(&t->filesReceivedCount, more.filesReceivedCount);
  addCounts(&t->filesReceivedBytes, more.filesReceivedBytes);
}

void markStartedByTransfer(NodeList* started, const NodeStats& node) {
  bool added = false;
  addressRecord(started, packedAddress(node), [&node] { return node; }, &added);
}

// The statistics of a later bucket appended to those of an earlier one
// (the later's lines behind the earlier's in the log). A record new to
// earlier is taken over as it stands, and keeps its mark when a transfer
// made it; one earlier has too adds its counters, less the session a
// transfer line gave it as a new address.
void appendBucketStatistics(LogStatistics* earlier, NodeList* earlierStarted, const LogStatistics& later,
                            const NodeList& laterStarted) {
  for (const NodeStats& node : allRecords(later.nodes)) {
    const bool byTransfer = findRecord(laterStarted, packedAddress(node)) != nullptr;
    bool added = false;
    NodeStats* const had = addressRecord(&earlier->nodes, packedAddress(node), [&node] { return node; }, &added);
    if (added) {
      if (byTransfer) markStartedByTransfer(earlierStarted, node);
      continue;
    }
    addCounts(&had->sessions, byTransfer ? node.sessions - 1 : node.sessions);
    addCounts(&had->bytesSent, node.bytesSent);
    addCounts(&had->bytesReceived, node.bytesReceived);
    addCounts(&had->transferSeconds, node.transferSeconds);
  }
  for (const CallRow& row : allRecords(later.calls)) {
    countCall(&earlier->calls, row.address, CallOutcome::IncomingOk, row.counts.incomingOk);
    countCall(&earlier->calls, row.address, CallOutcome::IncomingFailed, row.counts.incomingFailed);
    countCall(&earlier->calls, row.address, CallOutcome::OutgoingOk, row.counts.outgoingOk);
    countCall(&earlier->calls, row.address, CallOutcome::OutgoingFailed, row.counts.outgoingFailed);
  }
  appendTotals(&earlier->totals, later.totals);
  for (const DayTraffic& day : later.days.rows) {
    countDayLine(&earlier->days, DayLine{.day = dayKeyOfText(day.day),
                                         .sessions = day.sessions,
                                         .bytesReceived = day.bytesReceived,
                                         .bytesSent = day.bytesSent});
  }
  appendHours(&earlier->hours, later.hours);
}

}  // namespace

PeriodRecord emptyPeriodRecord(bool daysKept, bool hoursKept, std::uint64_t hashSeed) {
  PeriodRecord record;
  record.daysKept = daysKept;
  record.hoursKept = hoursKept;
  record.hashSeed = hashSeed;
  return record;
}

void countPeriodLine(const PeriodPlan& plan, const LineFacts& facts, std::string_view head, PeriodRecord* record) {
  if (facts.kind == LineKind::Other) return;
  std::int32_t index = 0;
  if (!datedLineIndex(head, &index)) return;
  const std::int32_t relativeYear = chainDatedLine(&record->chain, index);
  for (std::size_t part = 0; part < plan.partCount; ++part) {
    const PeriodPart& p = plan.parts[part];
    if (index < p.firstIndex || index > p.lastIndex) continue;
    PeriodBucket& bucket = *bucketOf(record, relativeYear, static_cast<std::uint8_t>(part), index == LeapDayIndex);
    LogStatistics& statistics = bucket.statistics;
    countLineWith(
        facts, &statistics,
        [&](const NodeStats& t) {
          if (t.sessions == 0 && findNode(statistics.nodes, t) == nullptr) {
            markStartedByTransfer(&bucket.startedByTransfer, t);
          }
          mergeNode(&statistics.nodes, t);
        },
        [&](const FidoAddress& address, CallOutcome outcome) { countCall(&statistics.calls, address, outcome); });
    countHour(facts, head, &statistics.hours);
  }
}

void appendPeriodRecord(PeriodRecord* earlier, PeriodRecord later) {
  const std::int32_t offset = chainOffset(earlier->chain, later.chain);
  for (PeriodBucket& bucket : later.buckets) {
    const std::int32_t relativeYear = bucket.relativeYear + offset;
    bool found = false;
    for (PeriodBucket& had : earlier->buckets) {
      if (had.relativeYear == relativeYear && had.part == bucket.part && had.leapDay == bucket.leapDay) {
        appendBucketStatistics(&had.statistics, &had.startedByTransfer, bucket.statistics, bucket.startedByTransfer);
        found = true;
        break;
      }
    }
    if (!found) {
      bucket.relativeYear = relativeYear;
      earlier->buckets.push_back(std::move(bucket));
    }
  }
  earlier->chain = joinChains(earlier->chain, later.chain);
  earlier->lastBucket = 0;
}

LogStatistics resolvePeriod(const PeriodPlan& plan, PeriodRecord record, std::int64_t lines) {
  LogStatistics result = emptyStatistics(record);
  // Rows for the period's days are made below; the buckets' own day rows
  // only find them.
  LogStatistics counted = emptyStatistics(record);
  counted.days.kept = false;
  NodeList countedStarted;
  countedStarted.hashSeed = record.hashSeed;
  std::vector<const PeriodBucket*> matched;
  if (record.chain.any) {
    const std::int32_t lastYear = lastDatedYear(record.chain, plan.today);
    for (std::size_t part = 0; part < plan.partCount; ++part) {
      const std::int32_t year = plan.parts[part].year;
      for (const PeriodBucket& bucket : record.buckets) {
        if (bucket.part != part || lastYear - record.chain.lastYear + bucket.relativeYear != year) continue;
        if (bucket.leapDay && !isLeapYear(year)) continue;
        appendBucketStatistics(&counted, &countedStarted, bucket.statistics, bucket.startedByTransfer);
        matched.push_back(&bucket);
      }
    }
  }
  result.nodes = std::move(counted.nodes);
  result.calls = std::move(counted.calls);
  result.totals = counted.totals;
  result.hours = counted.hours;
  if (record.daysKept) {
    for (std::int64_t day = plan.firstDay; day <= plan.lastDay; ++day) {
      const Text text = dayText(day);
      const std::uint64_t key = dayKeyOfText(text);
      turnToDay(&result.days, key);  // the row, zeros until a line adds to it
      const std::int32_t year = dateOfDayNumber(day).year;
      for (const PeriodBucket* bucket : matched) {
        if (plan.parts[bucket->part].year != year) continue;
        for (const DayTraffic& had : bucket->statistics.days.rows) {
          if (had.day != text) continue;
          countDayLine(&result.days, DayLine{.day = key,
                                             .sessions = had.sessions,
                                             .bytesReceived = had.bytesReceived,
                                             .bytesSent = had.bytesSent});
        }
      }
    }
  }
  result.periodStart = dayStartStamp(plan.firstDay);
  result.periodEnd = dayEndStamp(plan.lastDay);
  result.lines = lines;
  return result;
}
