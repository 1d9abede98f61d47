// The report's period under PERIOD: which days it covers, which log lines
// are dated, and the years that binkd's stamps leave out, rebuilt from the
// log itself. Pure: today's date comes in as a value.
//
// The year rule. The first dated line of a run has the relative year 0;
// each later one steps a year on when its day index lies more than 183
// below that of the dated line before it, a year back when more than 183
// above, and otherwise keeps its year: each line is put nearest the one
// before it, so a log may run over years and a line a few seconds out of
// order at New Year stays in its year. The last dated line's year is the
// one that puts it nearest today by the same rule, and every other line's
// follows from it. A gap of more than half a year between two dated lines
// reads as going back in time.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/calendar.h"
#include "text/period_name.h"
#include "text/text.h"

// Half a year of day indexes: a step between two dated lines larger than
// this goes into the next year or the one before.
inline constexpr std::int32_t HalfYearDays = 183;

// The day index (leapDayIndex) of a dated line: its characters 3 to 8 are
// two decimal digits, a blank and one of Jan Feb Mar Apr May Jun Jul Aug
// Sep Oct Nov Dec as written, the day 01 up to the month's length in a
// leap year (so 29 Feb is dated). False for any other line, *index then
// unchanged. Only a line that registers a day (a line of any kind but
// Other) is a dated line; the caller asks only for those.
[[nodiscard]] bool datedLineIndex(std::string_view line, std::int32_t* index);

// The year step from a dated line of day index before to the next, of day
// index after: +1, -1 or 0.
constexpr std::int32_t yearStep(std::int32_t before, std::int32_t after) {
  if (after < before - HalfYearDays) return 1;
  if (after > before + HalfYearDays) return -1;
  return 0;
}

// The dated lines of one stretch of a log, as far as the years need them.
// Relative years count from the stretch's first dated line (0).
struct YearChain {
  bool any = false;             // the stretch holds a dated line
  std::int32_t firstIndex = 0;  // day index of its first dated line
  std::int32_t lastIndex = 0;   // of its last
  std::int32_t lastYear = 0;    // relative year of its last

  bool operator==(const YearChain&) const = default;
};

// Takes the next dated line of the stretch, of day index index, into the
// chain; returns its relative year.
inline std::int32_t chainDatedLine(YearChain* chain, std::int32_t index) {
  if (!chain->any) {
    *chain = YearChain{.any = true, .firstIndex = index, .lastIndex = index, .lastYear = 0};
    return 0;
  }
  chain->lastYear += yearStep(chain->lastIndex, index);
  chain->lastIndex = index;
  return chain->lastYear;
}

// What to add to the relative years of a later stretch (the one right
// behind earlier in the log) to make them relative to earlier's first
// dated line: 0 when either has none.
std::int32_t chainOffset(const YearChain& earlier, const YearChain& later);
// The chain of the two stretches as one.
YearChain joinChains(const YearChain& earlier, const YearChain& later);
// The year of the chain's last dated line: the one that puts it nearest
// today, today taken as the dated line behind it. The chain has a dated
// line.
std::int32_t lastDatedYear(const YearChain& chain, const CalendarDate& today);

// The part of the period in one calendar year: day indexes firstIndex to
// lastIndex of the year.
struct PeriodPart {
  std::int32_t year = 0;
  std::int32_t firstIndex = 0;
  std::int32_t lastIndex = 0;

  bool operator==(const PeriodPart&) const = default;
};

// The period's days and their calendar parts. At most 365 days, so at
// most two calendar years.
struct PeriodPlan {
  std::int64_t firstDay = 0;  // dayNumberOf its first day
  std::int64_t lastDay = 0;   // of its last, inclusive
  std::array<PeriodPart, 2> parts{};
  std::size_t partCount = 0;  // 1 or 2, oldest first
  CalendarDate today;
};

// The days of a period other than ALL, with today's date: TODAY today,
// YESTERDAY the day before, WEEK the seven days before today, a count n
// the n days before today, MONTH every day of the calendar month before
// today's (in January, December of the year before).
PeriodPlan periodPlanOf(const PeriodSetting& setting, const CalendarDate& today);

// The stamp text of a day's first or last second: "DD Mon 00:00:00" or
// "DD Mon 23:59:59".
Text dayStartStamp(std::int64_t dayNumber);
Text dayEndStamp(std::int64_t dayNumber);
// "DD Mon" of a day, as the daily table's rows show it.
Text dayText(std::int64_t dayNumber);
