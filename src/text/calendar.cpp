/*
 * Day numbers and dates turn into each other by integer formulas alone, over years taken to begin
 * in March, so both directions must keep the same era length and the same offset. A second pair
 * maps a month and day to its place in a leap year through one table of running sums. dayNumberOf
 * and leapDayIndex expect valid input; isCalendarDate is the test for it, and dateOfLeapDayIndex
 * uses it to turn down 29 February in a common year.
 */
#include "text/calendar.h"

namespace {

constexpr std::int32_t LeapMonthDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// Days before each month in a leap year.
constexpr std::int32_t LeapDaysBefore[12] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};

// Floor division: the era of a negative year is the one below.
constexpr std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return (a >= 0 ? a : a - (b - 1)) / b; }

}  // namespace

std::int32_t leapMonthLength(std::int32_t month) {
  if (month < 1 || month > 12) return 0;
  return LeapMonthDays[month - 1];
}

std::int32_t monthLength(std::int32_t year, std::int32_t month) {
  if (month == 2 && !isLeapYear(year)) return 28;
  return leapMonthLength(month);
}

bool isCalendarDate(const CalendarDate& date) {
  return date.month >= 1 && date.month <= 12 && date.day >= 1 && date.day <= monthLength(date.year, date.month);
}

// Days from 1 March of year 0, counted in eras of 400 years (146097 days),
// each the same: the year taken to begin in March puts the leap day last.
std::int64_t dayNumberOf(const CalendarDate& date) {
  const std::int64_t year = static_cast<std::int64_t>(date.year) - (date.month <= 2 ? 1 : 0);
  // January of year 0 counts as year -1: era -1, year 399 of it. Plain division would give era 0
  // and a negative yearOfEra.
  const std::int64_t era = floorDiv(year, 400);
  const std::int64_t yearOfEra = year - era * 400;                               // 0..399
  const std::int64_t monthFromMarch = (date.month + 9) % 12;                     // March 0 .. February 11
  // (153 * m + 2) / 5 is the number of days before month m: 31 for April (1), 61 for May (2), 153
  // for August (5).
  const std::int64_t dayOfYear = (153 * monthFromMarch + 2) / 5 + date.day - 1;  // 0..365
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // 719468: the days from 1 March of year 0 to 1 January 1970.
  return era * 146097 + dayOfEra - 719468;
}

CalendarDate dateOfDayNumber(std::int64_t dayNumber) {
  const std::int64_t z = dayNumber + 719468;
  const std::int64_t era = floorDiv(z, 146097);
  const std::int64_t dayOfEra = z - era * 146097;  // 0..146096
  // Takes the leap days out before dividing by 365. The last day, 146096, gives 146096 - 100 + 4 -
  // 1 = 145999, so year 399; without the last term it would be 400.
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;  // 0..399
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);             // 0..365
  // Inverts the month formula: day 30 gives 152 / 153 = 0, March, and day 31 gives 157 / 153 = 1,
  // April.
  const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;                                             // 0..11
  const std::int64_t day = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
  const std::int64_t month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
  const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  return CalendarDate{.year = static_cast<std::int32_t>(year),
                      .month = static_cast<std::int32_t>(month),
                      .day = static_cast<std::int32_t>(day)};
}

std::int32_t leapDayIndex(std::int32_t month, std::int32_t day) { return LeapDaysBefore[month - 1] + day - 1; }

bool dateOfLeapDayIndex(std::int32_t year, std::int32_t index, CalendarDate* date) {
  if (index < 0 || index >= LeapYearDays) return false;
  // The search stops at January at the latest, whose entry is 0. Index 59 stops at February as day
  // 59 - 31 + 1 = 29.
  std::int32_t month = 12;
  while (LeapDaysBefore[month - 1] > index) --month;
  const CalendarDate found{.year = year, .month = month, .day = index - LeapDaysBefore[month - 1] + 1};
  if (!isCalendarDate(found)) return false;
  *date = found;
  return true;
}
