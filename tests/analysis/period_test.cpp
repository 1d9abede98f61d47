/*
 * Checks the calendar arithmetic that gives years to log lines whose stamps carry only day and
 * month. A line's date becomes a day index, and consecutive indexes are chained into years
 * relative to the first dated line. Chains built from separate stretches are joined, and the last
 * dated line gets its calendar year from today's date. The same indexes describe which days a
 * reporting period covers, next to plain day numbers counted from 1 January 1970. Indexes run from
 * 0 to 365 as in a leap year, so 29 February is 59 and 1 March is 60 in every year.
 */
#include "analysis/period.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The date must fill characters three to eight exactly: two digits, a blank, then the month with
// only its first letter in upper case. "+ 31 Dec" is just long enough. The day is checked against
// the month's length, with February allowed 29 because the line names no year. 7 December is 335
// days of the earlier months plus 6, hence 341.
TEST(DatedLine, CharactersThreeToEightAsBinkdWritesThem) {
  struct Case {
    const char* line;
    bool dated;
    std::int32_t index;
  };
  const Case cases[] = {
      {.line = "+ 07 Dec 00:10:02 [1] addr: 2:5020/1", .dated = true, .index = 341},
      {.line = "+ 01 Jan 00:00:00 [1] done", .dated = true, .index = 0},
      {.line = "+ 31 Dec", .dated = true, .index = 365},
      {.line = "+ 29 Feb 12:00:00 [1] addr: 2:5020/1", .dated = true, .index = 59},
      {.line = "+ 01 Mar 12:00:00 [1] addr: 2:5020/1", .dated = true, .index = 60},
      {.line = "+ 30 Jun", .dated = true, .index = 181},
      {.line = "+ 30 Feb", .dated = false, .index = -1},
      {.line = "+ 31 Apr", .dated = false, .index = -1},
      {.line = "+ 00 Jan", .dated = false, .index = -1},
      {.line = "+ 32 Jan", .dated = false, .index = -1},
      {.line = "+ 01 JAN", .dated = false, .index = -1},
      {.line = "+ 01 jan", .dated = false, .index = -1},
      {.line = "+  1 Jan", .dated = false, .index = -1},
      {.line = "+ 01-Jan", .dated = false, .index = -1},
      {.line = "+ 1x Jan", .dated = false, .index = -1},
      {.line = "+ 01 Ja", .dated = false, .index = -1},
      {.line = "", .dated = false, .index = -1},
      {.line = "+ 01 Jun", .dated = true, .index = 152},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Valid indexes start at 0, so -1 can only mean that no date was delivered; a refused line has
    // to leave the variable at this value.
    std::int32_t index = -1;
    EXPECT_EQ(c.dated, datedLineIndex(c.line, &index));
    EXPECT_EQ(c.index, index);
  }
}

// The limit is a distance of 183, which still counts as the same year. From 0 to 184 is too far
// ahead, so the later line belongs to the year before (-1); from 184 to 0 is too far back, so it
// belongs to the next year (1).
TEST(YearStep, MoreThanHalfAYearApartChangesTheYear) {
  struct Case {
    std::int32_t before;
    std::int32_t after;
    std::int32_t step;
  };
  const Case cases[] = {
      {.before = 365, .after = 0, .step = 1},   {.before = 0, .after = 365, .step = -1},
      {.before = 0, .after = 183, .step = 0},   {.before = 0, .after = 184, .step = -1},
      {.before = 183, .after = 0, .step = 0},   {.before = 184, .after = 0, .step = 1},
      {.before = 341, .after = 341, .step = 0}, {.before = 200, .after = 10, .step = 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.before) + " to " + std::to_string(c.after));
    EXPECT_EQ(c.step, yearStep(c.before, c.after));
  }
}

// 26 Dec, 31 Dec, 1 Jan, 30 Dec (back over New Year), 2 Jan, 19 Jul (more
// than half a year on: read as back), 11 Jan: relative years 0, 0, 1, 0, 1,
// 0, 1.
const std::vector<std::int32_t> ChainIndexes = {360, 365, 0, 364, 1, 200, 10};
// The step from 1 to 200 is 199 ahead, beyond 183, so the year drops from 1 to 0; from 200 to 10
// is 190 back, which raises it to 1 again.
const std::vector<std::int32_t> ChainYears = {0, 0, 1, 0, 1, 0, 1};

TEST(YearChain, EachLineNearestTheOneBefore) {
  YearChain chain;
  for (std::size_t i = 0; i < ChainIndexes.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ChainYears[i], chainDatedLine(&chain, ChainIndexes[i]));
  }
  // The first index stays at 360 while the last index and year follow each line. The extra
  // parentheses keep the commas of the initializer from splitting the macro's arguments.
  EXPECT_EQ((YearChain{.any = true, .firstIndex = 360, .lastIndex = 10, .lastYear = 1}), chain);
}

// Split anywhere, the later stretch's years shifted by the offset are the
// years of one pass, and the joined chain is the one-pass chain.
TEST(YearChain, AnySplitJoinsToTheOnePassChain) {
  YearChain whole;
  for (const std::int32_t index : ChainIndexes) chainDatedLine(&whole, index);
  // The upper bound is inclusive so that both an empty earlier chain (split 0) and an empty later
  // one are joined.
  for (std::size_t split = 0; split <= ChainIndexes.size(); ++split) {
    SCOPED_TRACE(split);
    YearChain earlier;
    YearChain later;
    for (std::size_t i = 0; i < split; ++i) chainDatedLine(&earlier, ChainIndexes[i]);
    std::vector<std::int32_t> laterYears;
    for (std::size_t i = split; i < ChainIndexes.size(); ++i)
      laterYears.push_back(chainDatedLine(&later, ChainIndexes[i]));
    // The later stretch counts its years from its own first line, so they may be negative before
    // the shift. With split 2 the later years are 0, -1, 0, -1, 0; the step from 365 to 0 makes
    // the offset 1, giving 1, 0, 1, 0, 1. An empty earlier chain must give offset 0.
    const std::int32_t offset = chainOffset(earlier, later);
    for (std::size_t i = split; i < ChainIndexes.size(); ++i) EXPECT_EQ(ChainYears[i], laterYears[i - split] + offset);
    EXPECT_EQ(whole, joinChains(earlier, later));
  }
  EXPECT_EQ(YearChain{}, joinChains(YearChain{}, YearChain{}));
}

TEST(YearChain, LastDatedYearIsTheOneNearestToday) {
  struct Case {
    const char* name;
    std::int32_t lastIndex;
    CalendarDate today;
    std::int32_t year;
  };
  // The limit of 183 applies here too, measured from today's index. On 31 December (365), index
  // 182 is exactly 183 away and stays in 2027, while 181 is 184 away and is read as 2028.
  const Case cases[] = {
      {.name = "a few days before today", .lastIndex = 0, .today = {.year = 2027, .month = 1, .day = 4}, .year = 2027},
      {.name = "December, today in January",
       .lastIndex = 360,
       .today = {.year = 2027, .month = 1, .day = 4},
       .year = 2026},
      {.name = "a day ahead of the clock at New Year",
       .lastIndex = 0,
       .today = {.year = 2026, .month = 12, .day = 31},
       .year = 2027},
      {.name = "half a year before", .lastIndex = 182, .today = {.year = 2027, .month = 12, .day = 31}, .year = 2027},
      {.name = "more than half a year before",
       .lastIndex = 181,
       .today = {.year = 2027, .month = 12, .day = 31},
       .year = 2028},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The relative year is 3 in every case, yet the expected years follow from the last index and
    // today alone.
    const YearChain chain{.any = true, .firstIndex = 0, .lastIndex = c.lastIndex, .lastYear = 3};
    EXPECT_EQ(c.year, lastDatedYear(chain, c.today));
  }
}

// Day numbers of `date -d DATE +%s` / 86400 under TZ=UTC: 2027-01-04 is
// 20822, 2026-12-01 20788, 2023-03-02 19418, 2024-02-01 19754, 2023-02-01
// 19389.
TEST(PeriodPlan, DaysAndCalendarPartsOfEachPeriod) {
  struct Case {
    const char* name;
    PeriodSetting setting;
    CalendarDate today;
    // Both day numbers are inclusive, so a period of one day has them equal.
    std::int64_t firstDay;
    std::int64_t lastDay;
    // One part for each calendar year touched, in order of time, with both indexes inclusive.
    std::vector<PeriodPart> parts;
  };
  const CalendarDate jan4{.year = 2027, .month = 1, .day = 4};
  // Except for TODAY, periods end before today: WEEK is the seven days up to yesterday, and MONTH
  // is the whole previous calendar month. For 365 days before 1 March 2024, the last day is 19782
  // and the first is 19782 - 364 = 19418; the parts hold 305 and 60 days. A common February ends
  // at index 58, since 59 is kept for the 29th.
  const Case cases[] = {
      {.name = "TODAY",
       .setting = {.kind = PeriodKind::Today},
       .today = jan4,
       .firstDay = 20822,
       .lastDay = 20822,
       .parts = {{.year = 2027, .firstIndex = 3, .lastIndex = 3}}},
      {.name = "YESTERDAY",
       .setting = {.kind = PeriodKind::Yesterday},
       .today = jan4,
       .firstDay = 20821,
       .lastDay = 20821,
       .parts = {{.year = 2027, .firstIndex = 2, .lastIndex = 2}}},
      {.name = "WEEK across New Year",
       .setting = {.kind = PeriodKind::Week},
       .today = jan4,
       .firstDay = 20815,
       .lastDay = 20821,
       .parts = {{.year = 2026, .firstIndex = 362, .lastIndex = 365}, {.year = 2027, .firstIndex = 0, .lastIndex = 2}}},
      {.name = "MONTH in January",
       .setting = {.kind = PeriodKind::Month},
       .today = jan4,
       .firstDay = 20788,
       .lastDay = 20818,
       .parts = {{.year = 2026, .firstIndex = 335, .lastIndex = 365}}},
      {.name = "3 days",
       .setting = {.kind = PeriodKind::Days, .days = 3},
       .today = jan4,
       .firstDay = 20819,
       .lastDay = 20821,
       .parts = {{.year = 2027, .firstIndex = 0, .lastIndex = 2}}},
      {.name = "365 days to a leap day",
       .setting = {.kind = PeriodKind::Days, .days = 365},
       .today = {.year = 2024, .month = 3, .day = 1},
       .firstDay = 19418,
       .lastDay = 19782,
       .parts = {{.year = 2023, .firstIndex = 61, .lastIndex = 365}, {.year = 2024, .firstIndex = 0, .lastIndex = 59}}},
      {.name = "MONTH of a leap February",
       .setting = {.kind = PeriodKind::Month},
       .today = {.year = 2024, .month = 3, .day = 15},
       .firstDay = 19754,
       .lastDay = 19782,
       .parts = {{.year = 2024, .firstIndex = 31, .lastIndex = 59}}},
      {.name = "MONTH of a common February",
       .setting = {.kind = PeriodKind::Month},
       .today = {.year = 2023, .month = 3, .day = 31},
       .firstDay = 19389,
       .lastDay = 19416,
       .parts = {{.year = 2023, .firstIndex = 31, .lastIndex = 58}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PeriodPlan plan = periodPlanOf(c.setting, c.today);
    EXPECT_EQ(c.firstDay, plan.firstDay);
    EXPECT_EQ(c.lastDay, plan.lastDay);
    EXPECT_EQ(c.today, plan.today);
    // Stops the test on a wrong count, because the loop below indexes both part lists by the
    // expected size.
    ASSERT_EQ(c.parts.size(), plan.partCount);
    for (std::size_t i = 0; i < c.parts.size(); ++i) EXPECT_EQ(c.parts[i], plan.parts[i]);
  }
}

// The stamps carry no year, and the leap day must survive the way from day number to text: 19782
// is 29 February 2024 and 19783 the day after.
TEST(PeriodPlan, StampsOfTheFirstAndLastSecond) {
  EXPECT_EQ("28 Dec 00:00:00", dayStartStamp(20815));
  EXPECT_EQ("03 Jan 23:59:59", dayEndStamp(20821));
  EXPECT_EQ("29 Feb", dayText(19782));
  EXPECT_EQ("01 Mar", dayText(19783));
}

}  // namespace
