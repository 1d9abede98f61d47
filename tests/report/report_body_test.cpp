// The report body against hand-derived golden reports: heading, session
// table, mail-transfer table, daily table, the order OPTIONS gives, and the
// cells at their edges (plain and picture byte cells, negatives, overflow,
// 64 bits).
#include "report/report_body.h"

#include "analysis/period_statistics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "analysis/call_table.h"
#include "analysis/day_traffic.h"
#include "analysis/log_statistics.h"
#include "analysis/node_list.h"
#include "config/config.h"
#include "platform/platform.h"
#include "report/report_text.h"
#include "support/new_year_log.h"
#include "support/golden_report.h"
#include "support/statistics.h"

namespace {

constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t Min = std::numeric_limits<std::int64_t>::min();

NodeStats record(std::uint16_t zone, std::uint16_t net, std::uint16_t node, std::uint16_t point, std::int64_t sessions,
                 std::int64_t bytesSent, std::int64_t bytesReceived, std::int64_t transferSeconds) {
  return nodeStats(zone, net, node, point, sessions, bytesSent, bytesReceived, transferSeconds);
}

// What a report is made of: the records in list order, the traffic totals,
// the days and the period.
struct ReportData {
  std::vector<NodeStats> records;
  TrafficTotals totals;
  std::vector<DayTraffic> days;
  HourTable hours;
  const char* periodStart = "";
  const char* periodEnd = "";
};

// The worked rows: two records and the Mail row of the mail table.
ReportData workedData() {
  ReportData data;
  data.records = {record(2, 123, 456, 0, 12, 999, 1234567, 100), record(2, 123, 789, 5, 3, 250000, 0, 0)};
  data.totals.mailSentCount = 3;
  data.totals.mailSentBytes = 12000;
  data.totals.mailReceivedCount = 5;
  data.totals.mailReceivedBytes = 34567;
  data.totals.arcmailSentCount = 2;
  data.totals.arcmailSentBytes = 1500000;
  data.totals.filesReceivedCount = 1;
  data.totals.filesReceivedBytes = 999;
  data.periodStart = "12 Mar 12:34:56";
  data.periodEnd = "19 Mar 23:59:01";
  return data;
}

ReportData emptyData() {
  ReportData data;
  data.periodStart = "16 Dec 14:39:09";
  data.periodEnd = "16 Dec 14:40:00";
  return data;
}

ReportData smallCellsData() {
  ReportData data;
  data.records = {record(2, 5020, 1, 0, 1, 1000, 999, 2)};
  data.periodStart = "01 Jan 00:00:00";
  data.periodEnd = "31 Dec 23:59:59";
  return data;
}

ReportData edgesData() {
  ReportData data;
  data.records = {record(1, 1, 1, 0, 7, 0, 0, 0), record(2, 2, 2, 0, 2, 2500, -500, 1000),
                  record(2, 2, 3, 0, 5, -100, 50, 9), record(65535, 65535, 65535, 65535, 1, 0, 3000000000, 0)};
  data.periodStart = "16 Dec 14:39:09";
  data.periodEnd = "16 Dec 18:40:00";
  return data;
}

ReportData extremesData() {
  ReportData data;
  data.records = {record(3, 3, 3, 0, 1000000, Max, Max, 1), record(3, 3, 4, 0, Max, 1, 0, 0),
                  record(3, 3, 5, 0, 9, Min, Min, 0)};
  TrafficTotals& t = data.totals;
  t.mailSentCount = 10000;
  t.mailSentBytes = 1000000000000;
  t.arcmailSentCount = Max;
  t.arcmailSentBytes = Max;
  t.arcmailReceivedCount = Max;
  t.arcmailReceivedBytes = Max;
  t.filesSentCount = 1;
  t.filesSentBytes = -5;
  t.filesReceivedCount = 9999;
  t.filesReceivedBytes = 999999999;
  data.periodStart = "16 Dec 14:39:09";
  data.periodEnd = "16 Dec 18:40:00";
  return data;
}

DayTraffic day(const char* text, std::int64_t sessions, std::int64_t bytesReceived, std::int64_t bytesSent) {
  return DayTraffic{.day = text, .sessions = sessions, .bytesReceived = bytesReceived, .bytesSent = bytesSent};
}

// The worked example of the daily table (derivation in its golden file).
ReportData dailyData() {
  ReportData data;
  data.days = {day("07 Dec", 2, 5000, 0), day("08 Dec", 0, 0, 0), day("09 Dec", 1, 0, 15000), day("10 Dec", 0, -300, 0),
               day("11 Dec", 0, 0, 500)};
  data.periodStart = "07 Dec 02:14:33";
  data.periodEnd = "      x a b c d";
  return data;
}

// A week across a month's end; 30 Nov comes back after 02 Dec and adds to
// its first row.
ReportData monthEndData() {
  ReportData data;
  data.days = {day("30 Nov", 3, 2400, 600), day("01 Dec", 0, 0, 1200000), day("02 Dec", 1, 333333, 0),
               day("04 Dec", 0, 0, 0)};
  data.periodStart = "30 Nov 23:58:00";
  data.periodEnd = "04 Dec 09:00:01";
  return data;
}

// The hourly table's rows (derivation in report_hourly.vql.txt).
ReportData hourlyData() {
  ReportData data;
  data.hours.hours[0] = {.sessions = 2, .bytesReceived = 5000, .bytesSent = 0};
  data.hours.hours[9] = {.sessions = 1, .bytesReceived = 0, .bytesSent = 15000};
  data.hours.hours[13] = {.sessions = 0, .bytesReceived = -300, .bytesSent = 0};
  data.hours.hours[23] = {.sessions = 0, .bytesReceived = 0, .bytesSent = 500};
  data.periodStart = "07 Dec 00:10:02";
  data.periodEnd = "07 Dec 23:40:00";
  return data;
}

ReportData dailyEdgesData() {
  ReportData data;
  data.days = {day("01 Jan", 999999, 999, 0), day("02 Jan", 1, -5, 1000), day("03 Jan", 0, 0, 21),
               day("04 Jan", 2, 0, 500)};
  data.periodStart = "01 Jan 00:00:01";
  data.periodEnd = "04 Jan 23:59:59";
  return data;
}

ReportData dailyExtremesData() {
  ReportData data;
  data.days = {day("31 Dec", Max, Max, Max), day("01 Jan", 0, Min, 1), day("02 Jan", 0, 0, Min)};
  data.periodStart = "31 Dec 00:00:00";
  data.periodEnd = "02 Jan 23:59:59";
  return data;
}

// The body of an ASCII report over the given data, made into memory.
class ReportBodyTest : public testing::Test {
 protected:
  // Heading and tables, as the ASCII report file holds them.
  std::string wholeReport(const ReportData& data, const char* options) {
    LogStatistics statistics;
    statistics.nodes = nodeListOf(data.records);
    statistics.totals = data.totals;
    statistics.days.rows = data.days;
    statistics.hours = data.hours;
    statistics.periodStart = data.periodStart;
    statistics.periodEnd = data.periodEnd;
    settings.options = options;
    return reportBody(settings, statistics);
  }

  ReportSettings settings = [] {
    ReportSettings s;
    s.asciiOutput = true;
    s.endOfLine = "\r\n";
    return s;
  }();
};

TEST_F(ReportBodyTest, WholeReportsMatchTheirGoldens) {
  struct Case {
    const char* golden;
    ReportData (*data)();
    const char* options;
  };
  const Case cases[] = {
      {.golden = "report_sm.vql.txt", .data = workedData, .options = "SM"},
      {.golden = "report_ms.vql.txt", .data = workedData, .options = "MS"},
      {.golden = "report_x.vql.txt", .data = workedData, .options = "X"},
      {.golden = "report_empty.vql.txt", .data = emptyData, .options = "SM"},
      {.golden = "report_small_cells.vql.txt", .data = smallCellsData, .options = "S"},
      {.golden = "report_edges.vql.txt", .data = edgesData, .options = "S"},
      {.golden = "report_extremes.vql.txt", .data = extremesData, .options = "SM"},
      {.golden = "report_daily.vql.txt", .data = dailyData, .options = "D"},
      {.golden = "report_daily_month_end.vql.txt", .data = monthEndData, .options = "D"},
      {.golden = "report_daily_empty.vql.txt", .data = emptyData, .options = "D"},
      {.golden = "report_daily_edges.vql.txt", .data = dailyEdgesData, .options = "D"},
      {.golden = "report_daily_extremes.vql.txt", .data = dailyExtremesData, .options = "D"},
      {.golden = "report_hourly.vql.txt", .data = hourlyData, .options = "H"},
      {.golden = "report_hourly_empty.vql.txt", .data = emptyData, .options = "H"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    EXPECT_TRUE(sameReportBytes(readGoldenReport(c.golden, "\r\n", PlatformLabel), wholeReport(c.data(), c.options)));
  }
}

// Letters other than S and M write nothing, wherever they stand; each table
// comes where its letter does.
TEST_F(ReportBodyTest, OptionsChooseTablesInTheirOrder) {
  const std::string sm = readGoldenReport("report_sm.vql.txt", "\r\n", PlatformLabel);
  const std::string ms = readGoldenReport("report_ms.vql.txt", "\r\n", PlatformLabel);
  const std::string headingOnly = readGoldenReport("report_x.vql.txt", "\r\n", PlatformLabel);
  struct Case {
    const char* options;
    const std::string* expected;
  };
  const Case cases[] = {
      {.options = "XSQM", .expected = &sm},
      {.options = "M1S", .expected = &ms},
      {.options = "", .expected = &headingOnly},
      {.options = "s", .expected = &headingOnly},  // the reader upper-cases; the body does not
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    EXPECT_TRUE(sameReportBytes(*c.expected, wholeReport(workedData(), c.options)));
  }
}

// The packet's line end is CR alone: every line, the empty ones included,
// ends with the line end and nothing else.
TEST_F(ReportBodyTest, EveryLineEndsWithEndOfLine) {
  settings.endOfLine = "\r";
  EXPECT_TRUE(
      sameReportBytes(readGoldenReport("report_sm.vql.txt", "\r", PlatformLabel), wholeReport(workedData(), "SM")));
  EXPECT_TRUE(sameReportBytes(readGoldenReport("report_daily_month_end.vql.txt", "\r", PlatformLabel),
                              wholeReport(monthEndData(), "D")));
}

// Each table is the same bytes whichever others stand beside it and in
// whatever order: the session, mail and call tables with and without D,
// and D with and without them.
TEST_F(ReportBodyTest, DailyTableLeavesTheOtherTablesAlone) {
  ReportData data = workedData();
  data.days = dailyData().days;
  const auto report = [&](const char* options) {
    LogStatistics statistics;
    statistics.nodes = nodeListOf(data.records);
    statistics.totals = data.totals;
    statistics.days.rows = data.days;
    statistics.hours = data.hours;
    countCall(&statistics.calls, FidoAddress{.zone = 2, .net = 123, .node = 456, .point = 0}, CallOutcome::IncomingOk);
    countCall(&statistics.calls, FidoAddress{.zone = 1, .net = 2, .node = 3, .point = 0}, CallOutcome::OutgoingFailed);
    statistics.periodStart = data.periodStart;
    statistics.periodEnd = data.periodEnd;
    settings.options = options;
    return reportBody(settings, statistics);
  };
  const std::string heading = report("");
  const auto tableAlone = [&](char letter) { return report(std::string(1, letter).c_str()).substr(heading.size()); };
  // The daily table as its golden has it, behind the golden's heading.
  const std::string golden = readGoldenReport("report_daily.vql.txt", "\r\n", PlatformLabel);
  const std::size_t goldenHeading = golden.find("\r\n", golden.find("\r\n") + 2) + 2;
  EXPECT_TRUE(sameReportBytes(golden.substr(goldenHeading), tableAlone('D')));
  EXPECT_TRUE(sameReportBytes(report("SMC") + tableAlone('D'), report("SMCD")));
  for (const char* options : {"SMCD", "DSMC", "SDMC", "MDCS", "CD", "DC"}) {
    SCOPED_TRACE(options);
    std::string expected = heading;
    for (const char* letter = options; *letter != '\0'; ++letter) expected += tableAlone(*letter);
    EXPECT_TRUE(sameReportBytes(expected, report(options)));
  }
}

TEST_F(ReportBodyTest, RowOnlyForPositiveByteSum) {
  struct Case {
    const char* name;
    NodeStats r;
    bool hasRow;
  };
  const Case cases[] = {
      {.name = "no bytes", .r = record(2, 1, 1, 0, 5, 0, 0, 0), .hasRow = false},
      {.name = "sum negative", .r = record(2, 1, 1, 0, 5, -10, 9, 0), .hasRow = false},
      {.name = "sum zero", .r = record(2, 1, 1, 0, 5, -10, 10, 0), .hasRow = false},
      {.name = "both MIN", .r = record(2, 1, 1, 0, 5, Min, Min, 0), .hasRow = false},
      {.name = "MIN and MAX", .r = record(2, 1, 1, 0, 5, Min, Max, 0), .hasRow = false},
      {.name = "one byte", .r = record(2, 1, 1, 0, 0, 1, 0, 0), .hasRow = true},
      {.name = "both MAX", .r = record(2, 1, 1, 0, 5, Max, Max, 0), .hasRow = true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReportText text = reportTextFor(settings);
    writeSessionRow(&text, c.r);
    EXPECT_EQ(c.hasRow ? 74u + 2u : 0u, text.bytes.size()) << showReportBytes(text.bytes);
  }
}

// The statistics of a week across a New Year as a period resolves them
// (analysis/period_statistics.h), written: the golden the end-to-end run
// is held to, derived there by hand.
TEST_F(ReportBodyTest, ReportOfAResolvedPeriod) {
  // The fixture's lines and the empty line a binkd log may end with.
  std::vector<std::string> log = newYearWeekLog();
  log.emplace_back();
  const PeriodPlan plan = periodPlanOf({.kind = PeriodKind::Week}, {.year = 2027, .month = 1, .day = 4});
  PeriodRecord record = emptyPeriodRecord(true, false, 0);
  for (const std::string& text : log) {
    const LogLine line = logLineOf(text);
    countPeriodLine(plan, readLogLine(line), line.head, &record);
  }
  settings.options = "SD";
  EXPECT_TRUE(sameReportBytes(readGoldenReport("e2e_period_week_new_year.vql.txt", "\r\n", PlatformLabel),
                              reportBody(settings, resolvePeriod(plan, std::move(record), 12))));
}

}  // namespace
