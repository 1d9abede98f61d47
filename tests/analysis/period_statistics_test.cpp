// A log counted under a period: which lines count into which day and year,
// the resolution against today, and the records of stretches appended in
// log order giving the one-pass result for every split.
#include "analysis/period_statistics.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "analysis/call_table.h"
#include "analysis/node_list.h"
#include "support/new_year_log.h"

namespace {

PeriodRecord countedLines(const PeriodPlan& plan, const std::vector<std::string>& lines, std::size_t from,
                          std::size_t to) {
  PeriodRecord record = emptyPeriodRecord(true, true, 0x1234);
  for (std::size_t i = from; i < to; ++i) {
    const LogLine line = logLineOf(lines[i]);
    countPeriodLine(plan, readLogLine(line), line.head, &record);
  }
  return record;
}

LogStatistics resolvedLines(const PeriodPlan& plan, const std::vector<std::string>& lines) {
  return resolvePeriod(plan, countedLines(plan, lines, 0, lines.size()), static_cast<std::int64_t>(lines.size()));
}

NodeStats node(std::uint16_t number, std::int64_t sessions, std::int64_t sent, std::int64_t received,
               std::int64_t seconds) {
  return NodeStats{.zone = 2,
                   .net = 5020,
                   .node = number,
                   .point = 0,
                   .sessions = sessions,
                   .bytesSent = sent,
                   .bytesReceived = received,
                   .transferSeconds = seconds};
}

DayTraffic day(const char* text, std::int64_t sessions, std::int64_t received, std::int64_t sent) {
  return DayTraffic{.day = text, .sessions = sessions, .bytesReceived = received, .bytesSent = sent};
}

// Today 4 January 2027, PERIOD WEEK: 28 December 2026 to 3 January 2027.
// By the chain the 27 and 28 Dec lines are 2026, the first 01 Jan 2027,
// the 31 Dec line behind it back in 2026, and the rest 2027. Out of the
// period: 27 Dec (before it) and 04 Jan (today).
const std::vector<std::string>& NewYearLog = newYearWeekLog();
const CalendarDate Jan4{.year = 2027, .month = 1, .day = 4};

TEST(PeriodStatistics, WeekAcrossANewYearWithALineOutOfOrder) {
  const PeriodPlan plan = periodPlanOf({.kind = PeriodKind::Week}, Jan4);
  const LogStatistics s = resolvedLines(plan, NewYearLog);
  // 2:5020/2: the addr lines of 28 Dec and 01 Jan; rcvd 2000 at 1000 CPS
  // (2 s), sent 300 at 100 (3 s) and 4000 at 1000 (4 s).
  EXPECT_EQ(std::vector<NodeStats>{node(2, 2, 4300, 2000, 9)}, nodesInOrder(s.nodes));
  EXPECT_EQ((TrafficTotals{.mailSentCount = 1,
                           .mailSentBytes = 300,
                           .mailReceivedCount = 1,
                           .mailReceivedBytes = 2000,
                           .arcmailSentCount = 1,
                           .arcmailSentBytes = 4000}),
            s.totals);
  const std::vector<CallRow> calls = callsInOrder(s.calls);
  ASSERT_EQ(1u, calls.size());
  EXPECT_EQ((FidoAddress{.zone = 2, .net = 5020, .node = 9, .point = 0}), calls[0].address);
  EXPECT_EQ((CallCounts{.outgoingFailed = 1}), calls[0].counts);
  EXPECT_EQ((std::vector<DayTraffic>{day("28 Dec", 1, 2000, 0), day("29 Dec", 0, 0, 0), day("30 Dec", 0, 0, 0),
                                     day("31 Dec", 0, 0, 300), day("01 Jan", 1, 0, 4000), day("02 Jan", 0, 0, 0),
                                     day("03 Jan", 0, 0, 0)}),
            s.days.rows);
  HourTable hours;
  hours.kept = true;
  hours.hours[23] = {.sessions = 1, .bytesReceived = 2000, .bytesSent = 300};
  hours.hours[0] = {.sessions = 1, .bytesReceived = 0, .bytesSent = 4000};
  EXPECT_EQ(hours, s.hours);
  EXPECT_EQ("28 Dec 00:00:00", s.periodStart);
  EXPECT_EQ("03 Jan 23:59:59", s.periodEnd);
  EXPECT_EQ(11, s.lines);
}

// Over three years (a dated line every quarter or so keeps the chain in
// step): YESTERDAY, 3 January 2027, is the last 03 Jan line's day alone.
const std::vector<std::string> ThreeYearsLog = {
    "+ 03 Jan 10:00:00 [1] rcvd: a.pkt (1000, 100.00 CPS, 2:5020/1)",
    "+ 01 Apr 10:00:00 [1] addr: 2:5020/1",
    "+ 01 Jul 10:00:00 [1] addr: 2:5020/1",
    "+ 01 Oct 10:00:00 [1] addr: 2:5020/1",
    "+ 03 Jan 10:00:00 [2] rcvd: b.pkt (2000, 100.00 CPS, 2:5020/1)",
    "+ 01 Jul 10:00:00 [2] addr: 2:5020/1",
    "+ 01 Oct 10:00:00 [2] addr: 2:5020/1",
    "+ 03 Jan 09:00:00 [3] addr: 2:5020/1",
    "+ 03 Jan 10:00:00 [3] rcvd: c.pkt (4000, 100.00 CPS, 2:5020/1)",
};

TEST(PeriodStatistics, YesterdayOfALogOverThreeYearsIsOneDay) {
  const PeriodPlan plan = periodPlanOf({.kind = PeriodKind::Yesterday}, Jan4);
  const LogStatistics s = resolvedLines(plan, ThreeYearsLog);
  EXPECT_EQ(std::vector<NodeStats>{node(1, 1, 0, 4000, 40)}, nodesInOrder(s.nodes));
  EXPECT_EQ((std::vector<DayTraffic>{day("03 Jan", 1, 4000, 0)}), s.days.rows);
  EXPECT_EQ(1, s.totals.mailReceivedCount);
}

// 29 Feb counts in a leap year only; in a common year it lies in no
// period, though it is inside the week by its index, and it still takes
// its place in the chain.
TEST(PeriodStatistics, TwentyNinthOfFebruaryInLeapAndCommonYears) {
  const std::vector<std::string> log = {
      "+ 28 Feb 10:00:00 [1] rcvd: a.pkt (1000, 100.00 CPS, 2:5020/1)",
      "+ 29 Feb 10:00:00 [1] rcvd: b.pkt (2000, 100.00 CPS, 2:5020/1)",
      "+ 01 Mar 10:00:00 [1] rcvd: c.pkt (4000, 100.00 CPS, 2:5020/1)",
  };
  struct Case {
    const char* name;
    CalendarDate today;
    std::int64_t received;
    std::vector<DayTraffic> days;
  };
  const Case cases[] = {
      {.name = "leap year",
       .today = {.year = 2024, .month = 3, .day = 2},
       .received = 7000,
       .days = {day("24 Feb", 0, 0, 0), day("25 Feb", 0, 0, 0), day("26 Feb", 0, 0, 0), day("27 Feb", 0, 0, 0),
                day("28 Feb", 0, 1000, 0), day("29 Feb", 0, 2000, 0), day("01 Mar", 0, 4000, 0)}},
      {.name = "common year",
       .today = {.year = 2023, .month = 3, .day = 2},
       .received = 5000,
       .days = {day("23 Feb", 0, 0, 0), day("24 Feb", 0, 0, 0), day("25 Feb", 0, 0, 0), day("26 Feb", 0, 0, 0),
                day("27 Feb", 0, 0, 0), day("28 Feb", 0, 1000, 0), day("01 Mar", 0, 4000, 0)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LogStatistics s = resolvedLines(periodPlanOf({.kind = PeriodKind::Week}, c.today), log);
    EXPECT_EQ(c.received, s.totals.mailReceivedBytes);
    EXPECT_EQ(c.days, s.days.rows);
    ASSERT_EQ(1u, nodeCount(s.nodes));
    EXPECT_EQ(c.received, nodesInOrder(s.nodes)[0].bytesReceived);
  }
}

// TODAY on a clock set back: lines of tomorrow's date stay in this year
// (the nearest) and lie outside today.
TEST(PeriodStatistics, TodayWithLinesOfTomorrow) {
  const std::vector<std::string> log = {
      "+ 04 Jan 10:00:00 [1] rcvd: a.pkt (1000, 100.00 CPS, 2:5020/1)",
      "+ 05 Jan 10:00:00 [1] rcvd: b.pkt (2000, 100.00 CPS, 2:5020/1)",
  };
  const LogStatistics s = resolvedLines(periodPlanOf({.kind = PeriodKind::Today}, Jan4), log);
  EXPECT_EQ(1000, s.totals.mailReceivedBytes);
  EXPECT_EQ((std::vector<DayTraffic>{day("04 Jan", 0, 1000, 0)}), s.days.rows);
  EXPECT_EQ("04 Jan 00:00:00", s.periodStart);
  EXPECT_EQ("04 Jan 23:59:59", s.periodEnd);
}

TEST(PeriodStatistics, NoDatedLineGivesThePeriodEmpty) {
  const std::vector<std::string> log = {"", "+ 27 Dex 10:00:00 [1] addr: 2:5020/1", "garbage"};
  const LogStatistics s = resolvedLines(periodPlanOf({.kind = PeriodKind::Days, .days = 2}, Jan4), log);
  EXPECT_EQ(0u, nodeCount(s.nodes));
  EXPECT_EQ(TrafficTotals{}, s.totals);
  EXPECT_EQ((std::vector<DayTraffic>{day("02 Jan", 0, 0, 0), day("03 Jan", 0, 0, 0)}), s.days.rows);
  EXPECT_EQ(3, s.lines);
}

void expectSameStatistics(const LogStatistics& expected, const LogStatistics& actual) {
  EXPECT_EQ(nodesInOrder(expected.nodes), nodesInOrder(actual.nodes));
  EXPECT_EQ(callsInOrder(expected.calls), callsInOrder(actual.calls));
  EXPECT_EQ(expected.totals, actual.totals);
  EXPECT_EQ(expected.days.rows, actual.days.rows);
  EXPECT_EQ(expected.hours, actual.hours);
  EXPECT_EQ(expected.periodStart, actual.periodStart);
  EXPECT_EQ(expected.periodEnd, actual.periodEnd);
}

// Every split into three stretches (any of them empty) appends to the
// one-pass result, for the logs and periods above.
TEST(PeriodStatistics, AnySplitIntoStretchesGivesTheOnePassResult) {
  struct Case {
    const char* name;
    const std::vector<std::string>* log;
    PeriodSetting setting;
  };
  const Case cases[] = {
      {.name = "week across a New Year", .log = &NewYearLog, .setting = {.kind = PeriodKind::Week}},
      {.name = "30 days", .log = &NewYearLog, .setting = {.kind = PeriodKind::Days, .days = 30}},
      {.name = "yesterday over three years", .log = &ThreeYearsLog, .setting = {.kind = PeriodKind::Yesterday}},
      {.name = "month over three years", .log = &ThreeYearsLog, .setting = {.kind = PeriodKind::Month}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string>& log = *c.log;
    const PeriodPlan plan = periodPlanOf(c.setting, Jan4);
    const LogStatistics whole = resolvedLines(plan, log);
    for (std::size_t first = 0; first <= log.size(); ++first) {
      for (std::size_t second = first; second <= log.size(); ++second) {
        SCOPED_TRACE(std::to_string(first) + ", " + std::to_string(second));
        PeriodRecord record = countedLines(plan, log, 0, first);
        appendPeriodRecord(&record, countedLines(plan, log, first, second));
        appendPeriodRecord(&record, countedLines(plan, log, second, log.size()));
        expectSameStatistics(whole, resolvePeriod(plan, std::move(record), static_cast<std::int64_t>(log.size())));
      }
    }
  }
}

}  // namespace
