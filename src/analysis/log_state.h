// What the part of the run's logs read so far holds, which the next
// stretch of a log, or the next log, goes on from: their statistics, or
// under a period the record of their lines that may lie in it (the years
// are known only at the run's end). One rule for both: a line counted
// into it, two of them appended in log order.
#pragma once
#include <cstdint>
#include <string_view>

#include "analysis/log_statistics.h"
#include "analysis/period_statistics.h"

struct LogState {
  // Every line read; without a period, everything they say.
  LogStatistics statistics;
  // Under a period: the lines that may lie in it.
  PeriodRecord period;
};

// The state before any line: the tables hashed with the seed, the days and
// the hours kept as the report shows them.
LogState freshLogState(bool daysKept, bool hoursKept, std::uint64_t hashSeed);

// The facts of the next line (its first 255 bytes head) counted: under the
// plan of a period (not null) into the period's record, else into the
// statistics and the hours.
inline void countLogLine(const LineFacts& facts, std::string_view head, const PeriodPlan* plan, LogState* state) {
  if (plan != nullptr) {
    countPeriodLine(*plan, facts, head, &state->period);
    return;
  }
  countLine(facts, &state->statistics);
  countHour(facts, head, &state->statistics.hours);
}

// Whether the state of a later stretch appends to earlier's exactly
// (appendsExactly, periodRecordAppendsExactly).
[[nodiscard]] bool logStateAppendsExactly(const LogState& earlier, const LogState& later);
// Appends it (given logStateAppendsExactly).
void appendLogState(LogState* earlier, LogState later);
