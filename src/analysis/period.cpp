/*
 * Reads the day out of a log line's stamp, works out the years the stamps lack, and turns a period
 * setting into days. Years are relative within a stretch; joining chains shifts the later
 * stretch's years onto the earlier one's, and today's date finally fixes the last one. The plan
 * holds the period both as day numbers and as day indexes per calendar year, the form in which a
 * stamp can be compared.
 */
#include "analysis/period.h"

namespace {

// Three letters a month without separators, so month m starts at 3 * (m - 1): Dec at 33.
constexpr std::string_view MonthNames = "JanFebMarAprMayJunJulAugSepOctNovDec";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

Text twoDigits(std::int32_t value) { return padLeft(longToText(value), '0', 2); }

}  // namespace

bool datedLineIndex(std::string_view line, std::int32_t* index) {
  // Characters 3 to 8: "07 Dec".
  if (line.size() < 8) return false;
  const std::string_view day = line.substr(2, 6);
  // Must come before the day is computed below, which relies on both characters being digits.
  if (!isDigit(day[0]) || !isDigit(day[1]) || day[2] != ' ') return false;
  std::int32_t month = 0;
  for (std::int32_t m = 1; m <= 12 && month == 0; ++m) {
    if (day.substr(3) == MonthNames.substr(static_cast<std::size_t>(3 * (m - 1)), 3)) month = m;
  }
  if (month == 0) return false;
  const std::int32_t dayOfMonth = (day[0] - '0') * 10 + (day[1] - '0');
  // The month's length in a leap year is the limit, because the line's year is not known yet: 29
  // Feb passes, 30 Feb does not.
  if (dayOfMonth < 1 || dayOfMonth > leapMonthLength(month)) return false;
  *index = leapDayIndex(month, dayOfMonth);
  return true;
}

// The step across the seam is the one a single pass would have taken between the two lines. With
// earlier ending at index 360 in year 0 and later starting at 2, the offset is 1.
std::int32_t chainOffset(const YearChain& earlier, const YearChain& later) {
  if (!earlier.any || !later.any) return 0;
  return earlier.lastYear + yearStep(earlier.lastIndex, later.firstIndex);
}

// An empty stretch leaves the other chain unchanged, so its default indexes never enter a year
// step.
YearChain joinChains(const YearChain& earlier, const YearChain& later) {
  if (!earlier.any) return later;
  if (!later.any) return earlier;
  return YearChain{.any = true,
                   .firstIndex = earlier.firstIndex,
                   .lastIndex = later.lastIndex,
                   .lastYear = later.lastYear + chainOffset(earlier, later)};
}

std::int32_t lastDatedYear(const YearChain& chain, const CalendarDate& today) {
  // Today is the dated line behind the last one: its year is the last's
  // plus the step, so the last's is today's minus it.
  return today.year - yearStep(chain.lastIndex, leapDayIndex(today.month, today.day));
}

PeriodPlan periodPlanOf(const PeriodSetting& setting, const CalendarDate& today) {
  const std::int64_t t = dayNumberOf(today);
  PeriodPlan plan;
  plan.today = today;
  switch (setting.kind) {
    case PeriodKind::All:
    case PeriodKind::Today:
      plan.firstDay = plan.lastDay = t;
      break;
    case PeriodKind::Yesterday:
      plan.firstDay = plan.lastDay = t - 1;
      break;
    case PeriodKind::Week:
      // Ends yesterday: t - 7 to t - 1 are seven days, today left out.
      plan.firstDay = t - 7;
      plan.lastDay = t - 1;
      break;
    case PeriodKind::Days:
      plan.firstDay = t - setting.days;
      plan.lastDay = t - 1;
      break;
    case PeriodKind::Month: {
      const CalendarDate first{.year = today.month == 1 ? today.year - 1 : today.year,
                               .month = today.month == 1 ? 12 : today.month - 1,
                               .day = 1};
      plan.firstDay = dayNumberOf(first);
      // Going back by the day of the month lands on the last day of the month before, whatever its
      // length: on 5 March, five days back is the end of February.
      plan.lastDay = t - today.day;
      break;
    }
  }
  const CalendarDate first = dateOfDayNumber(plan.firstDay);
  const CalendarDate last = dateOfDayNumber(plan.lastDay);
  if (first.year == last.year) {
    plan.parts[0] = {.year = first.year,
                     .firstIndex = leapDayIndex(first.month, first.day),
                     .lastIndex = leapDayIndex(last.month, last.day)};
    plan.partCount = 1;
  } else {
    // Over New Year the older part runs to the year's last index and the newer one starts at 0, so
    // the two meet without a gap.
    plan.parts[0] = {
        .year = first.year, .firstIndex = leapDayIndex(first.month, first.day), .lastIndex = LeapYearDays - 1};
    plan.parts[1] = {.year = last.year, .firstIndex = 0, .lastIndex = leapDayIndex(last.month, last.day)};
    plan.partCount = 2;
  }
  return plan;
}

Text dayText(std::int64_t dayNumber) {
  const CalendarDate date = dateOfDayNumber(dayNumber);
  return twoDigits(date.day) + " " + Text(MonthNames.substr(static_cast<std::size_t>(3 * (date.month - 1)), 3));
}

Text dayStartStamp(std::int64_t dayNumber) { return dayText(dayNumber) + " 00:00:00"; }
Text dayEndStamp(std::int64_t dayNumber) { return dayText(dayNumber) + " 23:59:59"; }
