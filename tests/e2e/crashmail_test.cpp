// The packet against a real tosser: each flavour writes a report packet
// with the clock fixed, crashmail tosses it into *.MSG areas, and the
// imported message is read back field by field.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/crashmail_support.h"
#include "e2e/e2e_support.h"
#include "text/crc32.h"

namespace {

// FixedClock is 921092399 = 0x36E6C12F: the packet's first name, and the
// MSGID serial XOR the CRC-32 of the report body.
constexpr const char* FixedPacketName = "36E6C12F.PKT";

struct TossCase {
  const char* name;
  const char* address;     // ADDRESS: the destination, crashmail's AKA
  const char* packetFrom;  // PKTFROM, or "" to default to ADDRESS
  const char* areaName;    // AREANAME, or "" for netmail
  const char* fromName;    // FROMNAME, or "" for the program's name
  const char* sysop;       // SYSOP, or ""
  const char* subject;     // SUBJECT, or "" for the default
  // What comes back out of the tosser.
  const char* expectedFrom;
  const char* expectedTo;
  const char* expectedSubject;
  const char* msgidAddress;
  const char* fmpt;  // the FMPT kludge's number, or nullptr when there is none
  const char* topt;
  const char* originAddress;
};

const TossCase TossCases[] = {
    {.name = "NetmailNodeToItself",
     .address = "2:5020/100",
     .packetFrom = "",
     .areaName = "",
     .fromName = "Stats Robot",
     .sysop = "Max Sysop",
     .subject = "Weekly traffic",
     .expectedFrom = "Stats Robot",
     .expectedTo = "Max Sysop",
     .expectedSubject = "Weekly traffic",
     .msgidAddress = "2:5020/100.0",
     .fmpt = nullptr,
     .topt = nullptr,
     .originAddress = "2:5020/100"},
    {.name = "NetmailFromAPoint",
     .address = "2:5020/100",
     .packetFrom = "2:5020/100.7",
     .areaName = "",
     .fromName = "",
     .sysop = "Max Sysop",
     .subject = "",
     .expectedFrom = "voQL",
     .expectedTo = "Max Sysop",
     .expectedSubject = "File binkd.log statistic",
     .msgidAddress = "2:5020/100.7",
     .fmpt = "7",
     .topt = nullptr,
     .originAddress = "2:5020/100"},
    {.name = "NetmailPointToPoint",
     .address = "2:5020/100.1",
     .packetFrom = "2:5020/100.7",
     .areaName = "",
     .fromName = "Stats Robot",
     .sysop = "Max Sysop",
     .subject = "",
     .expectedFrom = "Stats Robot",
     .expectedTo = "Max Sysop",
     .expectedSubject = "File binkd.log statistic",
     .msgidAddress = "2:5020/100.7",
     .fmpt = "7",
     .topt = "1",
     .originAddress = "2:5020/100.1"},
    {.name = "Echomail",
     .address = "2:5020/100",
     .packetFrom = "2:5020/100.7",
     .areaName = "stat.local",
     .fromName = "",
     .sysop = "Max Sysop",
     .subject = "Weekly traffic",
     .expectedFrom = "voQL",
     .expectedTo = "All",
     .expectedSubject = "Weekly traffic",
     .msgidAddress = "2:5020/100.7",
     .fmpt = nullptr,
     .topt = nullptr,
     .originAddress = "2:5020/100"},
};

void PrintTo(const TossCase& c, std::ostream* out) { *out << c.name; }

class CrashmailToss : public testing::TestWithParam<std::tuple<Flavour, TossCase>> {
 protected:
  std::string crashmailLog() const { return ::crashmailLog(dir.path()); }

  TempDir dir;
};

TEST_P(CrashmailToss, ImportsTheReportMessage) {
  const auto& [flavour, c] = GetParam();
  const std::string label = flavourLabel(flavour);
  const std::filesystem::path inbound = dir / "inbound";
  // The tosser knows the packet's origin as a link with no packet password,
  // has the destination as its own address, and lists the origin in the
  // echo area.
  const std::string origin = *c.packetFrom != '\0' ? c.packetFrom : c.address;
  writeCrashmailSetUp(dir.path(), c.address, origin);
  writeFile(dir / "binkd.log", BinkdLog);

  std::string config = "LOGFILE " + (dir / "binkd.log").string() + "\r\n";
  config += "ADDRESS " + std::string(c.address) + "\r\n";
  config += "PKTPATH " + inbound.string() + "\r\n";
  config += "OPTIONS SM\r\n";
  if (*c.packetFrom != '\0') config += "PKTFROM " + std::string(c.packetFrom) + "\r\n";
  if (*c.areaName != '\0') config += "AREANAME " + std::string(c.areaName) + "\r\n";
  if (*c.fromName != '\0') config += "FROMNAME " + std::string(c.fromName) + "\r\n";
  if (*c.sysop != '\0') config += "SYSOP " + std::string(c.sysop) + "\r\n";
  if (*c.subject != '\0') config += "SUBJECT " + std::string(c.subject) + "\r\n";
  writeFile(dir / "week.cfg", config);

  RunOptions run;
  run.args = {(dir / "week.cfg").string()};
  run.workDir = dir.path();
  run.fakeTime = FixedClock;
  const RunResult report = runFlavour(flavour, run);
  ASSERT_EQ(0, report.exitCode) << report;
  EXPECT_TRUE(
      report.output.ends_with("  Output type: .PKT\n  Written: " + inbound.string() + "/" + FixedPacketName + "\n"))
      << report;
  ASSERT_EQ(std::vector<std::string>{FixedPacketName}, listDirectory(inbound)) << report;
  // The tosser consumes the echomail lines it acts on (AREA, SEEN-BY), so
  // they are checked in the packet.
  const std::string packet = readFileBytes(inbound / FixedPacketName);
  const std::string body = packetReportBody(packet);
  ASSERT_FALSE(body.empty()) << "no report body in the packet";
  const std::string serial = hexName(FixedSeconds ^ crc32(packetSerialBytes(packet)), "");
  // The header's date from the same frozen clock: 1999, March as 2, 9, 18:59:59.
  EXPECT_EQ(std::string("\xCF\x07\x02\x00\x09\x00\x12\x00\x3B\x00\x3B\x00", 12),
            packet.substr(PacketYearOffset, PacketBaudOffset - PacketYearOffset));
  const bool netmail = *c.areaName == '\0';
  if (!netmail) {
    EXPECT_NE(std::string::npos, packet.find(std::string(1, '\0') + "AREA:STAT.LOCAL\r\x01MSGID: "));
    EXPECT_NE(std::string::npos, packet.find(")\rSEEN-BY: 5020/100\r" + std::string(3, '\0')));
  } else {
    EXPECT_EQ(std::string::npos, packet.find("AREA:"));
    EXPECT_EQ(std::string::npos, packet.find("SEEN-BY:"));
  }

  const RunResult tossed = tossWithCrashmail(dir.path());
  ASSERT_EQ(0, tossed.exitCode) << "crashmail (apt-get install crashmail) " << tossed << "\ncrashmail log:\n"
                                << crashmailLog();

  // Accepted: nothing left in the inbound (a rejected packet stays as .bad),
  // nothing in the bad area.
  EXPECT_TRUE(listDirectory(inbound).empty()) << joined(listDirectory(inbound)) << "\ncrashmail log:\n"
                                              << crashmailLog();
  EXPECT_TRUE(messagesOfOurs(dir / "bad").empty()) << "crashmail log:\n" << crashmailLog();

  const std::vector<std::filesystem::path> imported = messagesOfOurs(dir / (netmail ? "netmail" : "echo"));
  ASSERT_EQ(1u, imported.size()) << "crashmail log:\n" << crashmailLog();
  const StoredMessage message = readStoredMessage(imported[0]);
  const std::string& text = message.text;
  SCOPED_TRACE("message text:\n" + text + "\ncrashmail log:\n" + crashmailLog());

  EXPECT_EQ(c.expectedFrom, message.fromName);
  EXPECT_EQ(c.expectedTo, message.toName);
  EXPECT_EQ(c.expectedSubject, message.subject);
  EXPECT_EQ("09 Mar 99  18:59:59", message.date);

  EXPECT_NE(std::string::npos, text.find("\x01MSGID: " + std::string(c.msgidAddress) + " " + serial + "\r"));
  // The tosser keeps the character set kludge, right behind the PID line.
  EXPECT_NE(std::string::npos, text.find("\x01PID: voQL v0.12(deep alfa) (" + label +
                                         ")\r\x01"
                                         "CHRS: CP437 2\r"));
  if (c.fmpt != nullptr) {
    EXPECT_NE(std::string::npos, text.find("\x01"
                                           "FMPT " +
                                           std::string(c.fmpt) + "\r"));
  } else {
    EXPECT_EQ(std::string::npos, text.find("\x01"
                                           "FMPT"));
  }
  if (c.topt != nullptr) {
    EXPECT_NE(std::string::npos, text.find("\x01TOPT " + std::string(c.topt) + "\r"));
  } else {
    EXPECT_EQ(std::string::npos, text.find("\x01TOPT"));
  }

  // The report itself, CR line ends and CP437 tables intact.
  EXPECT_NE(std::string::npos, text.find("\rVorquel. Traffic report for the binkd mailer. v0.12 (" + label + ")\r"));
  EXPECT_NE(std::string::npos, text.find("\rAnalyzed period: from 16 Dec 14:39:09 to 16 Dec 14:39:12\r"));
  const std::size_t row = text.find(
      "\r\xB3"
      "2:5020/200.0           \xB3");
  ASSERT_NE(std::string::npos, row);
  EXPECT_NE(std::string::npos,
            text.substr(row, text.find('\r', row + 1) - row).find("\xB3          1,346\xB3            870\xB3"));
  EXPECT_NE(std::string::npos, text.find("\r\xB3>               Totals:\xB3"));
  EXPECT_NE(std::string::npos, text.find("\r*Mail* transfer\r"));
  EXPECT_NE(std::string::npos,
            text.find("\r---\r * Origin: This report created by voQL (" + std::string(c.originAddress) + ")\r"));
}

INSTANTIATE_TEST_SUITE_P(Flavours, CrashmailToss,
                         testing::Combine(testing::Values(Flavour::Dos, Flavour::Os2), testing::ValuesIn(TossCases)),
                         [](const testing::TestParamInfo<std::tuple<Flavour, TossCase>>& info) {
                           return flavourName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
