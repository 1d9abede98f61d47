/*
 * Starts, compares and joins the state of a log read in stretches, treating the statistics and the
 * period's record alike so that neither half is left behind.
 */
#include "analysis/log_state.h"

#include <utility>

#include "analysis/statistics_append.h"

LogState freshLogState(bool daysKept, bool hoursKept, std::uint64_t hashSeed) {
  LogState state;
  state.statistics.days.kept = daysKept;
  state.statistics.hours.kept = hoursKept;
  state.statistics.nodes.hashSeed = hashSeed;
  state.statistics.calls.hashSeed = hashSeed;
  state.period = emptyPeriodRecord(daysKept, hoursKept, hashSeed);
  return state;
}

bool logStateAppendsExactly(const LogState& earlier, const LogState& later) {
  return appendsExactly(earlier.statistics, later.statistics) &&
         periodRecordAppendsExactly(earlier.period, later.period);
}

// Taken by value so that its period record can be moved out instead of copied.
void appendLogState(LogState* earlier, LogState later) {
  appendStatistics(&earlier->statistics, later.statistics);
  appendPeriodRecord(&earlier->period, std::move(later.period));
}
