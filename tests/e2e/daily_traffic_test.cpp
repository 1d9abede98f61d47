// Whole runs with the daily table (OPTIONS letter D), both flavours: the
// ASCII report and the packet against hand-derived goldens (the worked
// example, and a week across a month's end with a day that comes back),
// the packet's MSGID made over the table too, and the session, mail and
// call tables byte for byte the same with and without D.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "e2e/crashmail_support.h"
#include "e2e/e2e_support.h"
#include "support/golden_report.h"
#include "text/crc32.h"

namespace {

// The logs of tests/golden/report_daily.vql.txt and
// report_daily_month_end.vql.txt (derivations there).
constexpr std::string_view WorkedLog =
    "+ 07 Dec 02:14:33 [1] addr: 2:5020/1\n"
    "+ 07 Dec 02:14:35 [1] rcvd: a.pkt (5000, 100.00 CPS, 2:5020/1)\n"
    "+ 08 Dec 10:00:00 [2] connection to 2:5020/9 failed: refused\n"
    "+ 09 Dec 02:14:33 [3] addr: 2:5020/2\n"
    "+ 09 Dec 02:14:35 [3] sent: b.pkt (15000, 100.00 CPS, 2:5020/2)\n"
    "- 07 Dec 23:00:00 [4] addr: 2:5020/1\n"
    "+ 10 Dec 01:00:00 [5] rcvd: c.pkt (-300, 10.00 CPS, 2:5020/3)\n"
    "  10 Dec 01:00:01 [5] hello world, no kind\n"
    "+ 11 Dec 03:00:00 [6] sent: d.pkt (500, 50.00 CPS, 2:5020/2)\n"
    "        x a b c d addr: 2:5020/4\n";

constexpr std::string_view MonthEndLog =
    "\n"
    "+ 30 Nov 23:58:00 [200] call to 2:5020/10@fidonet\n"
    "+ 30 Nov 23:58:01 [200] addr: 2:5020/10@fidonet\n"
    "+ 30 Nov 23:58:01 [200] addr: 2:5020/11@fidonet\n"
    "+ 30 Nov 23:59:30 [200] rcvd: 0000aaaa.pkt (2400, 2400.00 CPS, 2:5020/10@fidonet)\n"
    "+ 01 Dec 00:00:10 [200] sent: 1234abcd.mo0 (1200000, 40000.00 CPS, 2:5020/10@fidonet)\n"
    "+ 01 Dec 00:00:11 [200] done (to 2:5020/10@fidonet, OK, S/R: 1/1 (1200000/2400 bytes))\n"
    "? 01 Dec 06:00:00 [201] connection to 2:5020/20@fidonet failed: Connection refused\n"
    "+ 02 Dec 08:00:00 [202] addr: 2:5020/20@fidonet\n"
    "+ 02 Dec 08:00:05 [202] rcvd: news.zip (333333, 1000.00 CPS, 2:5020/20@fidonet)\n"
    "- 02 Dec 08:00:06 [202] done (from 2:5020/20@fidonet, failed, S/R: 0/1 (0/333333 bytes))\n"
    "+ 30 Nov 22:00:00 [150] addr: 2:5020/30@fidonet\n"
    "+ 30 Nov 22:00:01 [150] sent: 0000bbbb.pkt (600, 600.00 CPS, 2:5020/30@fidonet)\n"
    "+ 03 Dec 12:00:00 [203] BEGIN, binkd/1.1a-112/Linux -p binkd.cfg\n"
    "+ 04 Dec 09:00:00 [204] addr: unknown@fidonet\n"
    "+ 04 Dec 09:00:01 [204] done (to 2:5020/40@fidonet, failed, S/R: 0/0 (0/0 bytes))\n";

struct DailyCase {
  const char* name;
  std::string_view log;
  const char* golden;
};

const DailyCase DailyCases[] = {
    {.name = "WorkedExample", .log = WorkedLog, .golden = "report_daily.vql.txt"},
    {.name = "AcrossAMonthsEnd", .log = MonthEndLog, .golden = "report_daily_month_end.vql.txt"},
};

void PrintTo(const DailyCase& c, std::ostream* out) { *out << c.name; }

// The configurations: the ASCII report into out/, or an echomail packet
// into out/.
std::string asciiConfig(std::string_view options) {
  return "LOGFILE binkd.log\nOPTIONS " + std::string(options) + "\nPKTPATH out\nASCIIOUT\n";
}
std::string packetConfig(std::string_view options) {
  return "LOGFILE binkd.log\nOPTIONS " + std::string(options) +
         "\nPKTPATH out\nADDRESS 2:5020/1\nAREANAME STAT.LOCAL\n";
}

// Writes the log and week.cfg into a fresh directory and runs the flavour
// there (on the fixed clock when asked).
RunResult runOn(Flavour flavour, const TempDir& dir, std::string_view log, const std::string& config,
                bool fixedClock = false) {
  std::filesystem::remove_all(dir / "out");
  std::filesystem::create_directories(dir / "out");
  writeFile(dir / "binkd.log", log);
  writeFile(dir / "week.cfg", config);
  RunOptions options;
  options.args = {"week.cfg"};
  options.workDir = dir.path();
  if (fixedClock) options.fakeTime = FixedClock;
  return runFlavour(flavour, options);
}

class DailyTrafficRun : public testing::TestWithParam<std::tuple<Flavour, DailyCase>> {
 protected:
  Flavour flavour() const { return std::get<0>(GetParam()); }
  const DailyCase& daily() const { return std::get<1>(GetParam()); }
  std::string golden(std::string_view endOfLine) const {
    return readGoldenReport(daily().golden, endOfLine, flavourLabel(flavour()));
  }

  TempDir dir_;
};

TEST_P(DailyTrafficRun, AsciiReportMatchesItsGolden) {
  const RunResult result = runOn(flavour(), dir_, daily().log, asciiConfig("d"));
  ASSERT_EQ(0, result.exitCode) << result;
  EXPECT_TRUE(sameReportBytes(golden("\r\n"), readFileBytes(dir_ / "out" / "week.VQL")));
}

TEST_P(DailyTrafficRun, PacketHoldsTheReportAndItsMsgidCoversIt) {
  const RunResult result = runOn(flavour(), dir_, daily().log, packetConfig("d"), true);
  ASSERT_EQ(0, result.exitCode) << result;
  const std::vector<std::string> names = listDirectory(dir_ / "out");
  ASSERT_EQ(1u, names.size());
  ASSERT_TRUE(isPacketName(names[0], ".PKT")) << names[0];
  const std::string packet = readFileBytes(dir_ / "out" / names[0]);
  EXPECT_EQ("", packetProblem(packet));
  const std::string body = golden("\r");
  EXPECT_NE(std::string::npos, packet.find("\x01"
                                           "CHRS: CP437 2\r" +
                                           body + "---\r"))
      << "the message text does not hold the report right behind the kludge lines";
  EXPECT_EQ(hexName(FixedSeconds ^ crc32(packetSerialBytes(packet)), ""), msgidSerial(packet));
}

// The report without its daily table: from "*Daily* traffic" to the empty
// line behind the table, line ends included.
std::string withoutDailyTable(const std::string& report, std::string_view endOfLine) {
  const std::string title = std::string(endOfLine) + "*Daily* traffic" + std::string(endOfLine);
  const std::size_t start = report.find(title);
  if (start == std::string::npos) return report;
  const std::string emptyLine = std::string(endOfLine) + std::string(endOfLine);
  const std::size_t end = report.find(emptyLine, start + title.size());
  if (end == std::string::npos) return report;
  return report.substr(0, start + endOfLine.size()) + report.substr(end + emptyLine.size());
}

// The session, mail and call tables are byte for byte the same with and
// without D, wherever D stands; the daily table is in each report once.
TEST_P(DailyTrafficRun, OtherTablesByteIdenticalWithAndWithoutD) {
  struct Mode {
    const char* name;
    std::string (*config)(std::string_view);
    std::string_view endOfLine;
  };
  const Mode modes[] = {{.name = "ascii", .config = asciiConfig, .endOfLine = "\r\n"},
                        {.name = "packet", .config = packetConfig, .endOfLine = "\r"}};
  for (const Mode& mode : modes) {
    SCOPED_TRACE(mode.name);
    // The report as written: the ASCII file, or the report in the packet's
    // message text.
    const auto report = [&](const char* options) {
      const RunResult result = runOn(flavour(), dir_, daily().log, mode.config(options));
      EXPECT_EQ(0, result.exitCode) << result;
      const std::vector<std::string> names = listDirectory(dir_ / "out");
      if (names.size() != 1) return std::string("no single output file");
      const std::string bytes = readFileBytes(dir_ / "out" / names[0]);
      return mode.endOfLine == "\r" ? packetReportBody(bytes) : bytes;
    };
    const std::string without = report("smc");
    ASSERT_EQ(std::string::npos, without.find("*Daily* traffic"));
    for (const char* options : {"smcd", "dsmc", "sdmc", "scmd"}) {
      SCOPED_TRACE(options);
      const std::string with = report(options);
      std::string reordered = withoutDailyTable(with, mode.endOfLine);
      EXPECT_NE(with, reordered) << "no daily table found";
      EXPECT_EQ(std::string::npos, reordered.find("*Daily* traffic"));
      if (std::string_view(options) == "scmd") {
        EXPECT_TRUE(sameReportBytes(withoutDailyTable(report("scm"), mode.endOfLine), reordered));
      } else {
        EXPECT_TRUE(sameReportBytes(without, reordered));
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Flavours, DailyTrafficRun,
                         testing::Combine(testing::Values(Flavour::Dos, Flavour::Os2), testing::ValuesIn(DailyCases)),
                         [](const testing::TestParamInfo<std::tuple<Flavour, DailyCase>>& info) {
                           return flavourName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
