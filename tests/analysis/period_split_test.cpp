// A log counted under a period through the pieces the scan makes: random
// logs of dated lines over more than a year (day changes, New Year, 29 Feb
// in leap and common years, a line a few seconds out of order at New
// Year), split at random line boundaries into 1 to 16 stretches, or into
// several whole logs, each piece counted line by line into a LogState as
// the plain engine counts it (countTextLine), the states appended in log
// order and the period resolved at the end. Any split must give the one
// pass over the whole log, and that one pass must give what counting the
// period's lines alone gives without a period: the lines' true dates are
// known to the generator, so which lines lie in the period is decided
// here with std::chrono's calendar, not with the year rule under test.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "analysis/log_line.h"
#include "analysis/log_state.h"
#include "analysis/log_statistics.h"
#include "analysis/period.h"
#include "analysis/period_statistics.h"
#include "support/statistics.h"

namespace {

namespace chrono = std::chrono;

constexpr std::uint64_t Seed = 0x243F6A8885A308D3ull;
constexpr const char* MonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

chrono::sys_days daysOf(int year, unsigned month, unsigned day) {
  return chrono::sys_days{chrono::year{year} / chrono::month{month} / chrono::day{day}};
}
chrono::year_month_day dateOf(chrono::sys_days day) { return chrono::year_month_day{day}; }

// "DD Mon" of a day, as binkd's stamp and the daily table write it.
std::string dayText(chrono::sys_days day) {
  const chrono::year_month_day date = dateOf(day);
  char text[8];
  std::snprintf(text, sizeof text, "%02u %s", static_cast<unsigned>(date.day()),
                MonthNames[static_cast<unsigned>(date.month()) - 1]);
  return text;
}

CalendarDate calendarDateOf(chrono::sys_days day) {
  const chrono::year_month_day date = dateOf(day);
  return CalendarDate{.year = static_cast<int>(date.year()),
                      .month = static_cast<std::int32_t>(static_cast<unsigned>(date.month())),
                      .day = static_cast<std::int32_t>(static_cast<unsigned>(date.day()))};
}

// A line of the log, and the day it lies on when it lies on one: a line
// that registers a day with a date its real year has. A 29 Feb of a common
// year, a line of no kind and an undated line lie on none.
struct DatedLine {
  std::string text;
  std::optional<chrono::sys_days> day;
};

// The shape of a random log: from start to end, a few lines a day on most
// days, never a gap near half a year.
struct LogPlan {
  chrono::sys_days start;
  chrono::sys_days end;
};

class LogWriter {
 public:
  explicit LogWriter(std::uint32_t seed) : random_(seed) {}

  std::vector<DatedLine> write(const LogPlan& plan) {
    std::vector<DatedLine> lines;
    lines.push_back({"", std::nullopt});  // binkd's first, empty line
    for (chrono::sys_days day = plan.start; day <= plan.end; day += chrono::days{below(3) == 0 ? 2 : 1}) {
      const chrono::year_month_day date = dateOf(day);
      // 29 Feb written in a common year (a clock set wrong): dated by its
      // text, but on no day.
      if (date.month() == chrono::March && date.day() == chrono::day{1} && !date.year().is_leap() && below(2) == 0) {
        lines.push_back({counted("29 Feb", 7), std::nullopt});
      }
      const unsigned count = 1 + below(5);
      for (unsigned k = 0; k < count; ++k) {
        const unsigned hour = 1 + k * 4 + below(4);
        lines.push_back(lineOf(day, hour));
        // At New Year the first line of 1 January may be followed by one of
        // 31 December, a few seconds older: it stays in the year before.
        if (k == 0 && date.month() == chrono::January && date.day() == chrono::day{1} && below(2) == 0) {
          lines.push_back({counted(dayText(day - chrono::days{1}), 23), day - chrono::days{1}});
        }
        if (below(6) == 0) lines.push_back(uncounted(day));
      }
    }
    return lines;
  }

 private:
  unsigned below(unsigned n) { return static_cast<unsigned>(random_() % n); }
  std::string number(unsigned n) { return std::to_string(below(n)); }
  std::string address() { return (below(4) == 0 ? "1:" : "2:") + std::string("5020/") + std::to_string(1 + below(9)); }
  std::string stamp(const std::string& day, unsigned hour) {
    char text[40];
    std::snprintf(text, sizeof text, " %s %02u:%02u:%02u [%u] ", day.c_str(), hour, below(60), below(60),
                  1000 + below(9000));
    return text;
  }

  // A line of a kind that registers a day.
  std::string counted(const std::string& day, unsigned hour) {
    switch (below(7)) {
      case 0:
      case 1:
        return "+" + stamp(day, hour) + "addr: " + address() + "@fidonet";
      case 2:
        return "+" + stamp(day, hour) + "rcvd: " + number(100000) + ".pkt (" + number(500000) + ", " +
               std::to_string(1 + below(9000)) + ".00 CPS, " + address() + "@fidonet)";
      case 3:
        return "+" + stamp(day, hour) + "sent: /var/spool/binkd/outb/139c00c8.mo" + number(10) + " (" + number(500000) +
               ", " + std::to_string(1 + below(9000)) + ".50 CPS, " + address() + "@fidonet)";
      case 4:
        return "+" + stamp(day, hour) + "done (" + (below(2) == 0 ? "from " : "to ") + address() + "@fidonet, " +
               (below(3) == 0 ? "failed" : "OK") + ", S/R: 1/1 (870/1346 bytes))";
      case 5:
        return "?" + stamp(day, hour) + "connection to " + address() + "@fidonet failed: Connection refused";
      default:
        // "done" that is no call: the day only.
        return "+" + stamp(day, hour) + "done";
    }
  }
  DatedLine lineOf(chrono::sys_days day, unsigned hour) { return {counted(dayText(day), hour), day}; }
  // A line that registers no day: of no kind, or with a stamp that is no
  // date binkd writes.
  DatedLine uncounted(chrono::sys_days day) {
    switch (below(5)) {
      case 0:
        return {"- " + dayText(day) + " 10:00:00 [1] OPT EXTCMD CRYPT GZ", std::nullopt};
      case 1:
        return {"+ " + dayText(day).substr(0, 3) + "DEC 10:00:00 [1] addr: 2:5020/7@fidonet", std::nullopt};
      case 2:
        return {"+ 32 Jan 10:00:00 [1] rcvd: x.pkt (77, 7.00 CPS, 2:5020/7@fidonet)", std::nullopt};
      case 3:
        return {"", std::nullopt};
      default:
        return {"+ 7 Jan 10:00:00 [1] addr: 2:5020/7@fidonet", std::nullopt};
    }
  }

  std::mt19937 random_;
};

// The period's days, first to last, for today, by the calendar.
std::pair<chrono::sys_days, chrono::sys_days> periodDays(const PeriodSetting& setting, chrono::sys_days today) {
  const chrono::days one{1};
  switch (setting.kind) {
    case PeriodKind::Yesterday:
      return {today - one, today - one};
    case PeriodKind::Week:
      return {today - chrono::days{7}, today - one};
    case PeriodKind::Days:
      return {today - chrono::days{setting.days}, today - one};
    case PeriodKind::Month: {
      const chrono::year_month_day date = dateOf(today);
      const chrono::sys_days firstOfThis{date.year() / date.month() / chrono::day{1}};
      const chrono::year_month_day last = dateOf(firstOfThis - one);
      return {chrono::sys_days{last.year() / last.month() / chrono::day{1}}, firstOfThis - one};
    }
    case PeriodKind::All:
    case PeriodKind::Today:
      break;
  }
  return {today, today};
}

// What the period holds, counted without a period: the lines of its days
// alone, in log order, by the one rule of a line (countLine, countHour);
// then one daily row per day of the period, zeros where no line fell.
LogStatistics periodByTheCalendar(const std::vector<DatedLine>& lines, const PeriodSetting& setting,
                                  chrono::sys_days today) {
  const auto [first, last] = periodDays(setting, today);
  LogStatistics counted = freshLogState(true, true, Seed).statistics;
  for (const DatedLine& line : lines) {
    if (!line.day || *line.day < first || *line.day > last) continue;
    const LogLine logLine = logLineOf(line.text);
    const LineFacts facts = readLogLine(logLine);
    countLine(facts, &counted);
    countHour(facts, logLine.head, &counted.hours);
  }
  LogStatistics expected = std::move(counted);
  std::vector<DayTraffic> rows;
  for (chrono::sys_days day = first; day <= last; day += chrono::days{1}) {
    DayTraffic row{.day = dayText(day), .sessions = 0, .bytesReceived = 0, .bytesSent = 0};
    for (const DayTraffic& had : expected.days.rows) {
      if (had.day == row.day) row = had;
    }
    rows.push_back(row);
  }
  expected.days.rows = rows;
  expected.periodStart = dayText(first) + " 00:00:00";
  expected.periodEnd = dayText(last) + " 23:59:59";
  expected.lines = static_cast<std::int64_t>(lines.size());
  return expected;
}

// Lines from to to of the log counted into a fresh state as the plain
// engine counts a stretch: each line's facts under the plan, the lines
// numbered in the statistics.
LogState countedStretch(const std::vector<DatedLine>& lines, std::size_t from, std::size_t to, const PeriodPlan& plan) {
  LogState state = freshLogState(true, true, Seed);
  for (std::size_t i = from; i < to; ++i) {
    const LogLine line = logLineOf(lines[i].text);
    countLogLine(readLogLine(line), line.head, &plan, &state);
  }
  state.statistics.lines = static_cast<std::int64_t>(to - from);
  return state;
}

// The stretches between the cuts (line indexes, 0 and the end included)
// counted and appended in log order; false when two did not append
// exactly, which no log of non-negative sizes far from the limits may give.
bool appendedStretches(const std::vector<DatedLine>& lines, const std::vector<std::size_t>& cuts,
                       const PeriodPlan& plan, LogState* whole) {
  *whole = countedStretch(lines, cuts[0], cuts[1], plan);
  for (std::size_t i = 1; i + 1 < cuts.size(); ++i) {
    LogState stretch = countedStretch(lines, cuts[i], cuts[i + 1], plan);
    if (!logStateAppendsExactly(*whole, stretch)) return false;
    appendLogState(whole, std::move(stretch));
  }
  return true;
}

// 1 to 16 stretches (some of them empty) at random line boundaries.
std::vector<std::size_t> randomCuts(std::size_t lineCount, std::mt19937* random) {
  const std::size_t stretches = 1 + (*random)() % 16;
  std::vector<std::size_t> cuts{0, lineCount};
  for (std::size_t i = 1; i < stretches; ++i) cuts.push_back((*random)() % (lineCount + 1));
  std::sort(cuts.begin(), cuts.end());
  return cuts;
}

struct PeriodCase {
  const char* name;
  PeriodSetting setting;
};
const PeriodCase Periods[] = {
    {.name = "TODAY", .setting = {.kind = PeriodKind::Today}},
    {.name = "YESTERDAY", .setting = {.kind = PeriodKind::Yesterday}},
    {.name = "WEEK", .setting = {.kind = PeriodKind::Week}},
    {.name = "MONTH", .setting = {.kind = PeriodKind::Month}},
    {.name = "1", .setting = {.kind = PeriodKind::Days, .days = 1}},
    {.name = "10", .setting = {.kind = PeriodKind::Days, .days = 10}},
    {.name = "45", .setting = {.kind = PeriodKind::Days, .days = 45}},
    {.name = "365", .setting = {.kind = PeriodKind::Days, .days = 365}},
};

// Where the logs end: at a New Year, around 29 Feb of leap and common
// years, in January (MONTH is December of the year before), anywhere.
struct LogCase {
  const char* name;
  chrono::sys_days end;
  std::uint32_t seed;
};
std::vector<LogCase> logCases() {
  std::vector<LogCase> cases = {
      {.name = "ends after New Year", .end = daysOf(2025, 1, 3), .seed = 1},
      {.name = "ends on New Year's Eve", .end = daysOf(2024, 12, 31), .seed = 2},
      {.name = "ends after 29 Feb of a leap year", .end = daysOf(2024, 3, 2), .seed = 3},
      {.name = "ends on 29 Feb", .end = daysOf(2028, 2, 29), .seed = 4},
      {.name = "ends after 28 Feb of a common year", .end = daysOf(2027, 3, 1), .seed = 5},
      {.name = "ends in mid-January", .end = daysOf(2026, 1, 15), .seed = 6},
      {.name = "ends in a century's common year", .end = daysOf(2100, 3, 3), .seed = 7},
  };
  std::mt19937 random(99);
  for (std::uint32_t k = 0; k < 4; ++k) {
    cases.push_back(
        {.name = "ends anywhere", .end = daysOf(2023, 6, 1) + chrono::days{random() % 1500}, .seed = 10 + k});
  }
  return cases;
}

// Today against the log's last day: the log a day ahead of the clock, the
// morning after, a few days and a month later.
constexpr int TodayAfterEnd[] = {-1, 0, 1, 3, 31};

class PeriodSplit : public testing::Test {
 protected:
  // Every log, today and period: the one pass against the calendar's
  // count, then each of the splits against the one pass.
  template <class Split>
  void forEveryCase(Split&& split) {
    for (const LogCase& logCase : logCases()) {
      LogWriter writer(logCase.seed);
      const chrono::sys_days start = logCase.end - chrono::days{380 + logCase.seed * 37 % 400};
      const std::vector<DatedLine> lines = writer.write({.start = start, .end = logCase.end});
      for (const int after : TodayAfterEnd) {
        const chrono::sys_days today = logCase.end + chrono::days{after};
        for (const PeriodCase& period : Periods) {
          SCOPED_TRACE(std::string(logCase.name) + " (" + dayText(logCase.end) + "), today " + dayText(today) +
                       ", PERIOD " + period.name);
          const PeriodPlan plan = periodPlanOf(period.setting, calendarDateOf(today));
          LogState once = countedStretch(lines, 0, lines.size(), plan);
          const LogStatistics whole = resolvePeriod(plan, std::move(once.period), once.statistics.lines);
          expectSameStatistics(periodByTheCalendar(lines, period.setting, today), whole);
          split(lines, plan, whole);
          if (HasFailure()) return;  // one case's report is enough to read
        }
      }
    }
  }

  std::mt19937 random_{20250103};
};

TEST_F(PeriodSplit, StretchesAtRandomLineBoundariesGiveTheOnePass) {
  forEveryCase([this](const std::vector<DatedLine>& lines, const PeriodPlan& plan, const LogStatistics& whole) {
    for (int split = 0; split < 4; ++split) {
      const std::vector<std::size_t> cuts = randomCuts(lines.size(), &random_);
      SCOPED_TRACE(testing::PrintToString(cuts));
      LogState appended;
      ASSERT_TRUE(appendedStretches(lines, cuts, plan, &appended));
      expectSameStatistics(whole, resolvePeriod(plan, std::move(appended.period), appended.statistics.lines));
    }
  });
}

// Several logs, as a pattern reads the rotated ones: the log cut into
// whole logs at random line boundaries (an empty one among them is one
// empty line, as the console counts it), each log counted from a fresh
// state, itself in 1 to 16 stretches, and appended behind the logs before
// it. The empty lines that open each log count in the one pass too.
TEST_F(PeriodSplit, SeveralWholeLogsGiveTheOnePassOverTheirLines) {
  forEveryCase([this](const std::vector<DatedLine>& lines, const PeriodPlan& plan, const LogStatistics&) {
    for (int split = 0; split < 3; ++split) {
      const std::size_t logCount = 2 + random_() % 5;
      std::vector<std::size_t> bounds{0, lines.size()};
      for (std::size_t i = 1; i < logCount; ++i) bounds.push_back(random_() % (lines.size() + 1));
      std::sort(bounds.begin(), bounds.end());
      // The logs as written: each one's lines, an empty log one empty line.
      std::vector<DatedLine> joined;
      std::vector<std::vector<DatedLine>> logs;
      for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
        std::vector<DatedLine> log(lines.begin() + static_cast<std::ptrdiff_t>(bounds[i]),
                                   lines.begin() + static_cast<std::ptrdiff_t>(bounds[i + 1]));
        if (log.empty()) log.push_back({"", std::nullopt});
        joined.insert(joined.end(), log.begin(), log.end());
        logs.push_back(std::move(log));
      }
      SCOPED_TRACE(testing::PrintToString(bounds));
      LogState once = countedStretch(joined, 0, joined.size(), plan);
      const LogStatistics expected = resolvePeriod(plan, std::move(once.period), once.statistics.lines);
      LogState run;
      for (std::size_t i = 0; i < logs.size(); ++i) {
        LogState log;
        ASSERT_TRUE(appendedStretches(logs[i], randomCuts(logs[i].size(), &random_), plan, &log));
        if (i == 0) {
          run = std::move(log);
        } else {
          ASSERT_TRUE(logStateAppendsExactly(run, log));
          appendLogState(&run, std::move(log));
        }
      }
      expectSameStatistics(expected, resolvePeriod(plan, std::move(run.period), run.statistics.lines));
    }
  });
}

// An address whose first line in the period is a transfer starts with one
// session, as in any log; the buckets of a period are resolved part by
// part and 29 Feb apart, so the one pass must follow the log's order, not
// the buckets'. Expected rows by hand from the lines.
TEST(PeriodSplitOrder, AnAddressFirstMetInATransferAsInLogOrder) {
  struct Case {
    const char* name;
    std::vector<DatedLine> lines;
    chrono::sys_days today;
    // "address sessions/sent/received/seconds"
    std::vector<std::string> nodes;
  };
  const Case cases[] = {
      // 2:5020/1 is first met on 29 Feb, in its rcvd line: 1 session, and
      // its addr line of 01 Mar another. 2:5020/2: 1 session.
      {.name = "29 Feb in a week of a leap year",
       .lines = {{"+ 28 Feb 10:00:00 [1] addr: 2:5020/2@fidonet", daysOf(2024, 2, 28)},
                 {"+ 29 Feb 10:00:00 [2] rcvd: a.pkt (100, 100.00 CPS, 2:5020/1@fidonet)", daysOf(2024, 2, 29)},
                 {"+ 01 Mar 10:00:00 [3] addr: 2:5020/1@fidonet", daysOf(2024, 3, 1)}},
       .today = daysOf(2024, 3, 2),
       .nodes = {"2:5020/1.0 2/0/100/1", "2:5020/2.0 1/0/0/0"}},
      // The addr line of 01 Jan comes first; the rcvd line of 31 Dec, two
      // seconds older, finds the address met: 1 session.
      {.name = "a line out of order at New Year",
       .lines = {{"+ 01 Jan 00:00:01 [1] addr: 2:5020/1@fidonet", daysOf(2025, 1, 1)},
                 {"+ 31 Dec 23:59:59 [1] rcvd: a.pkt (100, 100.00 CPS, 2:5020/1@fidonet)", daysOf(2024, 12, 31)}},
       .today = daysOf(2025, 1, 3),
       .nodes = {"2:5020/1.0 1/0/100/1"}},
  };
  const PeriodSetting week{.kind = PeriodKind::Week};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PeriodPlan plan = periodPlanOf(week, calendarDateOf(c.today));
    LogState once = countedStretch(c.lines, 0, c.lines.size(), plan);
    const LogStatistics whole = resolvePeriod(plan, std::move(once.period), once.statistics.lines);
    EXPECT_EQ(c.nodes, nodeListRows(whole.nodes));
    expectSameStatistics(periodByTheCalendar(c.lines, week, c.today), whole);
  }
}

}  // namespace
