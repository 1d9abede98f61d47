// The output stage's names and its ASCII mode: the report file in
// packetPath named after the configuration, an earlier report replaced.
#include "report/output_sequence.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "analysis/log_statistics.h"
#include "analysis/node_list.h"
#include "config/config.h"
#include "platform/platform.h"
#include "support/golden_report.h"
#include "support/statistics.h"
#include "support/temp_dir.h"

namespace {

TEST(PacketFileName, PacketPathPlusEightHexDigits) {
  EXPECT_EQ(".\\36DFCF70.PKT", packetFileName(".\\", 920637296, ".PKT"));
  EXPECT_EQ("/in/0000002A.VQL", packetFileName("/in/", 42, ".VQL"));
  EXPECT_EQ("FFFFFFFF.PKT", packetFileName("", 0xFFFFFFFFu, ".PKT"));
}

// A long packetPath keeps the names inside its directory: nothing is cut,
// also past 255 characters.
TEST(OutputNames, NeverCut) {
  const std::string path = std::string(252, 'p') + "\\";
  EXPECT_EQ(path + "week.VQL", asciiReportName(path, "/etc/fido/week.cfg"));
  EXPECT_EQ(path + "0000002A.PKT", packetFileName(path, 42, ".PKT"));
  EXPECT_EQ(path + "FFFFFFFF.VQL", packetFileName(path, 0xFFFFFFFFu, ".VQL"));
  const std::string path79 = std::string(78, 'p') + "/";
  EXPECT_EQ(path79 + "week.VQL", asciiReportName(path79, "week.cfg"));
}

std::string readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The output stage into a fresh directory, with the worked rows in the list.
class OutputStageTest : public testing::Test {
 protected:
  void SetUp() override {
    settings.asciiOutput = true;
    settings.options = "SM";
    settings.endOfLine = "\r\n";
    statistics.periodStart = "12 Mar 12:34:56";
    statistics.periodEnd = "19 Mar 23:59:01";
    // 2:123/456.0 first met in an address line, then 11 more sessions.
    NodeStats first = nodeStats(2, 123, 456, 0, 1, 999, 1234567, 100);
    mergeNode(&statistics.nodes, first);
    mergeNode(&statistics.nodes, nodeStats(2, 123, 456, 0, 11));
    // A new record starts with one session, whatever the template says.
    mergeNode(&statistics.nodes, nodeStats(2, 123, 789, 5, 3, 250000));
    mergeNode(&statistics.nodes, nodeStats(2, 123, 789, 5, 2));
    TrafficTotals& t = statistics.totals;
    t.mailSentCount = 3;
    t.mailSentBytes = 12000;
    t.mailReceivedCount = 5;
    t.mailReceivedBytes = 34567;
    t.arcmailSentCount = 2;
    t.arcmailSentBytes = 1500000;
    t.filesReceivedCount = 1;
    t.filesReceivedBytes = 999;
  }

  TempDir dir_{"voql-report"};
  ReportSettings settings;
  LogStatistics statistics;
};

TEST_F(OutputStageTest, WritesTheReport) {
  settings.packetPath = dir_.string() + "/";
  settings.configurationPath = "/etc/fido/Week.new.cfg";
  EXPECT_EQ(dir_.string() + "/Week.VQL", writeReport(settings, statistics));
  EXPECT_TRUE(
      sameReportBytes(readGoldenReport("report_sm.vql.txt", "\r\n", PlatformLabel), readBytes(dir_ / "Week.VQL")));
}
// The default PKTPATH style: a backslash as the directory separator.
TEST_F(OutputStageTest, BackslashPacketPathIsADirectory) {
  settings.packetPath = dir_.string() + "\\";
  settings.configurationPath = "Weekly";
  EXPECT_EQ(dir_.string() + "\\Weekly.VQL", writeReport(settings, statistics));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "Weekly.VQL"));
  EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(dir_.path()), std::filesystem::directory_iterator()));
}

// An earlier, longer report of the same name is replaced, not overwritten
// in part.
TEST_F(OutputStageTest, ReplacesAnEarlierReport) {
  settings.packetPath = dir_.string() + "/";
  settings.configurationPath = "week.cfg";
  {
    std::ofstream old(dir_ / "week.VQL", std::ios::binary);
    old << std::string(10000, 'x');
  }
  writeReport(settings, statistics);
  EXPECT_TRUE(
      sameReportBytes(readGoldenReport("report_sm.vql.txt", "\r\n", PlatformLabel), readBytes(dir_ / "week.VQL")));
}

// Packet mode goes to the packet writer.
TEST_F(OutputStageTest, PacketModeLeavesOnePacket) {
  settings.asciiOutput = false;
  settings.packetPath = dir_.string() + "/";
  settings.address = settings.packetFrom = "2:5020/100";
  settings.isNetmail = true;
  settings.sysop = "Joe Bloggs";
  settings.subject = "File binkd.log statistic";
  settings.origin = "This report created by voQL";
  settings.endOfLine = "\r";
  const Text written = writeReport(settings, statistics);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    names.push_back(entry.path().filename().string());
  }
  ASSERT_EQ(1u, names.size());
  EXPECT_EQ(12u, names[0].size()) << names[0];
  EXPECT_TRUE(names[0].ends_with(".PKT")) << names[0];
  EXPECT_EQ(settings.packetPath + names[0], written);
}

}  // namespace
