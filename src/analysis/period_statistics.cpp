/*
 * Counts log lines whose year is not yet known into buckets and, once the whole run is read, adds
 * up those that fall in the period. countPeriodLine puts dated lines into a chain of relative
 * years and counts them by year, part and leap day. The records of successive stretches are joined
 * by appendPeriodRecord, once periodRecordAppendsExactly allows it. resolvePeriod comes last, for
 * only the finished chain ties relative years to calendar years. The line numbers in firstMentions
 * run on across buckets and stretches, so that the first meeting with an address can still be
 * told.
 */
#include "analysis/period_statistics.h"

#include <utility>

#include "analysis/call_table.h"
#include "analysis/node_list.h"
#include "analysis/statistics_append.h"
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

// Finds the bucket of a year, part and leap day flag, or makes it. The pointer leads into the
// vector, so it holds only until a later call adds a bucket and may move the others.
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
  record->buckets.push_back(std::move(bucket));
  record->lastBucket = record->buckets.size() - 1;
  return &record->buckets.back();
}

// The day key of a day's six bytes ("07 Dec"), as dayKeyOf reads it from
// a line's characters 3 to 8.
std::uint64_t dayKeyOfText(const Text& day) { return dayKeyOf("  " + day); }

// The place of earlier's bucket that a bucket of later (its years made
// earlier's) appends to; the number of earlier's buckets when none.
std::size_t sameBucket(const PeriodRecord& earlier, const PeriodBucket& bucket, std::int32_t relativeYear) {
  std::size_t at = 0;
  for (const PeriodBucket& had : earlier.buckets) {
    if (had.relativeYear == relativeYear && had.part == bucket.part && had.leapDay == bucket.leapDay) break;
    ++at;
  }
  return at;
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
  // Done before the parts are looked at: a dated line outside the period still moves the chain on,
  // and without it a turn of the year between counted lines could be missed.
  const std::int32_t relativeYear = chainDatedLine(&record->chain, index);
  // No stop at the first match: a day index that lies in two parts is counted under both, and
  // resolvePeriod later keeps only a bucket whose year is its part's.
  for (std::size_t part = 0; part < plan.partCount; ++part) {
    const PeriodPart& p = plan.parts[part];
    if (index < p.firstIndex || index > p.lastIndex) continue;
    PeriodBucket& bucket = *bucketOf(record, relativeYear, static_cast<std::uint8_t>(part), index == LeapDayIndex);
    LogStatistics& statistics = bucket.statistics;
    const std::size_t recordsBefore = statistics.nodes.used;
    countLine(facts, &statistics);
    if (statistics.nodes.used > recordsBefore) {
      const FidoAddress& a = facts.address;
      bucket.firstMentions.emplace(
          packedAddress(a.zone, a.net, a.node, a.point),
          PeriodBucket::FirstMention{.line = record->linesCounted, .byTransfer = facts.kind != LineKind::Address});
    }
    countHour(facts, head, &statistics.hours);
    ++record->linesCounted;
  }
}

bool periodRecordAppendsExactly(const PeriodRecord& earlier, const PeriodRecord& later) {
  const std::int32_t offset = chainOffset(earlier.chain, later.chain);
  for (const PeriodBucket& bucket : later.buckets) {
    const std::size_t had = sameBucket(earlier, bucket, bucket.relativeYear + offset);
    if (had < earlier.buckets.size() && !appendsExactly(earlier.buckets[had].statistics, bucket.statistics)) {
      return false;
    }
  }
  return true;
}

void appendPeriodRecord(PeriodRecord* earlier, PeriodRecord later) {
  const std::int32_t offset = chainOffset(earlier->chain, later.chain);
  for (PeriodBucket& bucket : later.buckets) {
    // The later lines come behind all of earlier's.
    for (auto& [key, mention] : bucket.firstMentions) mention.line += earlier->linesCounted;
    const std::int32_t relativeYear = bucket.relativeYear + offset;
    if (const std::size_t had = sameBucket(*earlier, bucket, relativeYear); had < earlier->buckets.size()) {
      PeriodBucket& into = earlier->buckets[had];
      appendStatistics(&into.statistics, bucket.statistics);
      // emplace leaves a key that is already there, so earlier's mention, which has the lower
      // line, stays.
      for (const auto& [key, mention] : bucket.firstMentions) into.firstMentions.emplace(key, mention);
    } else {
      bucket.relativeYear = relativeYear;
      earlier->buckets.push_back(std::move(bucket));
    }
  }
  earlier->linesCounted += later.linesCounted;
  earlier->chain = joinChains(earlier->chain, later.chain);
  // Only a hint for bucketOf, which compares the bucket before it uses it, so any index will do.
  earlier->lastBucket = 0;
}

LogStatistics resolvePeriod(const PeriodPlan& plan, PeriodRecord record, std::int64_t lines) {
  LogStatistics result = emptyStatistics(record);
  // Rows for the period's days are made below; the buckets' own day rows
  // only find them.
  LogStatistics counted = emptyStatistics(record);
  counted.days.kept = false;
  std::vector<const PeriodBucket*> matched;
  if (record.chain.any) {
    const std::int32_t lastYear = lastDatedYear(record.chain, plan.today);
    for (std::size_t part = 0; part < plan.partCount; ++part) {
      const std::int32_t year = plan.parts[part].year;
      for (const PeriodBucket& bucket : record.buckets) {
        // The distance from the chain's last year gives the calendar year: with the last line in
        // 2024, a chain that ends at relative year 2 and a bucket at 1, the bucket is of 2023.
        if (bucket.part != part || lastYear - record.chain.lastYear + bucket.relativeYear != year) continue;
        if (bucket.leapDay && !isLeapYear(year)) continue;
        appendStatistics(&counted, bucket.statistics);
        // Pointers into record.buckets, which must not change from here on.
        matched.push_back(&bucket);
      }
    }
  }
  // An address's sessions: its address lines in every bucket, and the one
  // session of a new address only where the line that met it first in the
  // log, whichever bucket holds it, was a transfer.
  for (const NodeStats& node : allRecords(counted.nodes)) {
    const std::uint64_t key = packedAddress(node);
    std::int64_t addressLines = 0;
    const PeriodBucket::FirstMention* first = nullptr;
    for (const PeriodBucket* bucket : matched) {
      const NodeStats* const had = findRecord(bucket->statistics.nodes, key);
      const auto mention = bucket->firstMentions.find(key);
      if (had == nullptr || mention == bucket->firstMentions.end()) continue;
      // The session that a transfer gave the new address is taken out of each bucket, and at most
      // one is put back below. Two buckets with 5 and 3 sessions, both begun by a transfer, give 4
      // + 2 address lines and 7 sessions in the end.
      addressLines += had->sessions - (mention->second.byTransfer ? 1 : 0);
      if (first == nullptr || mention->second.line < first->line) first = &mention->second;
    }
    bool added = false;
    // The key comes from this very list, so the row is found and nothing is added while the list
    // is walked.
    NodeStats* const record = addressRecord(
        &counted.nodes, key, [&node] { return node; }, &added);
    record->sessions = addressLines + (first != nullptr && first->byTransfer ? 1 : 0);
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
        // Day rows carry no year: without this, 07 Dec of one year would also take the lines of 07
        // Dec of another year in the period.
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
