// Whole runs with PERIOD, a LOGFILE pattern and the hourly table (OPTIONS
// H), both flavours, ASCII reports against expected bytes derived by hand
// (derivations beside each case and in the golden files). The runs under
// a period are frozen at 4 January 2027 by faketime; the pattern's runs
// set their logs' modification times and run without faketime, whose
// library would report every file as modified at the frozen instant.
//
// The tests named  need the scan to count under a period, read
// a pattern's logs and count the hours; they are enabled with it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/e2e_support.h"
#include "support/golden_report.h"
#include "support/gzipped.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* Today = "2027-01-04 12:00:00";

// The log of tests/golden/e2e_period_week_new_year.vql.txt.
constexpr std::string_view NewYearLog =
    "\n"
    "+ 27 Dec 10:00:00 [1] addr: 2:5020/1\n"
    "+ 27 Dec 10:00:01 [1] rcvd: a.pkt (100, 100.00 CPS, 2:5020/1)\n"
    "+ 28 Dec 23:59:58 [2] addr: 2:5020/2\n"
    "+ 28 Dec 23:59:59 [2] rcvd: b.pkt (2000, 1000.00 CPS, 2:5020/2)\n"
    "+ 01 Jan 00:00:01 [3] addr: 2:5020/2\n"
    "+ 31 Dec 23:59:59 [3] sent: c.pkt (300, 100.00 CPS, 2:5020/2)\n"
    "+ 01 Jan 00:00:02 [3] sent: d.mo0 (4000, 1000.00 CPS, 2:5020/2)\n"
    "+ 01 Jan 00:00:03 [3] hello world, no kind\n"
    "+ 03 Jan 12:00:00 [4] connection to 2:5020/9 failed: refused\n"
    "+ 04 Jan 08:00:00 [5] addr: 2:5020/3\n";

std::string config(std::string_view logFile, std::string_view options, std::string_view period) {
  std::string text =
      "LOGFILE " + std::string(logFile) + "\nOPTIONS " + std::string(options) + "\nPKTPATH out\nASCIIOUT\n";
  if (!period.empty()) text += "PERIOD " + std::string(period) + "\n";
  return text;
}

class PeriodRun : public testing::TestWithParam<Flavour> {
 protected:
  RunResult run(const std::string& configText, const char* fakeTime = Today) {
    fs::remove_all(dir_ / "out");
    fs::create_directories(dir_ / "out");
    writeFile(dir_ / "week.cfg", configText);
    RunOptions options;
    options.args = {"week.cfg"};
    options.workDir = dir_.path();
    options.separateErrors = true;
    if (fakeTime != nullptr) options.fakeTime = fakeTime;
    return runFlavour(GetParam(), options);
  }
  std::string report() const { return readFileBytes(dir_ / "out" / "week.VQL"); }
  std::string heading(std::string_view start, std::string_view end) const {
    return "Vorquel. Traffic report for the binkd mailer. v0.12 (" + std::string(flavourLabel(GetParam())) +
           ")\r\nAnalyzed period: from " + std::string(start) + " to " + std::string(end) + "\r\n";
  }
  void setModified(const std::string& name, std::time_t seconds) {
    const struct timespec times[2] = {{.tv_sec = seconds, .tv_nsec = 0}, {.tv_sec = seconds, .tv_nsec = 0}};
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, (dir_ / name).c_str(), times, AT_SYMLINK_NOFOLLOW)) << name;
  }

  TempDir dir_;
};

// The daily table of the rows given (each a whole row as it looks) and
// its totals row, in CP437 with CR LF.
std::string dailyTable(const std::vector<std::string>& rows, const std::string& totals) {
  std::string text =
      "*Daily* traffic\n"
      "┌────────┬────────┬───────────────┬───────────────┬────────────────────────┐\n"
      "│  Day   │Sessions│  rcvd, bytes  │  sent, bytes  │        Traffic         │\n"
      "├────────┼────────┼───────────────┼───────────────┼────────────────────────┤\n";
  for (const std::string& row : rows) text += row + "\n";
  text += "├────────┼────────┼───────────────┼───────────────┼────────────────────────┤\n" + totals +
          "\n└────────┴────────┴───────────────┴───────────────┴────────────────────────┘\n\n";
  std::string bytes;
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos; start = end + 1, end = text.find('\n', start)) {
    bytes += goldenLineToCp437(std::string_view(text).substr(start, end - start), "") + "\r\n";
  }
  return bytes;
}
std::string zeroRow(const char* day) {
  return "│ " + std::string(day) + " │     0  │               │               │                        │";
}
const std::string FullBar = "████████████████████████";

TEST_P(PeriodRun, PatternThatMatchesNoLogEndsWithExitCode6) {
  writeFile(dir_ / "binkd.log", NewYearLog);
  fs::create_directory(dir_ / "binkd.logs");
  const RunResult result = run(config("binkd.log?*", "S", ""), nullptr);
  EXPECT_EQ(6, result.exitCode) << result;
  EXPECT_EQ("\n  Config file: week.cfg\nAnalysing log: binkd.log?*\n\n",
            result.output.substr(result.output.find("\n  Config file:")));
  EXPECT_EQ("File binkd.log?* not found.\n\n", result.errors);
  EXPECT_FALSE(fs::exists(dir_ / "out" / "week.VQL"));
}

TEST_P(PeriodRun, WeekAcrossANewYear) {
  writeFile(dir_ / "binkd.log", NewYearLog);
  const RunResult result = run(config("binkd.log", "SD", "WEEK"));
  ASSERT_EQ(0, result.exitCode) << result;
  EXPECT_TRUE(sameReportBytes(readGoldenReport("e2e_period_week_new_year.vql.txt", "\r\n", flavourLabel(GetParam())),
                              report()));
}

// Each case: a log, the period, and the daily table derived by hand.
struct DailyCase {
  const char* name;
  std::string log;
  const char* period;
  const char* fakeTime;
  const char* start;
  const char* end;
  std::vector<std::string> rows;
  std::string totals;
};

std::vector<DailyCase> dailyCases() {
  std::vector<DailyCase> cases;
  // Over three years, a dated line every quarter or so: 03 Jan of 2025,
  // 2026 and 2027; YESTERDAY is the last alone. 4000 bytes fill the bar.
  cases.push_back({.name = "yesterday over three years",
                   .log = "+ 03 Jan 10:00:00 [1] rcvd: a.pkt (1000, 100.00 CPS, 2:5020/1)\n"
                          "+ 01 Apr 10:00:00 [1] addr: 2:5020/1\n+ 01 Jul 10:00:00 [1] addr: 2:5020/1\n"
                          "+ 01 Oct 10:00:00 [1] addr: 2:5020/1\n"
                          "+ 03 Jan 10:00:00 [2] rcvd: b.pkt (2000, 100.00 CPS, 2:5020/1)\n"
                          "+ 01 Jul 10:00:00 [2] addr: 2:5020/1\n+ 01 Oct 10:00:00 [2] addr: 2:5020/1\n"
                          "+ 03 Jan 09:00:00 [3] addr: 2:5020/1\n"
                          "+ 03 Jan 10:00:00 [3] rcvd: c.pkt (4000, 100.00 CPS, 2:5020/1)\n",
                   .period = "YESTERDAY",
                   .fakeTime = Today,
                   .start = "03 Jan 00:00:00",
                   .end = "03 Jan 23:59:59",
                   .rows = {"│ 03 Jan │     1  │          4,000│               │" + FullBar + "│"},
                   .totals = "│ Totals:│     1  │          4,000│               │                        │"});
  // 29 Feb in a leap year: 2 March 2024, PERIOD 2 is 29 Feb and 01 Mar;
  // both lines fill their half: 2000 of 2000 each.
  const std::string leapLog =
      "+ 28 Feb 10:00:00 [1] rcvd: a.pkt (1000, 100.00 CPS, 2:5020/1)\n"
      "+ 29 Feb 10:00:00 [1] rcvd: b.pkt (2000, 100.00 CPS, 2:5020/1)\n"
      "+ 01 Mar 10:00:00 [1] rcvd: c.pkt (2000, 100.00 CPS, 2:5020/1)\n";
  cases.push_back({.name = "29 Feb in a leap year",
                   .log = leapLog,
                   .period = "2",
                   .fakeTime = "2024-03-02 12:00:00",
                   .start = "29 Feb 00:00:00",
                   .end = "01 Mar 23:59:59",
                   .rows = {"│ 29 Feb │     0  │          2,000│               │" + FullBar + "│",
                            "│ 01 Mar │     0  │          2,000│               │" + FullBar + "│"},
                   .totals = "│ Totals:│     0  │          4,000│               │                        │"});
  // In a common year the two days before 2 March 2023 are 28 Feb and
  // 01 Mar; the 29 Feb line lies in no period. Bars: M = 2000; 28 Feb
  // (96*1000 + 2000) div 4000 = 24 half cells, 12 full blocks.
  cases.push_back({.name = "29 Feb in a common year",
                   .log = leapLog,
                   .period = "2",
                   .fakeTime = "2023-03-02 12:00:00",
                   .start = "28 Feb 00:00:00",
                   .end = "01 Mar 23:59:59",
                   .rows = {"│ 28 Feb │     0  │          1,000│               │████████████            │",
                            "│ 01 Mar │     0  │          2,000│               │" + FullBar + "│"},
                   .totals = "│ Totals:│     0  │          3,000│               │                        │"});
  // MONTH in January: every day of December 2026; only 15 Dec has lines.
  DailyCase month{.name = "MONTH in January",
                  .log =
                      "+ 30 Nov 10:00:00 [1] rcvd: a.pkt (100, 100.00 CPS, 2:5020/1)\n"
                      "+ 15 Dec 10:00:00 [1] addr: 2:5020/1\n"
                      "+ 15 Dec 10:00:01 [1] rcvd: b.pkt (2000, 100.00 CPS, 2:5020/1)\n"
                      "+ 03 Jan 10:00:00 [1] rcvd: c.pkt (50, 100.00 CPS, 2:5020/1)\n",
                  .period = "MONTH",
                  .fakeTime = Today,
                  .start = "01 Dec 00:00:00",
                  .end = "31 Dec 23:59:59",
                  .rows = {},
                  .totals = "│ Totals:│     1  │          2,000│               │                        │"};
  const char* const december[] = {"01 Dec", "02 Dec", "03 Dec", "04 Dec", "05 Dec", "06 Dec", "07 Dec", "08 Dec",
                                  "09 Dec", "10 Dec", "11 Dec", "12 Dec", "13 Dec", "14 Dec", "15 Dec", "16 Dec",
                                  "17 Dec", "18 Dec", "19 Dec", "20 Dec", "21 Dec", "22 Dec", "23 Dec", "24 Dec",
                                  "25 Dec", "26 Dec", "27 Dec", "28 Dec", "29 Dec", "30 Dec", "31 Dec"};
  for (const char* day : december) {
    month.rows.push_back(std::string_view(day) == "15 Dec"
                             ? "│ 15 Dec │     1  │          2,000│               │" + FullBar + "│"
                             : zeroRow(day));
  }
  cases.push_back(month);
  // TODAY on a clock set back a day: the 05 Jan line (tomorrow) stays in
  // 2027, the nearest year, and outside today.
  cases.push_back({.name = "TODAY with tomorrow's lines",
                   .log = "+ 04 Jan 10:00:00 [1] rcvd: a.pkt (1000, 100.00 CPS, 2:5020/1)\n"
                          "+ 05 Jan 10:00:00 [1] rcvd: b.pkt (2000, 100.00 CPS, 2:5020/1)\n",
                   .period = "TODAY",
                   .fakeTime = Today,
                   .start = "04 Jan 00:00:00",
                   .end = "04 Jan 23:59:59",
                   .rows = {"│ 04 Jan │     0  │          1,000│               │" + FullBar + "│"},
                   .totals = "│ Totals:│     0  │          1,000│               │                        │"});
  return cases;
}

TEST_P(PeriodRun, DailyTableOfThePeriodsDays) {
  for (const DailyCase& c : dailyCases()) {
    SCOPED_TRACE(c.name);
    writeFile(dir_ / "binkd.log", c.log);
    const RunResult result = run(config("binkd.log", "D", c.period), c.fakeTime);
    ASSERT_EQ(0, result.exitCode) << result;
    EXPECT_TRUE(sameReportBytes(heading(c.start, c.end) + dailyTable(c.rows, c.totals), report()));
  }
}

// Three rotated logs, read oldest first whatever their names: binkd.2.gz
// (gzip, modified at 1000 s), binkd.1 (empty, 2000 s), binkd (3000 s).
// As one log: 2:5020/1.0 has 2 sessions (01 Dec, 08 Dec), rcvd 1000 at
// 1000 CPS (1 s), sent 2000 at 1000 CPS (2 s): CPS 3000 / 3 = 1000. The
// period from the first stamp (01 Dec 10:00:00; the gzip log's first line
// is empty) to the last. Days: 01 Dec, 08 Dec; M = 2000: 01 Dec (96*1000
// + 2000) div 4000 = 24 half cells, 12 full blocks; 08 Dec 24 full.
TEST_P(PeriodRun, PatternOverThreeRotatedLogs) {
  fs::create_directory(dir_ / "logs");
  writeFile(dir_ / "logs" / "binkd.2.gz", gzipped("\n+ 01 Dec 10:00:00 [1] addr: 2:5020/1\n"
                                                  "+ 01 Dec 10:00:01 [1] rcvd: a.pkt (1000, 1000.00 CPS, 2:5020/1)\n"));
  writeFile(dir_ / "logs" / "binkd.1", "");
  writeFile(dir_ / "logs" / "binkd",
            "+ 08 Dec 09:00:00 [2] addr: 2:5020/1\n"
            "+ 08 Dec 09:00:02 [2] sent: b.pkt (2000, 1000.00 CPS, 2:5020/1)\n");
  setModified("logs/binkd.2.gz", 1000);
  setModified("logs/binkd.1", 2000);
  setModified("logs/binkd", 3000);
  const RunResult result = run(config("logs/binkd*", "SD", ""), nullptr);
  ASSERT_EQ(0, result.exitCode) << result;
  EXPECT_NE(std::string::npos, result.output.find("Analysing log: logs/binkd.2.gz\n Process line: 3 total lines\n"
                                                  "Analysing log: logs/binkd.1\n Process line: 1 total lines\n"
                                                  "Analysing log: logs/binkd\n Process line: 2 total lines\n"))
      << result;
  const std::string sessions = goldenLineToCp437(
      "┌───────────────────────┬────────┬───────────────────────────────┬───────┐\r\n"
      "│        Address        │Sessions│        Transfer, bytes        │Average│\r\n"
      "│                       │        ├───── rcvd ────┬──── sent ─────┤  CPS  │\r\n"
      "├───────────────────────┼────────┼───────────────┼───────────────┼───────┤\r\n"
      "│2:5020/1.0             │     2  │          1,000│          2,000│   1000│\r\n"
      "├───────────────────────┼────────┼───────────────┼───────────────┼───────┤\r\n"
      "│>               Totals:│     2  │          1,000│          2,000│   1000│\r\n"
      "└───────────────────────┴────────┴───────────────┴───────────────┴───────┘\r\n\r\n",
      "");
  EXPECT_TRUE(
      sameReportBytes(heading("01 Dec 10:00:00", "08 Dec 09:00:02") + sessions +
                          dailyTable({"│ 01 Dec │     1  │          1,000│               │████████████            │",
                                      "│ 08 Dec │     1  │               │          2,000│" + FullBar + "│"},
                                     "│ Totals:│     2  │          1,000│          2,000│                        │"),
                      report()));
  EXPECT_NE(std::string::npos, readFileBytes(dir_ / "week.cfg").find("logs/binkd*"));
}

// A directory is no log, a link to a log already matched is read once
// (under the first name by the path's bytes: binkd before binkd.link), a
// link to a log elsewhere is read under its own name, by its target's
// time (older: first).
TEST_P(PeriodRun, PatternMatchingADirectoryAndASymlink) {
  fs::create_directory(dir_ / "logs");
  fs::create_directory(dir_ / "logs" / "binkd.d");
  writeFile(dir_ / "logs" / "binkd", "+ 08 Dec 09:00:00 [2] addr: 2:5020/1\n");
  writeFile(dir_ / "old.log", "+ 01 Dec 09:00:00 [1] addr: 2:5020/1\n");
  fs::create_symlink("binkd", dir_ / "logs" / "binkd.link");
  fs::create_symlink("../old.log", dir_ / "logs" / "binkd.old");
  setModified("logs/binkd", 3000);
  setModified("old.log", 1000);
  const RunResult result = run(config("logs/binkd*", "S", ""), nullptr);
  ASSERT_EQ(0, result.exitCode) << result;
  EXPECT_NE(std::string::npos, result.output.find("Analysing log: logs/binkd.old\n Process line: 1 total lines\n"
                                                  "Analysing log: logs/binkd\n Process line: 1 total lines\n"
                                                  "  Output type: ASCII\n"))
      << result;
  const std::string expected = heading("01 Dec 09:00:00", "08 Dec 09:00:00");
  EXPECT_EQ(expected, report().substr(0, expected.size()));
}

// The hourly table between the session and the daily table (SHD). A stamp
// whose hour is no number ("xx", " 9") counts in S and D but in no hour.
// 2:5020/1.0: 2 sessions, rcvd 5000 (50 s), sent 700 (7 s) + 15000
// (150 s): CPS 20700 / 207 = 100. Hours: 00 1 session, rcvd 5000; 23 sent
// 15000; M = 15000: 00 (96*5000 + 15000) div 30000 = 16 half cells, 8
// full; 23: 24 full. Day 07 Dec: everything, a full bar.
TEST_P(PeriodRun, HourlyTableInTheMiddleOfOptions) {
  writeFile(dir_ / "binkd.log",
            "+ 07 Dec 00:10:02 [1] addr: 2:5020/1\n"
            "+ 07 Dec 00:10:04 [1] rcvd: a.pkt (5000, 100.00 CPS, 2:5020/1)\n"
            "+ 07 Dec xx:10:05 [1] sent: b.pkt (700, 100.00 CPS, 2:5020/1)\n"
            "+ 07 Dec 9:00:00 [1] addr: 2:5020/1\n"
            "+ 07 Dec 23:59:59 [2] sent: c.pkt (15000, 100.00 CPS, 2:5020/1)\n");
  const RunResult result = run(config("binkd.log", "SHD", ""), nullptr);
  ASSERT_EQ(0, result.exitCode) << result;
  std::string hourly =
      "*Hourly* traffic\r\n" + goldenLineToCp437(
                                   "┌────────┬────────┬───────────────┬───────────────┬────────────────────────┐\r\n"
                                   "│  Hour  │Sessions│  rcvd, bytes  │  sent, bytes  │        Traffic         │\r\n"
                                   "├────────┼────────┼───────────────┼───────────────┼────────────────────────┤\r\n"
                                   "│ 00:00  │     1  │          5,000│               │████████                │\r\n",
                                   "");
  const char* const quiet[] = {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11",
                               "12", "13", "14", "15", "16", "17", "18", "19", "20", "21", "22"};
  for (const char* hour : quiet) {
    hourly +=
        goldenLineToCp437(
            "│ " + std::string(hour) + ":00  │     0  │               │               │                        │", "") +
        "\r\n";
  }
  hourly += goldenLineToCp437(
      "│ 23:00  │     0  │               │         15,000│████████████████████████│\r\n"
      "├────────┼────────┼───────────────┼───────────────┼────────────────────────┤\r\n"
      "│ Totals:│     1  │          5,000│         15,000│                        │\r\n"
      "└────────┴────────┴───────────────┴───────────────┴────────────────────────┘\r\n\r\n",
      "");
  const std::string sessions = goldenLineToCp437(
      "┌───────────────────────┬────────┬───────────────────────────────┬───────┐\r\n"
      "│        Address        │Sessions│        Transfer, bytes        │Average│\r\n"
      "│                       │        ├───── rcvd ────┬──── sent ─────┤  CPS  │\r\n"
      "├───────────────────────┼────────┼───────────────┼───────────────┼───────┤\r\n"
      "│2:5020/1.0             │     2  │          5,000│         15,700│    100│\r\n"
      "├───────────────────────┼────────┼───────────────┼───────────────┼───────┤\r\n"
      "│>               Totals:│     2  │          5,000│         15,700│    100│\r\n"
      "└───────────────────────┴────────┴───────────────┴───────────────┴───────┘\r\n\r\n",
      "");
  EXPECT_TRUE(
      sameReportBytes(heading("07 Dec 00:10:02", "07 Dec 23:59:59") + sessions + hourly +
                          dailyTable({"│ 07 Dec │     2  │          5,000│         15,700│" + FullBar + "│"},
                                     "│ Totals:│     2  │          5,000│         15,700│                        │"),
                      report()));
}

INSTANTIATE_TEST_SUITE_P(Flavours, PeriodRun, testing::Values(Flavour::Dos, Flavour::Os2),
                         [](const testing::TestParamInfo<Flavour>& info) { return flavourName(info.param); });

}  // namespace
