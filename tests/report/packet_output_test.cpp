// Packet mode of the output stage, in process: the packet lands in
// packetPath under a ".PKT" name, whole, and nothing stays open or behind.
#include "report/packet_output.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "analysis/log_scanner.h"
#include "analysis/node_list.h"
#include "report/packet.h"
#include "report/report_output.h"
#include "run/config.h"
#include "text/time_stamp.h"

namespace {

class PacketOutputTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "voql-packet-XXXXXX").string();
    ASSERT_NE(nullptr, ::mkdtemp(pattern.data()));
    dir = pattern;
    reportSettings = ReportSettings{};
    reportSettings.logFile = "binkd.log";
    reportSettings.options = "SM";
    reportSettings.address = "2:5020/100";
    reportSettings.packetFrom = "2:5020/100";
    reportSettings.subject = "File binkd.log statistic";
    reportSettings.origin = "This report created by voQL";
    reportSettings.isNetmail = true;
    reportSettings.packetPath = dir.string() + "/";
    EndOfLine = "\r";
    clearTrafficTotals();
    clearNodeList();
    periodStart = "16 Dec 14:39:09";
    periodEnd = "16 Dec 18:40:00";
    reportOutput = ReportOutput{};
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      found.push_back(entry.path().filename().string());
    }
    return found;
  }

  std::filesystem::path dir;
};

TEST_F(PacketOutputTest, WritesOneWholePacketAndLeavesNoOutputOpen) {
  const std::uint32_t before = unixSeconds();
  writePacketReport();
  const std::uint32_t after = unixSeconds();

  EXPECT_EQ(nullptr, reportOutput.file) << "the output still points at a closed file";
  EXPECT_EQ(nullptr, reportOutput.memory);
  const std::vector<std::string> found = names();
  ASSERT_EQ(1u, found.size());
  const std::string& name = found[0];
  ASSERT_EQ(12u, name.size()) << name;
  EXPECT_EQ(".PKT", name.substr(8));
  // The first rename attempt takes the current time's name.
  const auto seconds = static_cast<std::uint32_t>(std::stoul(name.substr(0, 8), nullptr, 16));
  EXPECT_LE(before, seconds);
  EXPECT_GE(after + 59, seconds);

  std::ifstream in(dir / name, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_GT(bytes.size(), PacketHeaderSize + 3);
  EXPECT_EQ(packetHeaderBytes(), bytes.substr(0, PacketHeaderSize));
  EXPECT_EQ(std::string(3, '\0'), bytes.substr(bytes.size() - 3));
  EXPECT_NE(std::string::npos,
            bytes.find("\x01MSGID: 2:5020/100.0 " + hexLong(messageSerial) + "\r"));
}

TEST_F(PacketOutputTest, MissingPacketPathEndsTheRunAndCreatesNothing) {
  reportSettings.packetPath = (dir / "nowhere").string() + "/";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      writePacketReport(), [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; },
      "");
  EXPECT_TRUE(names().empty());
}

}  // namespace
