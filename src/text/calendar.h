// The real (Gregorian) calendar: leap years, month lengths, dates as day
// numbers and back, and a month-day's place in a leap year. Pure. Not the
// packet's seconds calendar (time_stamp.h), in which 29 February and
// 1 March are one day.
#pragma once
#include <cstdint>

struct CalendarDate {
  std::int32_t year = 1970;
  std::int32_t month = 1;  // 1..12
  std::int32_t day = 1;    // 1..monthLength(year, month)

  bool operator==(const CalendarDate&) const = default;
};

// Days in a leap year: the day indexes run from 0 (1 January) to 365
// (31 December).
inline constexpr std::int32_t LeapYearDays = 366;

// Every fourth year, but not a century unless it is also a fourth century.
constexpr bool isLeapYear(std::int32_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }
// Days of the month (1..12) in the year; 0 for a month outside 1..12.
std::int32_t monthLength(std::int32_t year, std::int32_t month);
// Days of the month (1..12) in a leap year: February has 29.
std::int32_t leapMonthLength(std::int32_t month);
// Whether the date is one the calendar has (month 1..12, day 1..its length).
bool isCalendarDate(const CalendarDate& date);
// The date's day number: 1 January 1970 is 0, each day one more (earlier
// dates negative). Defined for every date isCalendarDate accepts.
std::int64_t dayNumberOf(const CalendarDate& date);
// The date of a day number (dayNumberOf's inverse).
CalendarDate dateOfDayNumber(std::int64_t dayNumber);
// The place of a month-day in a leap year, 1 January = 0 .. 31 December =
// 365 (so 1 March is 60 in every year); the month 1..12, the day
// 1..leapMonthLength(month).
std::int32_t leapDayIndex(std::int32_t month, std::int32_t day);
// The date the index (0..365) names in the year; false when it names none
// there (index 59, 29 February, in a common year, or an index out of
// range), *date then unchanged.
[[nodiscard]] bool dateOfLeapDayIndex(std::int32_t year, std::int32_t index, CalendarDate* date);
