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

#include "config/config.h"
#include "report/packet.h"
#include "report/packet_format.h"
#include "support/temp_dir.h"
#include "text/crc32.h"
#include "text/time_stamp.h"

namespace {

// Each test gets a new fixture, and with it its own temporary directory, so a listing shows only
// what that test wrote.
class PacketOutputTest : public testing::Test {
 protected:
  void SetUp() override {
    settings.logFile = "binkd.log";
    settings.options = "SM";
    settings.address = "2:5020/100";
    settings.packetFrom = "2:5020/100";
    settings.subject = "File binkd.log statistic";
    settings.origin = "This report created by voQL";
    settings.isNetmail = true;
    // The trailing slash is needed because the file name is appended to packetPath as it stands.
    settings.packetPath = dir.string() + "/";
    settings.endOfLine = "\r";
  }

  // Directory iteration has no defined order, so rely on the position of a name only when there is
  // a single entry.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      found.push_back(entry.path().filename().string());
    }
    return found;
  }

  TempDir dir{"voql-packet"};
  ReportSettings settings;
};

// The little-endian 16-bit word at the offset.
std::uint16_t wordAt(const std::string& bytes, std::size_t offset) {
  // Plain char may be signed, so both bytes go through unsigned char first; otherwise a low byte
  // of 0xCF would sign-extend over the high one. The bytes CF 07 give 0x07CF, 1999.
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[offset]) |
                                    static_cast<unsigned char>(bytes[offset + 1]) << 8);
}

constexpr std::string_view Body = "Vorquel report body\r";

TEST_F(PacketOutputTest, WritesOneWholePacketAndLeavesNoOutputOpen) {
  const std::uint32_t before = unixSeconds();
  const Text written = writePacketReport(settings, Body);
  const std::uint32_t after = unixSeconds();

  const std::vector<std::string> found = names();
  ASSERT_EQ(1u, found.size());
  const std::string& name = found[0];
  ASSERT_EQ(12u, name.size()) << name;
  EXPECT_EQ(".PKT", name.substr(8));
  EXPECT_EQ(settings.packetPath + name, written) << "the name it took";
  // The first rename attempt takes the current time's name.
  const auto seconds = static_cast<std::uint32_t>(std::stoul(name.substr(0, 8), nullptr, 16));
  EXPECT_LE(before, seconds);
  EXPECT_GE(after + 59, seconds);

  std::ifstream in(dir / name, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_GT(bytes.size(), PacketHeaderSize + 3);
  // One clock reading gives the header's date and the MSGID serial's
  // seconds.
  const LocalDate date{.year = wordAt(bytes, PacketYearOffset),
                       .month = static_cast<std::uint16_t>(wordAt(bytes, PacketMonthOffset) + 1),
                       .day = wordAt(bytes, PacketDayOffset)};
  const LocalTime time{.hour = wordAt(bytes, PacketHourOffset),
                       .minute = wordAt(bytes, PacketMinuteOffset),
                       .second = wordAt(bytes, PacketSecondOffset)};
  // The serial is those seconds XOR the CRC-32 of what the message holds
  // but its MSGID line.
  PacketHeaders headers = buildHeaders(settings, date, time, 0);
  const std::uint32_t crc = crc32(messageSerialBytes(settings, headers, Body));
  headers.serial = unixSecondsAt(date, time) ^ crc;
  EXPECT_EQ(packetBytes(settings, headers, Body), bytes);
  EXPECT_LE(before, headers.serial ^ crc);
  EXPECT_GE(after, headers.serial ^ crc);
}

TEST_F(PacketOutputTest, MissingPacketPathEndsTheRunAndCreatesNothing) {
  settings.packetPath = (dir / "nowhere").string() + "/";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      writePacketReport(settings, Body), [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; }, "");
  EXPECT_TRUE(names().empty());
}

}  // namespace
