/*
 * Holds the calendar functions to tables of known years, months and day numbers, then walks four
 * centuries day by day to cover the dates between. Two numberings are tested: day numbers counted
 * from 1 January 1970, negative before it, and leap-day indexes, which count from 0 through a
 * 366-day year and name the same month and day in common years. Conversions are checked in both
 * directions, and a refused index must leave the caller's date as it was.
 */
#include "text/calendar.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Calendar, LeapYearsByTheFourHundredYearRule) {
  struct Case {
    std::int32_t year;
    bool leap;
  };
  // 1900 and 2100 divide by 100 but not by 400, so they are common years, while 1600 and 2000 are
  // leap. The rule runs on through year 0 and below: -4 is leap, -100 is not.
  const Case cases[] = {{.year = 2024, .leap = true},  {.year = 2023, .leap = false}, {.year = 2000, .leap = true},
                        {.year = 1900, .leap = false}, {.year = 2100, .leap = false}, {.year = 1600, .leap = true},
                        {.year = 0, .leap = true},     {.year = -4, .leap = true},    {.year = -100, .leap = false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.year);
    EXPECT_EQ(c.leap, isLeapYear(c.year));
  }
}

TEST(Calendar, MonthLengths) {
  const std::int32_t common[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (std::int32_t month = 1; month <= 12; ++month) {
    SCOPED_TRACE(month);
    EXPECT_EQ(common[month - 1], monthLength(2023, month));
    // Only February differs in a leap year; leapMonthLength takes no year and must agree with
    // 2024.
    EXPECT_EQ(month == 2 ? 29 : common[month - 1], monthLength(2024, month));
    EXPECT_EQ(month == 2 ? 29 : common[month - 1], leapMonthLength(month));
  }
  EXPECT_EQ(28, monthLength(1900, 2));
  // A month outside 1 to 12 has length 0, with or without a year.
  EXPECT_EQ(0, monthLength(2024, 0));
  EXPECT_EQ(0, monthLength(2024, 13));
  EXPECT_EQ(0, leapMonthLength(13));
}

// The day numbers of `date -d DATE +%s` / 86400 under TZ=UTC.
TEST(Calendar, DayNumbersAndBack) {
  struct Case {
    CalendarDate date;
    std::int64_t number;
  };
  const Case cases[] = {
      {.date = {.year = 1970, .month = 1, .day = 1}, .number = 0},
      {.date = {.year = 1969, .month = 12, .day = 31}, .number = -1},
      {.date = {.year = 2000, .month = 3, .day = 1}, .number = 11017},
      {.date = {.year = 2024, .month = 2, .day = 29}, .number = 19782},
      {.date = {.year = 2024, .month = 3, .day = 1}, .number = 19783},
      {.date = {.year = 1900, .month = 3, .day = 1}, .number = -25508},
      {.date = {.year = 2027, .month = 1, .day = 1}, .number = 20819},
      {.date = {.year = 1600, .month = 2, .day = 29}, .number = -135081},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.date.year) + "-" + std::to_string(c.date.month) + "-" + std::to_string(c.date.day));
    EXPECT_EQ(c.number, dayNumberOf(c.date));
    EXPECT_EQ(c.date, dateOfDayNumber(c.number));
  }
}

// Every day of four centuries there and back, each one day after the one
// before: no gap and no day twice at a month's, a year's or a century's end.
TEST(Calendar, EveryDayOfFourCenturiesFollowsTheOneBefore) {
  CalendarDate date{.year = 1899, .month = 12, .day = 31};
  std::int64_t number = dayNumberOf(date);
  // 400 * 365 days and 97 leap days make 146097, so the walk covers 1 January 1900 to 31 December
  // 2299. It crosses 2000, which is leap, and 1900, 2100 and 2200, which are not.
  for (int i = 0; i < 146097; ++i) {
    const CalendarDate next = dateOfDayNumber(number + 1);
    ASSERT_TRUE(isCalendarDate(next));
    const bool sameMonth = next.year == date.year && next.month == date.month && next.day == date.day + 1;
    // A new month may start only behind the last day of the old one, as 1 March 1900 behind 28
    // February, and a new year only behind December.
    const bool nextMonth = next.day == 1 && date.day == monthLength(date.year, date.month) &&
                           ((next.year == date.year && next.month == date.month + 1) ||
                            (next.year == date.year + 1 && next.month == 1 && date.month == 12));
    ASSERT_TRUE(sameMonth || nextMonth) << date.year << "-" << date.month << "-" << date.day;
    ASSERT_EQ(number + 1, dayNumberOf(next));
    date = next;
    ++number;
  }
}

TEST(Calendar, LeapDayIndexes) {
  struct Case {
    std::int32_t month;
    std::int32_t day;
    std::int32_t index;
  };
  // With 29 February counted, 1 March is 31 + 29 = 60, and 2 July is the 182 days of January to
  // June plus 1 = 183.
  const Case cases[] = {{.month = 1, .day = 1, .index = 0},     {.month = 1, .day = 31, .index = 30},
                        {.month = 2, .day = 1, .index = 31},    {.month = 2, .day = 29, .index = 59},
                        {.month = 3, .day = 1, .index = 60},    {.month = 7, .day = 2, .index = 183},
                        {.month = 12, .day = 24, .index = 358}, {.month = 12, .day = 31, .index = 365}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.month) + "-" + std::to_string(c.day));
    EXPECT_EQ(c.index, leapDayIndex(c.month, c.day));
    CalendarDate date;
    ASSERT_TRUE(dateOfLeapDayIndex(2024, c.index, &date));
    EXPECT_EQ((CalendarDate{.year = 2024, .month = c.month, .day = c.day}), date);
  }
}

TEST(Calendar, AnIndexMakesADateOnlyWhereTheYearHasIt) {
  struct Case {
    std::int32_t year;
    std::int32_t index;
    bool date;
    CalendarDate expected;
  };
  const CalendarDate untouched{.year = 1, .month = 1, .day = 1};
  // A common year skips index 59 and does not move later days down: in 2023, 58 is 28 February, 60
  // is 1 March and 31 December keeps 365.
  const Case cases[] = {
      {.year = 2023, .index = 59, .date = false, .expected = untouched},
      {.year = 1900, .index = 59, .date = false, .expected = untouched},
      {.year = 2000, .index = 59, .date = true, .expected = {.year = 2000, .month = 2, .day = 29}},
      {.year = 2023, .index = 58, .date = true, .expected = {.year = 2023, .month = 2, .day = 28}},
      {.year = 2023, .index = 60, .date = true, .expected = {.year = 2023, .month = 3, .day = 1}},
      {.year = 2023, .index = 365, .date = true, .expected = {.year = 2023, .month = 12, .day = 31}},
      {.year = 2023, .index = 366, .date = false, .expected = untouched},
      {.year = 2023, .index = -1, .date = false, .expected = untouched},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + " " + std::to_string(c.index));
    // Set anew for each case, so a refused index shows whether the call wrote to it.
    CalendarDate date = untouched;
    EXPECT_EQ(c.date, dateOfLeapDayIndex(c.year, c.index, &date));
    EXPECT_EQ(c.expected, date);
  }
}

}  // namespace
