// A log counted under a period other than ALL. A line's year is known only
// at the end of the run (it follows from the last dated line and today), so
// the lines whose day index can lie in the period are counted into
// statistics kept per relative year and calendar part of the period, and
// resolved at the end into the run's statistics. A stretch of a log
// (or a whole log) gives one PeriodRecord; the records of the stretches
// append in log order, whatever the split.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "analysis/log_line.h"
#include "analysis/log_statistics.h"
#include "analysis/period.h"

// The lines of one relative year whose day index lies in one part of the
// period: those of day index 59 (29 Feb) apart, for they count only when
// their year is a leap year.
struct PeriodBucket {
  std::int32_t relativeYear = 0;
  std::uint8_t part = 0;  // index into PeriodPlan::parts
  bool leapDay = false;
  // Its lines' statistics, appended to another bucket's as any stretch's
  // are (appendStatistics).
  LogStatistics statistics;
  // Of each address, the line (by its place among the record's counted
  // lines) that made its record here, and whether a transfer line did: the
  // buckets are resolved year by year, not in log order, and an address
  // gets the one session a transfer line gives a new address only from
  // the line that met it first in the log.
  struct FirstMention {
    std::uint64_t line = 0;
    bool byTransfer = false;
  };
  std::unordered_map<std::uint64_t, FirstMention> firstMentions;
};

// What a stretch of a log holds for the period.
struct PeriodRecord {
  YearChain chain;                    // every dated line of the stretch
  std::vector<PeriodBucket> buckets;  // a few: one per year and part met
  std::size_t lastBucket = 0;         // the bucket of the latest counted line
  std::uint64_t linesCounted = 0;     // the lines counted into its buckets
  // What a bucket's statistics keep besides nodes, calls and totals: the
  // days for a report with D, the hours for one with H.
  bool daysKept = true;
  bool hoursKept = false;
  std::uint64_t hashSeed = 0;  // of the buckets' node lists and call tables
};

// The empty record of a stretch, its buckets keeping the days and the
// hours as asked, their tables hashed with the seed.
PeriodRecord emptyPeriodRecord(bool daysKept, bool hoursKept, std::uint64_t hashSeed);

// Counts one line of the stretch, in log order, for the plan: a line of
// any kind but Other that is dated (datedLineIndex of its head, the first
// 255 bytes) takes its place in the chain of years, and when its day index
// lies in a part of the period it is counted as countLine and countHour
// count it into the bucket of its relative year and that part. Every other
// line changes nothing.
void countPeriodLine(const PeriodPlan& plan, const LineFacts& facts, std::string_view head, PeriodRecord* record);

// Whether the record of a later stretch appends to earlier's exactly: the
// buckets of one year and part both have append exactly
// (appendsExactly).
[[nodiscard]] bool periodRecordAppendsExactly(const PeriodRecord& earlier, const PeriodRecord& later);
// Appends the record of the stretch right behind earlier's in the log
// (given periodRecordAppendsExactly): later's relative years are shifted
// onto earlier's chain (chainOffset), a bucket of a year and part earlier
// has too is appended to earlier's, any other moves over.
void appendPeriodRecord(PeriodRecord* earlier, PeriodRecord later);

// The run's statistics from the record of the whole run (every stretch of
// every log appended in order), today as in the plan: of each bucket
// whose year (the last dated line's year by lastDatedYear, and each
// relative year from it) is its part's year, and a 29 Feb bucket only in
// a leap year, the nodes, calls, totals and hours, appended part by part,
// oldest first. The days: one row per day of the period, oldest first
// ("DD Mon"), zeros for a day without lines; none when the days were not
// kept. The period: the first day's "DD Mon 00:00:00" to the last day's
// "DD Mon 23:59:59". lines is the run's line count, taken as it is.
LogStatistics resolvePeriod(const PeriodPlan& plan, PeriodRecord record, std::int64_t lines);
