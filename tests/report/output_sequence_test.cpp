// The output stage's names and its ASCII mode: the report file in
// packetPath named after the configuration, an earlier report replaced,
// the statistics released.
#include "report/output_sequence.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "analysis/log_scanner.h"
#include "analysis/node_list.h"
#include "platform/platform.h"
#include "report/golden_report.h"
#include "report/report_output.h"
#include "run/config.h"

namespace {

TEST(AsciiReportName, PacketPathPlusBaseNameUpToFirstDot) {
  struct Case {
    const char* packetPath;
    const char* configPath;
    const char* name;
  };
  const Case cases[] = {
      {.packetPath = ".\\", .configPath = "C:\\FIDO\\Week.cfg", .name = ".\\Week.VQL"},
      {.packetPath = ".\\", .configPath = "stats.new.cfg", .name = ".\\stats.VQL"},
      {.packetPath = ".\\", .configPath = "VOQLCFG", .name = ".\\VOQLCFG.VQL"},
      {.packetPath = "/var/spool/fido/", .configPath = "/etc/fido/week.cfg",
       .name = "/var/spool/fido/week.VQL"},
      {.packetPath = "C:\\OUT\\", .configPath = "D:Week.Cfg", .name = "C:\\OUT\\Week.VQL"},
      // The dot of a directory is not the file name's.
      {.packetPath = "out/", .configPath = "/etc/fido.d/weekly", .name = "out/weekly.VQL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.configPath);
    EXPECT_EQ(c.name, asciiReportName(c.packetPath, c.configPath));
  }
}

TEST(PacketFileName, PacketPathPlusEightHexDigits) {
  EXPECT_EQ(".\\36DFCF70.PKT", packetFileName(".\\", 920637296, ".PKT"));
  EXPECT_EQ("/in/0000002A.VQL", packetFileName("/in/", 42, ".VQL"));
  EXPECT_EQ("FFFFFFFF.PKT", packetFileName("", 0xFFFFFFFFu, ".PKT"));
}

std::string readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The output stage into a fresh directory, with the worked rows in the list.
class OutputStageTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/voql-report-XXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(pattern));
    dir_ = pattern;

    reportSettings = ReportSettings{};
    reportSettings.asciiOutput = true;
    reportSettings.options = "SM";
    EndOfLine = "\r\n";
    clearNodeList();
    clearTrafficTotals();
    periodStart = "12 Mar 12:34:56";
    periodEnd = "19 Mar 23:59:01";
    // 2:123/456.0 first met in an address line, then 11 more sessions.
    NodeStats first;
    first.zone = 2;
    first.net = 123;
    first.node = 456;
    first.sessions = 1;
    first.bytesReceived = 1234567;
    first.bytesSent = 999;
    first.transferSeconds = 100;
    mergeNode(first);
    NodeStats more = first;
    more.sessions = 11;
    more.bytesReceived = more.bytesSent = more.transferSeconds = 0;
    mergeNode(more);
    NodeStats point;
    point.zone = 2;
    point.net = 123;
    point.node = 789;
    point.point = 5;
    point.sessions = 3;  // a new record starts with one session
    point.bytesSent = 250000;
    mergeNode(point);
    point.sessions = 2;
    point.bytesSent = 0;
    mergeNode(point);
    TrafficTotals& t = trafficTotals;
    t.mailSentCount = 3;
    t.mailSentBytes = 12000;
    t.mailReceivedCount = 5;
    t.mailReceivedBytes = 34567;
    t.arcmailSentCount = 2;
    t.arcmailSentBytes = 1500000;
    t.filesReceivedCount = 1;
    t.filesReceivedBytes = 999;
  }
  void TearDown() override {
    clearNodeList();
    clearTrafficTotals();
    reportSettings = ReportSettings{};
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  std::filesystem::path dir_;
};

TEST_F(OutputStageTest, WritesTheReportAndReleasesTheList) {
  reportSettings.packetPath = dir_.string() + "/";
  configurationPath = "/etc/fido/Week.new.cfg";
  writeReport();
  EXPECT_TRUE(sameReportBytes(readGoldenReport("report_sm.vql.txt", "\r\n", PlatformLabel),
                              readBytes(dir_ / "Week.VQL")));
  EXPECT_EQ(nullptr, nodeList.head);
  EXPECT_EQ(nullptr, reportOutput.file);
  EXPECT_EQ(nullptr, reportOutput.memory);
}

// The default PKTPATH style: a backslash as the directory separator.
TEST_F(OutputStageTest, BackslashPacketPathIsADirectory) {
  reportSettings.packetPath = dir_.string() + "\\";
  configurationPath = "Weekly";
  writeReport();
  EXPECT_TRUE(std::filesystem::exists(dir_ / "Weekly.VQL"));
  EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(dir_),
                             std::filesystem::directory_iterator()));
}

// An earlier, longer report of the same name is replaced, not overwritten
// in part.
TEST_F(OutputStageTest, ReplacesAnEarlierReport) {
  reportSettings.packetPath = dir_.string() + "/";
  configurationPath = "week.cfg";
  {
    std::ofstream old(dir_ / "week.VQL", std::ios::binary);
    old << std::string(10000, 'x');
  }
  writeReport();
  EXPECT_TRUE(sameReportBytes(readGoldenReport("report_sm.vql.txt", "\r\n", PlatformLabel),
                              readBytes(dir_ / "week.VQL")));
}

// Packet mode goes to the packet writer; the list is released there too.
TEST_F(OutputStageTest, PacketModeLeavesOnePacketAndReleasesTheList) {
  reportSettings.asciiOutput = false;
  reportSettings.packetPath = dir_.string() + "/";
  reportSettings.address = reportSettings.packetFrom = "2:5020/100";
  reportSettings.isNetmail = true;
  reportSettings.sysop = "Joe Bloggs";
  reportSettings.subject = "File binkd.log statistic";
  reportSettings.origin = "This report created by voQL";
  EndOfLine = "\r";
  writeReport();
  EXPECT_EQ(nullptr, nodeList.head);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    names.push_back(entry.path().filename().string());
  }
  ASSERT_EQ(1u, names.size());
  EXPECT_EQ(12u, names[0].size()) << names[0];
  EXPECT_TRUE(names[0].ends_with(".PKT")) << names[0];
}

}  // namespace
