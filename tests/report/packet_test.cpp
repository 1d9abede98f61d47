// The packet and its message, byte for byte, against packets written by
// hand from FTS-0001/FSC-0039/FSC-0048 and the kludge conventions
// (tests/golden/packet_*.pkt.hex), with a fixed clock and serial.
#include "report/packet.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "analysis/log_statistics.h"
#include "config/config.h"
#include "platform/platform.h"
#include "report/packet_format.h"
#include "report/report_body.h"
#include "report/report_charset.h"
#include "support/golden_packet.h"
#include "support/golden_report.h"
#include "text/crc32.h"

namespace {

// Packet-mode settings with no tables, writing into memory.
class PacketTest : public testing::Test {
 protected:
  void SetUp() override {
    settings.logFile = "binkd.log";
    settings.options = "X";
    settings.packetPath = ".\\";
    settings.subject = "File binkd.log statistic";
    settings.origin = "This report created by voQL";
    settings.isNetmail = true;
    settings.endOfLine = "\r";
    statistics.periodStart = "16 Dec 14:39:09";
    statistics.periodEnd = "16 Dec 18:40:00";
  }

  // The whole packet as the output stage writes it, with the given clock
  // reading and serial instead of the platform clock.
  std::string packetAt(const LocalDate& date, const LocalTime& time, std::uint32_t serial) {
    return packetBytes(settings, buildHeaders(settings, date, time, serial), reportBody(settings, statistics));
  }

  // The message text lines (between the header's subject and the end).
  std::string messageText() {
    const std::string packet = packetAt({1999, 3, 9}, {18, 59, 59}, 921092399);
    return packet.substr(PacketHeaderSize);
  }

  ReportSettings settings;
  LogStatistics statistics;
};

TEST_F(PacketTest, NetmailFromAPointMatchesGolden) {
  settings.address = "2:5020/100";
  settings.packetFrom = "2:5020/100.7";
  settings.sysop = "Max Sysop";
  settings.fromName = "Stats Robot";
  EXPECT_TRUE(sameBytes(readGoldenPacket("packet_netmail_from_point.pkt.hex"),
                        packetAt({1999, 3, 9}, {18, 59, 59}, 921092399)));
}

TEST_F(PacketTest, EchomailWithLongAreaTagMatchesGolden) {
  settings.address = "2:5020/100.3";
  settings.packetFrom = "2:5020/100.3";
  settings.areaName = "VORQUEL.TRAFFIC.STATISTICS.LOCAL.ECHO";
  settings.isNetmail = false;
  settings.sysop = "Max Sysop";
  settings.subject = "Weekly binkd traffic of 2:5020/100, all links, sessions and mail totals.";
  settings.origin = "Stats of the week";
  statistics.periodStart = "25 Dec 00:00:01";
  statistics.periodEnd = "31 Dec 23:59:58";
  EXPECT_TRUE(
      sameBytes(readGoldenPacket("packet_echomail_long_area.pkt.hex"), packetAt({2000, 1, 1}, {0, 0, 0}, 946771200)));
}

TEST_F(PacketTest, NetmailWithoutSysopAndFromNameMatchesGolden) {
  settings.address = "1:234/5.6";
  settings.packetFrom = "1:234/5";
  statistics.periodStart = "24 Dec 00:00:00";
  statistics.periodEnd = "31 Dec 23:59:59";
  EXPECT_TRUE(
      sameBytes(readGoldenPacket("packet_netmail_no_names.pkt.hex"), packetAt({2026, 12, 31}, {23, 59, 59}, 123456)));
}

TEST_F(PacketTest, DomainAddressThatDoesNotParseMatchesGolden) {
  settings.address = "2:999/123@fidonet";
  settings.packetFrom = "2:999/123.0@fidonet";
  settings.areaName = "STAT.LOCAL";
  settings.isNetmail = false;
  settings.fromName = "Stats Robot";
  statistics.periodStart = "02 Mar 00:00:00";
  statistics.periodEnd = "09 Mar 07:05:02";
  EXPECT_TRUE(
      sameBytes(readGoldenPacket("packet_domain_address.pkt.hex"), packetAt({1999, 3, 9}, {7, 5, 3}, 0xFFFFFFFFu)));
}

// FMPT and TOPT carry the points of netmail only, each only when not 0.
TEST_F(PacketTest, PointKludgesOnlyForNetmailPoints) {
  struct Case {
    const char* from;
    const char* to;
    bool netmail;
    bool fmpt;
    bool topt;
  };
  const Case cases[] = {
      {.from = "2:5020/100", .to = "2:5020/100", .netmail = true, .fmpt = false, .topt = false},
      {.from = "2:5020/100.7", .to = "2:5020/100", .netmail = true, .fmpt = true, .topt = false},
      {.from = "2:5020/100", .to = "2:5020/100.6", .netmail = true, .fmpt = false, .topt = true},
      {.from = "2:5020/100.7", .to = "2:5020/100.6", .netmail = true, .fmpt = true, .topt = true},
      {.from = "2:5020/100.7", .to = "2:5020/100.6", .netmail = false, .fmpt = false, .topt = false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " to " + c.to + (c.netmail ? " netmail" : " echomail"));
    settings.packetFrom = c.from;
    settings.address = c.to;
    settings.isNetmail = c.netmail;
    settings.areaName = c.netmail ? "" : "STAT.LOCAL";
    const std::string text = messageText();
    EXPECT_EQ(c.fmpt, text.find("\x01"
                                "FMPT 7\r") != std::string::npos);
    EXPECT_EQ(c.topt, text.find("\x01"
                                "TOPT 6\r") != std::string::npos);
    EXPECT_EQ(std::string::npos, text.find("\x01"
                                           "FMPT 0"))
        << "a zero point is never written";
    EXPECT_EQ(std::string::npos, text.find("\x01"
                                           "TOPT 0"));
  }
}

// Texts longer than their packet fields are cut, never spilling into the
// next field.
TEST_F(PacketTest, NamesAreCutToTheirFields) {
  settings.address = "2:5020/100";
  settings.packetFrom = "2:5020/100";
  settings.sysop = std::string(60, 's');
  settings.fromName = std::string(36, 'f');
  settings.subject = std::string(72, 'u');
  const std::string text = messageText();
  const std::string expected = std::string("09 Mar 99  18:59:59") + '\0' + std::string(35, 's') + '\0' +
                               std::string(35, 'f') + '\0' + std::string(50, 'u') + '\0' + '\x01';
  EXPECT_EQ(expected, text.substr(MessageDateOffset, expected.size()));
}

// A zero byte ends a field or the message text: one inside a text (a
// damaged log's stamp, a configured name) is written as a blank, so the
// message still ends only at its own zero, right before the terminator.
TEST_F(PacketTest, ZeroBytesInsideTextsAreWrittenAsBlanks) {
  const std::string zero(1, '\0');
  settings.address = "2:5020/100";
  settings.packetFrom = "2:5020/100";
  settings.areaName = "STAT" + zero + "LOCAL";
  settings.isNetmail = false;
  settings.fromName = "Stats" + zero + "Robot";
  settings.subject = "Week" + zero + "ly";
  settings.origin = "My" + zero + "BBS";
  statistics.periodEnd = "16 Dec" + zero + "18:40:00";
  const std::string packet = packetAt({1999, 3, 9}, {18, 59, 59}, 921092399);
  const std::string expected = std::string("09 Mar 99  18:59:59") + zero + "All" + zero + "Stats Robot" + zero +
                               "Week ly" + zero + "AREA:STAT LOCAL\r";
  EXPECT_EQ(expected, packet.substr(PacketHeaderSize + MessageDateOffset, expected.size()));
  EXPECT_NE(std::string::npos, packet.find("Analyzed period: from 16 Dec 14:39:09 to 16 Dec 18:40:00\r"));
  EXPECT_NE(std::string::npos, packet.find(" * Origin: My BBS (2:5020/100)\r"));
  const std::size_t textStart = PacketHeaderSize + MessageDateOffset + expected.size() - 16;
  EXPECT_EQ(packet.size() - 3, packet.find('\0', textStart)) << "the message text ends early";
}

// A packetFrom that does not parse leaves every origin field 0; the MSGID
// then shows 0:0/0.0.
TEST_F(PacketTest, UnparsableOriginIsWrittenAsZero) {
  settings.address = "2:999/123@fidonet";
  settings.packetFrom = "2:999/123@fidonet";
  const std::string packet = packetAt({1999, 3, 9}, {18, 59, 59}, 921092399);
  for (std::size_t offset : {PacketOrigNodeOffset, PacketDestNodeOffset, PacketOrigNetOffset, PacketDestNetOffset,
                             PacketQOrigZoneOffset, PacketQDestZoneOffset, PacketAuxNetOffset, PacketOrigZoneOffset,
                             PacketDestZoneOffset, PacketOrigPointOffset, PacketDestPointOffset}) {
    SCOPED_TRACE(offset);
    EXPECT_EQ('\0', packet[offset]);
    EXPECT_EQ('\0', packet[offset + 1]);
  }
  EXPECT_NE(std::string::npos, packet.find("\x01MSGID: 0:0/0.0 36E6C12F\r"));
  EXPECT_NE(std::string::npos, packet.find(" * Origin: This report created by voQL (2:999/123)\r"));
}

// The serial is the seconds XOR the CRC-32 of the bytes it covers:
// 0xCBF43926 is the CRC-32 of "123456789".
TEST(MessageSerial, SecondsXorCrc32OfTheCoveredBytes) {
  EXPECT_EQ(921092399u, messageSerial(921092399, ""));
  EXPECT_EQ(0xCBF43926u, messageSerial(0, "123456789"));
  EXPECT_EQ(0x36E6C12Fu ^ 0xCBF43926u, messageSerial(0x36E6C12F, "123456789"));
  EXPECT_EQ(~0xCBF43926u, messageSerial(0xFFFFFFFF, "123456789"));
}

// The covered bytes of one echomail message, written out by hand from the
// packed message's layout: to-name, from-name and subject with their
// zeros, then the text without its MSGID line and without its closing
// zero. Its CRC-32 was worked out apart from the program (zlib's crc32
// of these bytes, for each flavour's PID line); 921092399 is 0x36E6C12F.
TEST_F(PacketTest, SerialOfOneMessageByHand) {
  settings.address = "2:5020/100";
  settings.packetFrom = "2:5020/100.7";
  settings.areaName = "STAT.LOCAL";
  settings.isNetmail = false;
  settings.fromName = "Robot";
  settings.subject = "Week";
  settings.origin = "Home";
  const std::string body = "B\r";
  const std::string covered = std::string("All\0Robot\0Week\0", 15) +
                              "AREA:STAT.LOCAL\r"
                              "\x01PID: voQL v0.12(deep alfa) (" +
                              std::string(PlatformLabel) +
                              ")\r"
                              "\x01"
                              "CHRS: CP437 2\r"
                              "B\r"
                              "---\r"
                              " * Origin: Home (2:5020/100)\r"
                              "SEEN-BY: 5020/100\r";
  const PacketHeaders headers = buildHeaders(settings, {1999, 3, 9}, {18, 59, 59}, 0);
  EXPECT_EQ(covered, messageSerialBytes(settings, headers, body));
  const std::uint32_t crc = std::string_view(PlatformLabel) == "DOS" ? 0xA076AD83u : 0xDF7D1917u;
  EXPECT_EQ(crc, crc32(covered));
  EXPECT_EQ(std::string_view(PlatformLabel) == "DOS" ? 0x96906CACu : 0xE99BD838u,
            messageSerial(921092399, messageSerialBytes(settings, headers, body)));
  // The packet holds these very bytes around its MSGID line.
  PacketHeaders written = headers;
  written.serial = messageSerial(921092399, covered);
  const std::string packet = packetBytes(settings, written, body);
  const std::string msgid = "\x01MSGID: 2:5020/100.7 " + hexLong(written.serial) + "\r";
  const std::size_t fields = PacketHeaderSize + MessageFixedSize + MessageDateLength + 1;
  ASSERT_GT(packet.size(), fields + covered.size() + msgid.size());
  EXPECT_EQ(std::string("All\0Robot\0Week\0", 15) + "AREA:STAT.LOCAL\r" + msgid + covered.substr(31),
            packet.substr(fields, covered.size() + msgid.size()));
}

// Messages made in one second that differ in anything the message holds
// get serials that differ; the same message made twice gets one serial.
TEST_F(PacketTest, SerialFollowsTheWholeMessage) {
  struct Case {
    const char* name;
    void (*change)(ReportSettings*, LogStatistics*);
  };
  const Case cases[] = {
      {"the netmail", [](ReportSettings*, LogStatistics*) {}},
      {"an echomail",
       [](ReportSettings* s, LogStatistics*) {
         s->areaName = "STAT.LOCAL";
         s->isNetmail = false;
       }},
      {"another area",
       [](ReportSettings* s, LogStatistics*) {
         s->areaName = "RU.STAT";
         s->isNetmail = false;
       }},
      {"another subject", [](ReportSettings* s, LogStatistics*) { s->subject = "Weekly traffic"; }},
      {"another sysop", [](ReportSettings* s, LogStatistics*) { s->sysop = "Jim Sysop"; }},
      {"another sender", [](ReportSettings* s, LogStatistics*) { s->fromName = "Robot"; }},
      {"CP866", [](ReportSettings* s, LogStatistics*) { s->charSet = CharacterSet::Cp866; }},
      {"UTF-8", [](ReportSettings* s, LogStatistics*) { s->charSet = CharacterSet::Utf8; }},
      {"another origin", [](ReportSettings* s, LogStatistics*) { s->origin = "Loopback BBS"; }},
      {"another destination", [](ReportSettings* s, LogStatistics*) { s->address = "2:5020/101"; }},
      {"from a point", [](ReportSettings* s, LogStatistics*) { s->packetFrom = "2:5020/100.7"; }},
      {"other tables", [](ReportSettings* s, LogStatistics*) { s->options = "S"; }},
      {"another period", [](ReportSettings*, LogStatistics* l) { l->periodEnd = "16 Dec 18:40:01"; }},
  };
  const std::uint32_t seconds = 921092399;
  const auto serialOf = [&](const ReportSettings& s, const LogStatistics& l) {
    const std::string body = reportInCharacterSet(reportBody(s, l), s.charSet);
    return messageSerial(seconds, messageSerialBytes(s, buildHeaders(s, {1999, 3, 9}, {18, 59, 59}, 0), body));
  };
  settings.address = settings.packetFrom = "2:5020/100";
  settings.sysop = "Max Sysop";
  std::vector<std::pair<std::string, std::uint32_t>> serials;
  for (const Case& c : cases) {
    ReportSettings s = settings;
    LogStatistics l = statistics;
    c.change(&s, &l);
    const std::uint32_t serial = serialOf(s, l);
    EXPECT_EQ(serial, serialOf(s, l)) << c.name << ": the same message twice";
    for (const auto& [name, other] : serials) EXPECT_NE(other, serial) << c.name << " and " << name;
    serials.emplace_back(c.name, serial);
  }
}

// The daily table travels in the message text like the other tables: CR
// line ends, between the kludges and the tear line, and inside the CRC-32
// that the MSGID serial is made of.
TEST_F(PacketTest, DailyTableIsPartOfTheMessageAndItsSerial) {
  settings.address = settings.packetFrom = "2:5020/100";
  settings.options = "D";
  statistics.periodStart = "30 Nov 23:58:00";
  statistics.periodEnd = "04 Dec 09:00:01";
  statistics.days.rows = {DayTraffic{.day = "30 Nov", .sessions = 3, .bytesReceived = 2400, .bytesSent = 600},
                          DayTraffic{.day = "01 Dec", .sessions = 0, .bytesReceived = 0, .bytesSent = 1200000},
                          DayTraffic{.day = "02 Dec", .sessions = 1, .bytesReceived = 333333, .bytesSent = 0},
                          DayTraffic{.day = "04 Dec", .sessions = 0, .bytesReceived = 0, .bytesSent = 0}};
  const std::string golden = readGoldenReport("report_daily_month_end.vql.txt", "\r", PlatformLabel);
  const std::uint32_t seconds = 921092399;
  const std::string body = reportBody(settings, statistics);
  PacketHeaders headers = buildHeaders(settings, {1999, 3, 9}, {18, 59, 59}, 0);
  const std::string covered = messageSerialBytes(settings, headers, body);
  headers.serial = messageSerial(seconds, covered);
  const std::string packet = packetBytes(settings, headers, body);
  EXPECT_NE(std::string::npos, packet.find("\x01"
                                           "CHRS: CP437 2\r" +
                                           golden + "---\r"))
      << showReportBytes(packet.substr(PacketHeaderSize));
  EXPECT_NE(std::string::npos, covered.find("\x01"
                                            "CHRS: CP437 2\r" +
                                            golden + "---\r"));
  EXPECT_NE(std::string::npos, packet.find("\x01"
                                           "MSGID: 2:5020/100.0 " +
                                           hexLong(seconds ^ crc32(covered)) + "\r"));
}

// What the configuration accepts as an address (usableAddress) the packet
// writer reads into exactly the numbers written: binkd's domain is gone,
// nothing wrapped, and a point that is no number is 0.
TEST_F(PacketTest, UsableAddressesReachThePacketAsWritten) {
  struct Case {
    const char* value;
    std::uint16_t zone, net, node, point;
  };
  const Case cases[] = {
      {.value = "2:5020/100@fidonet", .zone = 2, .net = 5020, .node = 100, .point = 0},
      {.value = "2:5020/100.7@fidonet", .zone = 2, .net = 5020, .node = 100, .point = 7},
      {.value = "65535:65535/65535.65535", .zone = 65535, .net = 65535, .node = 65535, .point = 65535},
      {.value = "0:0/0", .zone = 0, .net = 0, .node = 0, .point = 0},
      {.value = "1:234/5.x", .zone = 1, .net = 234, .node = 5, .point = 0},
      {.value = "2:$139C/100", .zone = 2, .net = 5020, .node = 100, .point = 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Text address;
    ASSERT_TRUE(usableAddress(c.value, &address));
    settings.address = address;
    settings.packetFrom = address;
    const PacketHeader h = buildHeaders(settings, {1999, 3, 9}, {18, 59, 59}, 0).packet;
    EXPECT_EQ(c.zone, h.destZone);
    EXPECT_EQ(c.net, h.destNet);
    EXPECT_EQ(c.node, h.destNode);
    EXPECT_EQ(c.point, h.destPoint);
    EXPECT_EQ(c.zone, h.origZone);
    EXPECT_EQ(c.net, h.origNet);
    EXPECT_EQ(c.node, h.origNode);
    EXPECT_EQ(c.point, h.origPoint);
  }
}

// Month 1..12 of the clock is stored as 0..11, little-endian.
TEST_F(PacketTest, MonthCountsFromZero) {
  for (std::uint16_t month = 1; month <= 12; ++month) {
    SCOPED_TRACE(month);
    const std::string bytes = packetHeaderBytes(buildHeaders(settings, {2024, month, 1}, {0, 0, 0}, 0).packet);
    ASSERT_EQ(PacketHeaderSize, bytes.size());
    EXPECT_EQ(month - 1, static_cast<unsigned char>(bytes[PacketMonthOffset]));
    EXPECT_EQ(0, bytes[PacketMonthOffset + 1]);
  }
}

}  // namespace
