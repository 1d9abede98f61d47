// Whole logs through scanLog on every engine this machine runs, read in one
// stretch and in several: fixtures with known statistics, the period, the
// progress told, the missing log, and garbage that must never crash, each
// engine held to the plain scan of the tests (support/plain_scan.h).
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "scan/log_scanner.h"
#include "support/scan_log.h"
#include "analysis/node_list.h"
#include "platform/platform.h"
#include "support/model_lines.h"
#include "support/plain_scan.h"
#include "support/scan_engines.h"
#include "support/statistics.h"
#include "support/temp_dir.h"
#include "text/text.h"

namespace {

class ScanLogTest : public ::testing::Test {
 protected:
  std::string writeLog(const std::string& bytes) {
    const std::string path = (dir / "binkd.log").string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  void scan(const std::string& path, ScanEngine engine = fastestScanEngine(), unsigned stretches = 0) {
    statistics = scanLogFile(path, engine, stretches);
  }
  // What the plain scan of the tests gives for the bytes is what scanLog
  // gave.
  void expectPlainScanOf(const std::string& bytes) { expectSameStatistics(plainScan(bytes), statistics); }
  std::vector<std::string> listRows() const { return nodeListRows(statistics.nodes); }
  std::vector<std::int64_t> totals() const { return trafficTotalsInOrder(statistics.totals); }

  TempDir dir{"voql-scan"};
  LogStatistics statistics;
};

// Hand-made log: binkd's empty first line, LF, CR LF and CR line ends, two
// processes, a point address, nets that sort as text, an address that does
// not parse, and a last line without a stamp or line end.
TEST_F(ScanLogTest, MixedFixtureGivesItsKnownStatistics) {
  const std::vector<std::string> rows = {
      "1:2/3.4 1/0/1850/2",
      "2:5020/200.0 1/8000/1346/5",
      "2:5020/201.0 1/0/0/0",
      "2:9/1.0 1/0/100/0",
  };
  const std::vector<std::int64_t> expected = {1, 10, 1, 1346, 1, 5000, 1, 100, 1, 3000, 1, 1850};
  for (const ScanEngine engine : scanEnginesToTest()) {
    SCOPED_TRACE(scanEngineName(engine));
    scan(VOQL_FIXTURE_DIR "/binkd-mixed.log", engine);
    EXPECT_EQ(rows, listRows());
    EXPECT_EQ(expected, totals());
    // The empty first line and the stampless last lines do not make the period.
    EXPECT_EQ("16 Dec 15:55:10", statistics.periodStart);
    EXPECT_EQ("16 Dec 15:55:18", statistics.periodEnd);
  }
}

// A log binkd 1.1a wrote (tests/e2e/binkd_test.cpp makes such logs): node
// 2:5020/200 answered 2:5020/100, called it back, then refused 2:5020/300's
// password. Three binkd starts, so three empty lines. Every transfer took
// under a second, so each rate equals its size: one second per file.
TEST_F(ScanLogTest, RealBinkdLogGivesWhatWasSent) {
  const std::vector<std::string> rows = {
      "2:5020/100.0 2/13379/19425/12",
      "2:5020/300.0 1/0/0/0",
  };
  // Sent: .out 1346 and .cut 999; .we3 2500 and .su0 7000; .tic 300 and
  // .txt 1234. Received: two .pkt 870 and 555; .mo0 5000 and .tu1 6000;
  // .txt 3000 and .zip 4000.
  const std::vector<std::int64_t> expected = {2, 2345, 2, 1425, 2, 9500, 2, 11000, 2, 1534, 2, 7000};
  for (const ScanEngine engine : scanEnginesToTest()) {
    SCOPED_TRACE(scanEngineName(engine));
    scan(VOQL_FIXTURE_DIR "/binkd-real.log", engine);
    EXPECT_EQ(rows, listRows());
    EXPECT_EQ(expected, totals());
    EXPECT_EQ("16 Dec 16:19:27", statistics.periodStart);
    EXPECT_EQ("16 Dec 16:19:28", statistics.periodEnd);
  }
}

// Without the days (a report that shows none) the scan leaves the day
// table empty and counts everything else as it does with them.
TEST_F(ScanLogTest, DaysLeftOutChangeNothingElse) {
  for (const char* const fixture : {VOQL_FIXTURE_DIR "/binkd-mixed.log", VOQL_FIXTURE_DIR "/binkd-real.log"}) {
    SCOPED_TRACE(fixture);
    const LogStatistics withDays = scanLogFile(fixture);
    const LogStatistics withoutDays = scanLogFile(fixture, ScanChoice{.extent = ScanExtent{.days = false}});
    EXPECT_FALSE(withDays.days.rows.empty());
    EXPECT_TRUE(withoutDays.days.rows.empty());
    EXPECT_EQ(nodeListRows(withDays.nodes), nodeListRows(withoutDays.nodes));
    EXPECT_EQ(callTableRows(withDays.calls), callTableRows(withoutDays.calls));
    EXPECT_EQ(trafficTotalsInOrder(withDays.totals), trafficTotalsInOrder(withoutDays.totals));
    EXPECT_EQ(withDays.periodStart, withoutDays.periodStart);
    EXPECT_EQ(withDays.periodEnd, withoutDays.periodEnd);
    EXPECT_EQ(withDays.lines, withoutDays.lines);
  }
}

TEST_F(ScanLogTest, PeriodFromTheFirstAndLastStampedLines) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* start;
    const char* end;
  };
  const Case cases[] = {
      {"one line", "+ 12 Mar 12:34:56 [1234] rcvd: a.pkt (5, 5.00 CPS, 2:1/1)", "12 Mar 12:34:56", "12 Mar 12:34:56"},
      {"empty file", "", "", ""},
      {"only empty lines", "\n\n\n", "", ""},
      {"only blanks behind the mark", "+              \n", "", ""},
      {"short lines give short stamps", "ab\nabcdef\nabc", "cdef", "c"},
      {"stamp is 15 characters", "+ 16 Dec 15:55:10 [1] x\n- 17 Dec 01:02:03 [1] y\n\n", "16 Dec 15:55:10",
       "17 Dec 01:02:03"},
      {"a control character is blank", std::string("\n+\t\x01\n  x\n", 9), "x", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scan(writeLog(c.bytes));
    EXPECT_EQ(c.start, statistics.periodStart);
    EXPECT_EQ(c.end, statistics.periodEnd);
  }
}

TEST_F(ScanLogTest, LastLineWithoutLineEndIsCounted) {
  scan(writeLog("\n+ 1 Jan 00:00:00 [1] sent: x.zip (10, 10.00 CPS, 2:1/1@fidonet)"));
  EXPECT_EQ((std::vector<std::string>{"2:1/1.0 1/10/0/1"}), listRows());
  EXPECT_EQ(1, statistics.totals.filesSentCount);
}

// Bytes no log should hold: nothing crashes, what can be counted is, and
// the scan gives what the plain one does.
TEST_F(ScanLogTest, GarbageNeverCrashes) {
  std::mt19937 random(5);
  std::string binary(300000, '\0');
  for (char& c : binary) c = static_cast<char>(random() & 0xFF);
  const std::string transfer = "+ 1 Jan 00:00:00 [1] rcvd: a.pkt (5, 5.00 CPS, 2:1/1)";
  struct Case {
    const char* name;
    std::string bytes;
    std::int64_t mailReceived;  // -1: not checked
  };
  const Case cases[] = {
      {"random bytes", binary, -1},
      {"nul bytes around a transfer",
       std::string(10, '\0') + "\n" + std::string("\0\0", 2) + transfer + std::string("\0\n\0", 3), 1},
      {"a 1 MB line with a marker inside its first 255 bytes", transfer + std::string(1 << 20, 'x') + "\n", 1},
      {"a 1 MB line with a marker behind its first 255 bytes", std::string(1 << 20, 'x') + transfer + "\n" + transfer,
       1},
      {"no line end at all", transfer, 1},
      {"cr only", transfer + "\r" + transfer + "\r" + transfer, 3},
      {"mixed line ends", transfer + "\r\n" + transfer + "\n" + transfer + "\r" + transfer + "\n\r", 4},
      {"ctrl-z in the middle", transfer + "\n" + transfer + "\x1a\n" + transfer + "\n", 2},
      {"ctrl-z first", "\x1a" + transfer, 0},
      {"only line ends", std::string(100000, '\n'), 0},
      {"marker without words", "rcvd:sent:addr:\nrcvd:\n(\n)\n", 0},
      {"huge numbers",
       "+ 1 Jan 00:00:00 [1] rcvd: a.pkt (99999999999999999999999, "
       "1e999999999999 CPS, 99999:99999/99999.99999@x)",
       1},
  };
  for (const Case& c : cases) {
    const std::string path = writeLog(c.bytes);
    for (const ScanEngine engine : scanEnginesToTest()) {
      SCOPED_TRACE(testing::Message() << c.name << ", " << scanEngineName(engine));
      scan(path, engine);
      if (c.mailReceived >= 0) {
        EXPECT_EQ(c.mailReceived, statistics.totals.mailReceivedCount);
      }
      expectPlainScanOf(c.bytes);
    }
  }
}

// A log of the lines that count and of those that must not, at random, with
// every kind of line end: read at sizes that put the buffer's edge inside
// every part of a line, the statistics and the period are the plain
// scan's at every size.
TEST_F(ScanLogTest, EveryReadSizeGivesWhatEachLineGives) {
  std::mt19937 random(23);
  const auto number = [&random](unsigned below) { return std::to_string(random() % below); };
  const auto digits = [&random](unsigned count) {
    std::string text;
    for (unsigned i = 0; i < count; ++i) text += static_cast<char>('0' + random() % 10);
    return text;
  };
  const std::string stamp = " 01 Dec 00:00:00 [1002] ";
  const std::vector<std::function<std::string()>> lineMakers = {
      [&] { return "+" + stamp + "addr: 2:" + number(4) + "/" + number(3) + "@fidonet"; },
      [&] {
        return "+" + stamp + "rcvd: c0171e84.we" + number(10) + " (" + number(100000) + ", " + number(999) + "." +
               number(100) + " CPS, 2:" + number(4) + "/" + number(3) + "." + number(2) + "@fidonet)";
      },
      [&] {
        return "+" + stamp + "sent: /var/spool/out/with blank " + std::string(random() % 300, 'p') + "/" +
               number(9999) + ".pkt (" + number(5000) + ", 12.00 CPS, 2:" + number(4) + "/1@fidonet)";
      },
      [&] {
        return "+" + stamp + "done (from 2:" + number(4) + "/" + number(3) + "@fidonet, OK, S/R: 1/1 (5/5 bytes))";
      },
      [&] { return "+" + stamp + "done (to 2:" + number(4) + "/2@fidonet, failed, S/R: 0/0 (0/0 bytes))"; },
      [&] { return "?" + stamp + "connection to 3:" + number(4) + "/1@fidonet failed: Connection refused"; },
      [&] { return "-" + stamp + "SYS rcvd: forged.pkt (9, 9.00 CPS, 2:9/9@fidonet)"; },
      [&] { return "-" + stamp + "OPT EXTCMD CRYPT GZ"; },
      [&] { return std::string(random() % 600, random() % 2 == 0 ? ' ' : 'x') + " addr: 2:7/7"; },
      [&] { return std::string(); },
      [&] { return "+" + std::string(random() % 40, ' ') + "rcvd: x (1, 1 CPS, 2:8/8)"; },
      // Sizes and rates of every length the quick digit reading takes, and
      // beyond.
      [&] {
        return "+" + stamp + "sent: long.tic (" + digits(1 + random() % 19) + ", " + digits(1 + random() % 9) + "." +
               digits(random() % 8) + " CPS, 2:" + number(4) + "/4@fidonet)";
      },
  };
  const char* const lineEnds[] = {"\n", "\r\n", "\r"};
  std::string bytes;
  while (bytes.size() < 40000) {
    bytes += lineMakers[random() % lineMakers.size()]();
    bytes += lineEnds[random() % 3];
  }
  struct Log {
    const char* name;
    std::string bytes;
  };
  const Log logs[] = {
      {"the last line without a line end", bytes + lineMakers[1]()},
      {"a Ctrl-Z in the middle", bytes.substr(0, 20011) + "\x1a" + bytes.substr(20011)},
      {"lines without a stamp at the end", bytes + std::string(3000, '\n') + "  \r\n x\n"},
      {"only line ends", std::string(5000, '\n')},
      {"nothing", ""},
  };
  for (const Log& log : logs) {
    SCOPED_TRACE(log.name);
    const std::string path = writeLog(log.bytes);
    const LogStatistics expected = plainScan(log.bytes);
    const std::vector<std::string> lines = modelWholeLines(log.bytes);
    const ModelPeriod period = modelPeriod(lines);
    if (log.bytes.size() > 10000) {
      ASSERT_GT(nodeCount(expected.nodes), 10u);
    }

    for (const ScanEngine engine : scanEnginesToTest()) {
      for (const std::size_t readSize :
           {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, std::size_t{63}, std::size_t{64},
            std::size_t{65}, std::size_t{255}, std::size_t{256}, std::size_t{257}, std::size_t{4097},
            std::size_t{32760}, LogReadSize}) {
        for (const unsigned stretches : {1u, 3u}) {
          SCOPED_TRACE(testing::Message()
                       << scanEngineName(engine) << ", read size " << readSize << ", " << stretches << " stretches");
          const LogStatistics read = scanLogFile(
              path, ScanChoice{.engine = engine, .readSize = readSize, .stretches = stretches, .extent = {}});
          EXPECT_EQ(nodeListRows(expected.nodes), nodeListRows(read.nodes));
          EXPECT_EQ(expected.totals, read.totals);
          EXPECT_EQ(expected.days.rows, read.days.rows);
          EXPECT_EQ(callTableRows(expected.calls), callTableRows(read.calls));
          EXPECT_EQ(period.start, read.periodStart);
          EXPECT_EQ(period.end, read.periodEnd);
          EXPECT_EQ(static_cast<std::int64_t>(lines.empty() ? 1 : lines.size()), read.lines);
          if (HasFailure()) return;
        }
      }
    }
  }
}

// Thousands of addresses: the scanner gathers each address's counts for a
// while and merges them in one go, while the tables outgrow the
// processor's caches. That gives what analysing each line at once gives:
// sizes near the counters' limit (whose sums would overflow) and negative
// sizes (from a damaged line, read by its words) included, where the
// grouping would change what saturation gives.
TEST_F(ScanLogTest, ManyAddressesGiveWhatEachLineGives) {
  std::mt19937 random(41);
  std::string bytes;
  for (int i = 0; i < 60000; ++i) {
    const std::string address = "2:" + std::to_string(random() % 9000) + "/" + std::to_string(random() % 3);
    const std::string stamp = "+ 01 Dec 00:00:00 [1] ";
    // A transfer of a size near the limit one time in hugeOneIn.
    const auto transfer = [&](const std::string& marker, const std::string& sign, unsigned hugeOneIn) {
      const std::string size = random() % hugeOneIn == 0 ? "9223372036854775000" : std::to_string(random() % 9000);
      return stamp + marker + " a.pkt (" + sign + size + ", 100.00 CPS, " + address + "@fidonet)\n";
    };
    switch (random() % 5) {
      case 0:
        bytes += stamp + "addr: " + address + "@fidonet\n";
        break;
      case 1:
        bytes += transfer("rcvd:", "", 50);
        break;
      case 2:
        bytes += stamp + "done (from " + address + "@fidonet, OK, S/R: 1/1 (5/5 bytes))\n";
        break;
      case 3:
        bytes += transfer("sent:", "-", 2);
        break;
      default:
        bytes += stamp + "connection to " + address + "@fidonet failed: refused\n";
        break;
    }
  }
  ASSERT_GT(nodeCount(plainScan(bytes).nodes), 6000u);
  const std::string path = writeLog(bytes);
  for (const ScanEngine engine : scanEnginesToTest()) {
    SCOPED_TRACE(scanEngineName(engine));
    scan(path, engine);
    expectPlainScanOf(bytes);
  }
}

// The lines of one session name one address one after the other, so the
// scanner sums them before it merges: runs of sizes whose order matters
// where a counter saturates, each checked against analysing every line at
// once. A negative size comes from a damaged line, read by its words.
TEST_F(ScanLogTest, SummedRunsGiveWhatEachLineGives) {
  const std::string Huge = "9223372036854775000";
  const std::vector<std::vector<std::string>> runs = {
      {Huge, "1000", "-5000", "3000"},    {"-5000", Huge, "1000", "1000"}, {Huge, Huge, "-" + Huge, "7"},
      {"5", "-" + Huge, "-" + Huge, "9"}, {"0", "0", Huge, "808"},         {Huge, Huge, "10", "-5"},
  };
  for (std::size_t r = 0; r < runs.size(); ++r) {
    std::string bytes;
    const std::string stamp = "+ 01 Dec 00:00:00 [1] ";
    for (int repeat = 0; repeat < 2; ++repeat) {
      bytes += stamp + "addr: 2:5020/" + std::to_string(r) + "@fidonet\n";
      for (const std::string& size : runs[r]) {
        bytes += stamp + "rcvd: a.pkt (" + size + ", 100.00 CPS, 2:5020/" + std::to_string(r) + "@fidonet)\n";
        bytes += stamp + "sent: a.pkt (" + size + ", 100.00 CPS, 2:5020/" + std::to_string(r) + "@fidonet)\n";
      }
      bytes += stamp + "done (from 2:5020/" + std::to_string(r) + "@fidonet, OK, S/R: 1/1 (5/5 bytes))\n";
    }
    const std::string path = writeLog(bytes);
    for (const ScanEngine engine : scanEnginesToTest()) {
      SCOPED_TRACE(testing::Message() << scanEngineName(engine) << "\n" << bytes);
      scan(path, engine);
      expectPlainScanOf(bytes);
    }
  }
}

}  // namespace
