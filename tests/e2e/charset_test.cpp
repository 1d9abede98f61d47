// CHARSET end to end, both flavours: for a configuration of ASCII text
// the UTF-8 report is exactly what iconv makes of the CP437 one and the
// CP866 report is the CP437 one but for its kludge; a configuration
// behind a byte order mark runs; --check names a CHARSET value none of
// the three; and crashmail tosses Cyrillic echomail in CP866 and in UTF-8
// and keeps its text and kludge.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/crashmail_support.h"
#include "e2e/e2e_support.h"
#include "report/packet_format.h"
#include "support/golden_report.h"
#include "text/crc32.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* FixedPacketName = "36E6C12F.PKT";

// The real binkd log has sessions, failed calls and several days: every
// table, the daily bars' blocks included, has rows.
std::string realLog() { return readFileBytes(fs::path(VOQL_SOURCE_DIR) / "tests" / "fixtures" / "binkd-real.log"); }

// The system's own converter, as a sysop would run it.
std::string iconvFromCp437(const fs::path& dir, const std::string& bytes) {
  writeFile(dir / "iconv.in", bytes);
  RunOptions options;
  options.args = {"-f", "CP437", "-t", "UTF-8", (dir / "iconv.in").string()};
  options.separateErrors = true;
  const RunResult result = runExecutable("iconv", options);
  EXPECT_EQ(0, result.exitCode) << "iconv (glibc's, in libc-bin) " << result << result.errors;
  return result.output;
}

// The text of the packet's one message: from behind the subject's zero
// to its closing zero.
std::string messageText(const std::string& packet) {
  std::size_t at = PacketHeaderSize + MessageDateOffset;
  for (int field = 0; field < 4 && at < packet.size(); ++field) at = packet.find('\0', at) + 1;
  const std::size_t end = packet.find('\0', at);
  return at <= packet.size() && end != std::string::npos ? packet.substr(at, end - at) : "";
}

// The text without its kludge lines of the given names.
std::string withoutKludges(std::string text, std::initializer_list<std::string_view> names) {
  for (const std::string_view name : names) {
    const std::size_t at = text.find("\x01" + std::string(name));
    if (at == std::string::npos) continue;
    text.erase(at, text.find('\r', at) + 1 - at);
  }
  return text;
}

class CharsetRun : public testing::TestWithParam<Flavour> {
 protected:
  // The report of the configuration (with CHARSET set, or none), written
  // into out/, with the clock fixed.
  std::string report(const std::string& config, const std::string& charset) {
    const fs::path out = dir_ / ("out-" + (charset.empty() ? std::string("none") : charset));
    fs::create_directories(out);
    writeFile(dir_ / "week.cfg",
              config + "PKTPATH " + out.string() + "\n" + (charset.empty() ? "" : "CHARSET " + charset + "\n"));
    RunOptions run;
    run.args = {"week.cfg"};
    run.workDir = dir_.path();
    run.fakeTime = FixedClock;
    const RunResult result = runFlavour(GetParam(), run);
    EXPECT_EQ(0, result.exitCode) << result;
    const std::vector<std::string> names = listDirectory(out);
    EXPECT_EQ(1u, names.size()) << result;
    return names.empty() ? "" : readFileBytes(out / names[0]);
  }
  void SetUp() override { writeFile(dir_ / "binkd.log", realLog()); }

  TempDir dir_;
};

const std::string AsciiConfig = "LOGFILE binkd.log\nOPTIONS smcd\nASCIIOUT\n; a configuration of ASCII text\n";
const std::string PacketConfig =
    "LOGFILE binkd.log\nOPTIONS smcd\nADDRESS 2:5020/100\nAREANAME STAT.LOCAL\nSYSOP Max Sysop\n"
    "FROMNAME Stats Robot\nSUBJECT Weekly traffic\nORIGIN Loopback BBS\n";

TEST_P(CharsetRun, AsciiReportInUtf8IsIconvOfCp437AndCp866IsCp437) {
  const std::string none = report(AsciiConfig, "");
  const std::string cp437 = report(AsciiConfig, "CP437");
  const std::string cp866 = report(AsciiConfig, "CP866");
  const std::string utf8 = report(AsciiConfig, "UTF-8");
  ASSERT_NE(std::string::npos, cp437.find('\xDB')) << "the daily bars are missing: no block to turn";
  EXPECT_TRUE(sameReportBytes(none, cp437));
  EXPECT_TRUE(sameReportBytes(cp437, cp866));
  EXPECT_EQ(iconvFromCp437(dir_.path(), cp437), utf8);
  EXPECT_NE(std::string::npos, utf8.find("\xE2\x94\x82")) << "no U+2502 in the UTF-8 report";
}

TEST_P(CharsetRun, PacketMessageInUtf8IsIconvOfCp437AndCp866IsCp437ButTheKludge) {
  const std::string cp437 = report(PacketConfig, "");
  const std::string cp866 = report(PacketConfig, "cp866");
  const std::string utf8 = report(PacketConfig, "utf-8");
  EXPECT_EQ("", packetProblem(utf8, "CHRS: UTF-8 4"));
  EXPECT_EQ("", packetProblem(cp866, "CHRS: CP866 2"));
  // CP866: the same body; the kludge differs, and so the serial, which
  // covers it: two packets of one log in two sets are two messages.
  std::string expected866 = cp437;
  const std::string kludge437 =
      "\x01"
      "CHRS: CP437 2\r";
  const std::size_t kludge = expected866.find(kludge437);
  ASSERT_NE(std::string::npos, kludge);
  expected866.replace(kludge, kludge437.size(),
                      "\x01"
                      "CHRS: CP866 2\r");
  const std::string serial437 = msgidSerial(cp437);
  ASSERT_EQ(8u, serial437.size());
  expected866.replace(expected866.find(serial437), serial437.size(), msgidSerial(cp866));
  EXPECT_EQ(expected866, cp866);
  EXPECT_NE(serial437, msgidSerial(cp866));
  EXPECT_EQ(hexName(FixedSeconds ^ crc32(packetSerialBytes(cp866)), ""), msgidSerial(cp866));
  // UTF-8: the headers are the same (the configuration's text is ASCII),
  // the message text is iconv's, but for the MSGID (its serial is of the
  // message as written) and the kludge.
  EXPECT_EQ(cp437.substr(0, PacketHeaderSize + MessageDateOffset),
            utf8.substr(0, PacketHeaderSize + MessageDateOffset));
  const std::string text437 = messageText(cp437);
  const std::string text8 = messageText(utf8);
  EXPECT_EQ(iconvFromCp437(dir_.path(), withoutKludges(text437, {"MSGID", "CHRS"})),
            withoutKludges(text8, {"MSGID", "CHRS"}));
  EXPECT_NE(std::string::npos, text8.find("\x01"
                                          "CHRS: UTF-8 4\r"));
  const std::string covered = packetSerialBytes(utf8);
  ASSERT_FALSE(covered.empty());
  EXPECT_EQ(hexName(FixedSeconds ^ crc32(covered), ""), msgidSerial(text8));
  EXPECT_NE(msgidSerial(text437), msgidSerial(text8));
}

// Some editors save a configuration with a byte order mark; its first
// line is a line like any other.
TEST_P(CharsetRun, ConfigurationBehindAByteOrderMarkRuns) {
  const std::string plain = report(AsciiConfig, "");
  const std::string marked = report("\xEF\xBB\xBF" + AsciiConfig, "");
  EXPECT_TRUE(sameReportBytes(plain, marked));
}

// --check: a CHARSET value none of the three, and a packet text the set
// cannot show, are findings (exit code 1).
TEST_P(CharsetRun, CheckNamesCharsetFindings) {
  fs::create_directories(dir_ / "in");
  writeFile(dir_ / "week.cfg",
            "LOGFILE binkd.log\nADDRESS 2:5020/100\nPKTPATH in\nCHARSET KOI8-R\n"
            "SUBJECT \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\nSYSOP Max Sysop\n");
  RunOptions options;
  options.args = {"--check", "week.cfg"};
  options.workDir = dir_.path();
  options.separateErrors = true;
  const RunResult result = runFlavour(GetParam(), options);
  EXPECT_EQ(1, result.exitCode) << result;
  EXPECT_EQ(
      "week.cfg:4: CHARSET \"KOI8-R\" is none of CP437, CP866, UTF-8: the line is ignored\n"
      "week.cfg:5: SUBJECT holds characters CP437 cannot show, each written as \"?\": \"\xD0\x9F\" \"\xD1\x80\" "
      "\"\xD0\xB8\" \"\xD0\xB2\" \"\xD0\xB5\" \"\xD1\x82\"; CHARSET CP866 or CHARSET UTF-8 would keep them\n",
      result.output);
}

INSTANTIATE_TEST_SUITE_P(Flavours, CharsetRun, testing::Values(Flavour::Dos, Flavour::Os2),
                         [](const testing::TestParamInfo<Flavour>& info) { return flavourName(info.param); });

// Cyrillic echomail through crashmail: the configuration in UTF-8, the
// report in CP866 or UTF-8; the stored message has the names, the subject,
// the kludge and the origin line as written into the packet.
struct TossCase {
  const char* name;
  const char* charset;
  const char* kludge;
  std::string fromName, subject, origin;  // as the packet holds them
};

// Робот, Трафик за неделю, Станция Москва: CP866 from the code page's
// table, UTF-8 from U+0410..U+044F.
const TossCase TossCases[] = {
    {"Cp866", "CP866", "CHRS: CP866 2", "\x90\xAE\xA1\xAE\xE2",
     "\x92\xE0\xA0\xE4\xA8\xAA \xA7\xA0 \xAD\xA5\xA4\xA5\xAB\xEE",
     "\x91\xE2\xA0\xAD\xE6\xA8\xEF \x8C\xAE\xE1\xAA\xA2\xA0"},
    {"Utf8", "UTF-8", "CHRS: UTF-8 4", "\xD0\xA0\xD0\xBE\xD0\xB1\xD0\xBE\xD1\x82",
     "\xD0\xA2\xD1\x80\xD0\xB0\xD1\x84\xD0\xB8\xD0\xBA \xD0\xB7\xD0\xB0 "
     "\xD0\xBD\xD0\xB5\xD0\xB4\xD0\xB5\xD0\xBB\xD1\x8E",
     "\xD0\xA1\xD1\x82\xD0\xB0\xD0\xBD\xD1\x86\xD0\xB8\xD1\x8F \xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0"},
};

void PrintTo(const TossCase& c, std::ostream* out) { *out << c.name; }

class CharsetToss : public testing::TestWithParam<std::tuple<Flavour, TossCase>> {
 protected:
  TempDir dir;
};

TEST_P(CharsetToss, CrashmailKeepsTextAndKludge) {
  const auto& [flavour, c] = GetParam();
  const fs::path inbound = dir / "inbound";
  writeCrashmailSetUp(dir.path(), "2:5020/100", "2:5020/100");
  writeFile(dir / "binkd.log", BinkdLog);
  writeFile(dir / "week.cfg", "LOGFILE " + (dir / "binkd.log").string() + "\r\nADDRESS 2:5020/100\r\nPKTPATH " +
                                  inbound.string() + "\r\nOPTIONS SMD\r\nAREANAME stat.local\r\nCHARSET " + c.charset +
                                  "\r\nFROMNAME \xD0\xA0\xD0\xBE\xD0\xB1\xD0\xBE\xD1\x82\r\n"
                                  "SUBJECT \xD0\xA2\xD1\x80\xD0\xB0\xD1\x84\xD0\xB8\xD0\xBA \xD0\xB7\xD0\xB0 "
                                  "\xD0\xBD\xD0\xB5\xD0\xB4\xD0\xB5\xD0\xBB\xD1\x8E\r\n"
                                  "ORIGIN \xD0\xA1\xD1\x82\xD0\xB0\xD0\xBD\xD1\x86\xD0\xB8\xD1\x8F "
                                  "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0\r\n");
  RunOptions run;
  run.args = {(dir / "week.cfg").string()};
  run.workDir = dir.path();
  run.fakeTime = FixedClock;
  const RunResult report = runFlavour(flavour, run);
  ASSERT_EQ(0, report.exitCode) << report;
  ASSERT_EQ(std::vector<std::string>{FixedPacketName}, listDirectory(inbound)) << report;
  const std::string packet = readFileBytes(inbound / FixedPacketName);
  // What was written: the message text from the MSGID line to the origin
  // line's end (the tosser acts on the AREA and SEEN-BY lines itself).
  const std::size_t from = packet.find("\x01MSGID: ");
  const std::string originLine = " * Origin: " + c.origin + " (2:5020/100)\r";
  const std::size_t to = packet.find(originLine);
  ASSERT_NE(std::string::npos, from);
  ASSERT_NE(std::string::npos, to) << "no origin line in the report's set";
  const std::string written = packet.substr(from, to + originLine.size() - from);
  ASSERT_NE(std::string::npos, written.find(std::string("\x01") + c.kludge + "\r"));

  const RunResult tossed = tossWithCrashmail(dir.path());
  ASSERT_EQ(0, tossed.exitCode) << "crashmail " << tossed << "\ncrashmail log:\n" << crashmailLog(dir.path());
  EXPECT_TRUE(listDirectory(inbound).empty()) << "crashmail log:\n" << crashmailLog(dir.path());
  EXPECT_TRUE(messagesOfOurs(dir / "bad").empty()) << "crashmail log:\n" << crashmailLog(dir.path());
  const std::vector<fs::path> imported = messagesOfOurs(dir / "echo");
  ASSERT_EQ(1u, imported.size()) << "crashmail log:\n" << crashmailLog(dir.path());
  const StoredMessage message = readStoredMessage(imported[0]);
  EXPECT_EQ(c.fromName, message.fromName);
  EXPECT_EQ("All", message.toName);
  EXPECT_EQ(c.subject, message.subject);
  EXPECT_NE(std::string::npos, message.text.find(written))
      << "the stored text does not hold the message as written\ncrashmail log:\n"
      << crashmailLog(dir.path());
}

INSTANTIATE_TEST_SUITE_P(Flavours, CharsetToss,
                         testing::Combine(testing::Values(Flavour::Dos, Flavour::Os2), testing::ValuesIn(TossCases)),
                         [](const testing::TestParamInfo<std::tuple<Flavour, TossCase>>& info) {
                           return flavourName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
