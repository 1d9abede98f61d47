// Whole runs over a log with what real binkd logs hold and the word
// positions cannot read (file names with blanks and parentheses, a sent
// line past 255 characters), and with session ends and failed connections
// for the call table: ASCII report and packet, both flavours.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/e2e_support.h"
#include "support/golden_report.h"

namespace {

// The log of tests/golden/e2e_real_logs.vql.txt (derivation there).
std::string realLog() {
  // The sent line of session 101 is 300 characters long: 54 up to the directory of 191 d's, 13 for
  // the file name and 42 for the rest. Character 255 is the dot of ".mo1", so the size, the CPS
  // and the address all lie past it. Keep that when changing the path.
  return "\n"
         "+ 16 Dec 10:00:00 [100] addr: 2:5020/100@fidonet\n"
         "+ 16 Dec 10:00:01 [100] rcvd: report (final).pkt (2000, 1000.00 CPS, 2:5020/100@fidonet)\n"
         "+ 16 Dec 10:00:02 [100] sent: /var/spool/ftn/my files/weekly news.zip (5000, 2000.00 CPS, "
         "2:5020/100@fidonet)\n"
         "+ 16 Dec 10:00:03 [100] done (from 2:5020/100@fidonet, OK, S/R: 1/1 (5000/2000 bytes))\n"
         "+ 16 Dec 10:05:00 [101] call to 2:5020/200@fidonet\n"
         "+ 16 Dec 10:05:01 [101] addr: 2:5020/200@fidonet\n"
         "+ 16 Dec 10:05:02 [101] sent: /var/spool/ftn/outbound/" +
         std::string(191, 'd') +
         "/0000abcd.mo1 (30000, 10000.00 CPS, 2:5020/200@fidonet)\n"
         "+ 16 Dec 10:05:03 [101] done (to 2:5020/200@fidonet, OK, S/R: 1/0 (30000/0 bytes))\n"
         "+ 16 Dec 10:10:00 [102] addr: 2:5020/300@fidonet\n"
         "+ 16 Dec 10:10:01 [102] done (from 2:5020/300@fidonet, failed, S/R: 0/0 (0/0 bytes))\n"
         "- 16 Dec 10:15:00 [103] call to 2:5020/200@fidonet\n"
         "? 16 Dec 10:15:01 [103] connection to 2:5020/200@fidonet failed: Connection refused\n"
         "+ 16 Dec 10:20:00 [104] call to 1:1/1@fidonet\n"
         "+ 16 Dec 10:20:01 [104] addr: 1:1/1@fidonet\n"
         "+ 16 Dec 10:20:02 [104] done (to 1:1/1@fidonet, failed, S/R: 0/0 (0/0 bytes))\n";
}

class RealLogRun : public testing::TestWithParam<Flavour> {
 protected:
  // The configurations name the log and the output directory by relative paths, so all of them
  // must lie in the directory the run is given.
  RunResult run(const std::string& config) {
    writeFile(dir_ / "week.cfg", config);
    writeFile(dir_ / "binkd.log", realLog());
    std::filesystem::create_directories(dir_ / "out");
    return runOnWeekConfig(GetParam(), dir_.path());
  }
  // The same golden text serves both outputs: CR LF line ends for the ASCII file, a bare CR for
  // the packet's message.
  std::string golden(std::string_view endOfLine) const {
    return readGoldenReport("e2e_real_logs.vql.txt", endOfLine, flavourLabel(GetParam()));
  }

  // googletest builds a new fixture for each test, so no run sees another's output.
  TempDir dir_;
};

TEST_P(RealLogRun, AsciiReportMatchesItsGolden) {
  const RunResult result = run("LOGFILE binkd.log\nOPTIONS smc\nPKTPATH out\nASCIIOUT\n");
  ASSERT_EQ(0, result.exitCode) << result;
  EXPECT_TRUE(sameReportBytes(golden("\r\n"), readFileBytes(dir_ / "out" / "week.VQL")));
}

TEST_P(RealLogRun, PacketHoldsTheSameReport) {
  const RunResult result = run("LOGFILE binkd.log\nOPTIONS smc\nPKTPATH out\nADDRESS 2:5020/1\nAREANAME STAT.LOCAL\n");
  ASSERT_EQ(0, result.exitCode) << result;
  const std::vector<std::string> names = listDirectory(dir_ / "out");
  // Stops here on any other count, since names[0] is read next; a temporary file left beside the
  // packet fails it too.
  ASSERT_EQ(1u, names.size());
  ASSERT_TRUE(isPacketName(names[0], ".PKT")) << names[0];
  const std::string packet = readFileBytes(dir_ / "out" / names[0]);
  EXPECT_EQ("", packetProblem(packet));
  // The literal is split because a hex escape takes in every hex digit behind it: unsplit, the C
  // of CHRS would join \x01. Searching for one joined string also proves that nothing stands
  // between the kludge, the report and the "---" line.
  EXPECT_NE(std::string::npos, packet.find("\x01"
                                           "CHRS: CP437 2\r" +
                                           golden("\r") + "---\r"))
      << "the message text does not hold the report right behind the kludge lines";
}

INSTANTIATE_TEST_SUITE_P(Flavours, RealLogRun, testing::Values(Flavour::Dos, Flavour::Os2),
                         [](const testing::TestParamInfo<Flavour>& info) { return flavourName(info.param); });

}  // namespace
