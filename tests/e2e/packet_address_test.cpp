// ADDRESS and PKTFROM in packet mode end to end, both flavours: binkd's
// notation with a domain gives a packet the tosser takes, and an address
// the packet cannot carry ends the run with exit code 4 before the log is
// read, leaving nothing behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/crashmail_support.h"
#include "e2e/e2e_support.h"

namespace {

// Each case's lines are appended to the configuration as they stand, so every one must bring its
// own CR LF.
struct NotValidCase {
  const char* name;
  std::string lines;    // the configuration besides LOGFILE and PKTPATH
  const char* message;  // the fatal message's last line
};

// The numbers are picked around the 16 bits of a packet's address fields: cut to 16 bits, net
// 70000 would turn into 4464 and node 65536 into 0, both plausible looking addresses. The last
// case has two bad addresses and pins which one is named: ADDRESS.
const NotValidCase NotValidCases[] = {
    {"AddressWrapped", "ADDRESS 2:70000/1\r\n", "\"ADDRESS\" not valid in fido/Week.cfg"},
    {"AddressJustAbove16Bits", "ADDRESS 2:5020/65536\r\n", "\"ADDRESS\" not valid in fido/Week.cfg"},
    {"AddressWithoutNode", "ADDRESS 2:5020@fidonet\r\n", "\"ADDRESS\" not valid in fido/Week.cfg"},
    {"AddressOnlyADomain", "ADDRESS @fidonet\r\n", "\"ADDRESS\" not valid in fido/Week.cfg"},
    {"AddressText", "ADDRESS fidonet\r\n", "\"ADDRESS\" not valid in fido/Week.cfg"},
    {"PacketFromPointWrapped", "ADDRESS 2:5020/100@fidonet\r\nPKTFROM 2:5020/100.70000@fidonet\r\n",
     "\"PKTFROM\" not valid in fido/Week.cfg"},
    {"PacketFromWithoutNet", "ADDRESS 2:5020/100\r\nPKTFROM 2\r\n", "\"PKTFROM\" not valid in fido/Week.cfg"},
    {"BothNotValidAddressFirst", "ADDRESS 2:5020\r\nPKTFROM 2:5020/100.70000\r\n",
     "\"ADDRESS\" not valid in fido/Week.cfg"},
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct; without it a failing case is printed as raw bytes.
void PrintTo(const NotValidCase& c, std::ostream* out) { *out << c.name; }

class AddressNotValid : public testing::TestWithParam<std::tuple<Flavour, NotValidCase>> {};

TEST_P(AddressNotValid, ExitCode4BeforeTheLogIsRead) {
  const auto& [flavour, c] = GetParam();
  TempDir dir;
  // The directory exists before the run, so a missing PKTPATH cannot be what ends it.
  std::filesystem::create_directories(dir / "in");
  writeFile(dir / "binkd.log", BinkdLog);
  // The path, capital W included, comes back in the expected messages of NotValidCases; change
  // both together.
  writeFile(dir / "fido/Week.cfg", "LOGFILE binkd.log\r\nPKTPATH in\r\n" + c.lines);
  RunOptions options;
  options.args = {"fido/Week.cfg"};
  options.workDir = dir.path();
  const RunResult result = runFlavour(flavour, options);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(4, result.exitCode) << result;
  // The leading newline makes the message a whole line, and the trailing ones make it the last,
  // followed by one blank line.
  const std::string tail = "\n" + std::string(c.message) + "\n\n";
  // The subtraction below is unsigned: with an output shorter than the tail it would wrap, and
  // substr would throw instead of the test failing with the output shown.
  ASSERT_GE(result.output.size(), tail.size()) << result;
  EXPECT_EQ(tail, result.output.substr(result.output.size() - tail.size())) << result;
  // The log is there and named in the configuration, so only the order of the checks keeps this
  // line out of the output.
  EXPECT_EQ(std::string::npos, result.output.find("Analysing log")) << result;
  EXPECT_TRUE(listDirectory(dir / "in").empty());
}

INSTANTIATE_TEST_SUITE_P(Flavours, AddressNotValid,
                         testing::Combine(testing::Values(Flavour::Dos, Flavour::Os2),
                                          testing::ValuesIn(NotValidCases)),
                         [](const testing::TestParamInfo<std::tuple<Flavour, NotValidCase>>& info) {
                           // googletest allows only letters, digits and underscores here, so a
                           // case name must have no spaces and be unique in its table.
                           return flavourName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
                         });

// ASCII mode writes no address, so it does not check one.
TEST(AddressNotValidInAsciiMode, IsNoError) {
  // A fresh directory for each flavour, so the second cannot pass on the report of the first.
  for (const Flavour flavour : {Flavour::Dos, Flavour::Os2}) {
    SCOPED_TRACE(flavourName(flavour));
    TempDir dir;
    writeFile(dir / "binkd.log", BinkdLog);
    // The same address that ends the run in the AddressWrapped case; ASCIIOUT makes the
    // difference.
    writeFile(dir / "week.cfg", "LOGFILE binkd.log\r\nADDRESS 2:70000/1\r\nASCIIOUT\r\n");
    const RunResult result = runOnWeekConfig(flavour, dir.path());
    EXPECT_EQ(0, result.exitCode) << result;
    EXPECT_TRUE(std::filesystem::exists(dir / "week.VQL"));
  }
}

struct DomainCase {
  const char* name;
  const char* address;     // ADDRESS as typed
  const char* packetFrom;  // PKTFROM as typed, or ""
  bool echomail;           // AREANAME STAT.LOCAL, else netmail to SYSOP
  // Without the domain: the tosser's own address and the report's origin.
  const char* tosserAddress;
  const char* tosserOrigin;
  // Spelled with its point even when that is 0: 2:5020/100 gives 2:5020/100.0.
  const char* msgidAddress;
};

// The second case has no PKTFROM, so its MSGID must come from ADDRESS.
const DomainCase DomainCases[] = {
    {.name = "EchomailBothWithDomain",
     .address = "2:5020/100@fidonet",
     .packetFrom = "2:5020/100.7@fidonet",
     .echomail = true,
     .tosserAddress = "2:5020/100",
     .tosserOrigin = "2:5020/100.7",
     .msgidAddress = "2:5020/100.7"},
    {.name = "NetmailAddressWithDomain",
     .address = "2:5020/100@fidonet",
     .packetFrom = "",
     .echomail = false,
     .tosserAddress = "2:5020/100",
     .tosserOrigin = "2:5020/100",
     .msgidAddress = "2:5020/100.0"},
};

void PrintTo(const DomainCase& c, std::ostream* out) { *out << c.name; }

class DomainAddress : public testing::TestWithParam<std::tuple<Flavour, DomainCase>> {};

// Before, such a packet was addressed to 0:0/0.0 and the tosser renamed it
// to .bad: the report never arrived.
TEST_P(DomainAddress, ThePacketIsTossed) {
  const auto& [flavour, c] = GetParam();
  TempDir dir;
  writeCrashmailSetUp(dir.path(), c.tosserAddress, c.tosserOrigin);
  writeFile(dir / "binkd.log", BinkdLog);
  std::string config = "LOGFILE binkd.log\r\nPKTPATH inbound\r\nSYSOP Max Sysop\r\n";
  config += "ADDRESS " + std::string(c.address) + "\r\n";
  // An empty value leaves the line out altogether, instead of writing PKTFROM with nothing behind
  // it.
  if (*c.packetFrom != '\0') config += "PKTFROM " + std::string(c.packetFrom) + "\r\n";
  if (c.echomail) config += "AREANAME STAT.LOCAL\r\n";
  writeFile(dir / "week.cfg", config);
  const RunResult result = runOnWeekConfig(flavour, dir.path());
  ASSERT_EQ(0, result.exitCode) << result;

  const std::vector<std::string> names = listDirectory(dir / "inbound");
  // Stops here on a wrong count, since names[0] is read next.
  ASSERT_EQ(1u, names.size());
  const std::string packet = readFileBytes(dir / "inbound" / names[0]);
  EXPECT_EQ("", packetProblem(packet));
  EXPECT_EQ(2u, wordAt(packet, PacketDestZoneOffset));
  EXPECT_EQ(5020u, wordAt(packet, PacketDestNetOffset));
  EXPECT_EQ(100u, wordAt(packet, PacketDestNodeOffset));
  // The destination is ADDRESS, so its point is 0 even where PKTFROM has point 7.
  EXPECT_EQ(0u, wordAt(packet, PacketDestPointOffset));
  EXPECT_EQ(2u, wordAt(packet, PacketOrigZoneOffset));
  EXPECT_EQ(5020u, wordAt(packet, PacketOrigNetOffset));
  EXPECT_EQ(100u, wordAt(packet, PacketOrigNodeOffset));
  // The origin line shows ADDRESS without its domain in both cases; the point of PKTFROM is seen
  // only in the MSGID, checked at the end.
  EXPECT_NE(std::string::npos, packet.find("\r * Origin: This report created by voQL (2:5020/100)\r"));
  // Checked both ways: echomail must have the line and netmail must not.
  EXPECT_EQ(c.echomail, packet.find("\rSEEN-BY: 5020/100\r") != std::string::npos);
  EXPECT_EQ(std::string::npos, packet.find("fidonet"));

  const RunResult tossed = tossWithCrashmail(dir.path());
  ASSERT_EQ(0, tossed.exitCode) << "crashmail (apt-get install crashmail) " << tossed;
  // A packet that was refused and renamed would still be in the inbound, so an empty one means it
  // was taken.
  EXPECT_TRUE(listDirectory(dir / "inbound").empty()) << joined(listDirectory(dir / "inbound")) << "\ncrashmail log:\n"
                                                      << crashmailLog(dir.path());
  // A packet can be taken and its message still be filed as bad, so this is checked apart from the
  // inbound.
  EXPECT_TRUE(messagesOfOurs(dir / "bad").empty()) << crashmailLog(dir.path());
  const std::vector<std::filesystem::path> imported = messagesOfOurs(dir / (c.echomail ? "echo" : "netmail"));
  ASSERT_EQ(1u, imported.size()) << "crashmail log:\n" << crashmailLog(dir.path());
  const std::string text = readStoredMessage(imported[0]).text;
  // The space behind the address ends it: with a domain left on, 2:5020/100.7@fidonet would not
  // match "2:5020/100.7 ".
  EXPECT_NE(std::string::npos, text.find("\x01MSGID: " + std::string(c.msgidAddress) + " ")) << text;
}

INSTANTIATE_TEST_SUITE_P(Flavours, DomainAddress,
                         testing::Combine(testing::Values(Flavour::Dos, Flavour::Os2), testing::ValuesIn(DomainCases)),
                         [](const testing::TestParamInfo<std::tuple<Flavour, DomainCase>>& info) {
                           return flavourName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
