// The report in its character set: the body's CP437 as UTF-8, texts of
// the configuration in the report's set, packet fields cut in characters
// and bytes, and whole packets from configuration files against packets
// written by hand (tests/golden/packet_*.pkt.hex).
#include "report/report_charset.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "analysis/log_statistics.h"
#include "config/config.h"
#include "platform/platform.h"
#include "report/packet.h"
#include "report/report_body.h"
#include "support/golden_packet.h"
#include "support/golden_report.h"
#include "support/temp_dir.h"

namespace {

// Each hand-written report golden, CP437 as the tables are made, turned
// into UTF-8, is its lines as written: the box drawing and the blocks as
// their Unicode characters. CP437 and CP866 keep every byte.
TEST(ReportInCharacterSet, GoldenReportsAsTheirUtf8Lines) {
  const char* const goldens[] = {
      "report_sm.vql.txt",          "report_ms.vql.txt",          "report_x.vql.txt",
      "report_empty.vql.txt",       "report_small_cells.vql.txt", "report_edges.vql.txt",
      "report_extremes.vql.txt",    "report_daily.vql.txt",       "report_daily_month_end.vql.txt",
      "report_daily_empty.vql.txt", "report_daily_edges.vql.txt", "report_daily_extremes.vql.txt",
      "e2e_week.vql.txt",           "e2e_real_logs.vql.txt",
  };
  for (const char* golden : goldens) {
    SCOPED_TRACE(golden);
    const std::string cp437 = readGoldenReport(golden, "\r\n", PlatformLabel);
    EXPECT_TRUE(sameReportBytes(readGoldenReport(golden, "\r\n", PlatformLabel, GoldenSet::Utf8),
                                reportInCharacterSet(cp437, CharacterSet::Utf8)));
    EXPECT_EQ(cp437, reportInCharacterSet(cp437, CharacterSet::Cp437));
    EXPECT_EQ(cp437, reportInCharacterSet(cp437, CharacterSet::Cp866));
  }
}

TEST(CharsetKludge, OnePerSet) {
  EXPECT_EQ("CHRS: CP437 2", charsetKludge(CharacterSet::Cp437));
  EXPECT_EQ("CHRS: CP866 2", charsetKludge(CharacterSet::Cp866));
  EXPECT_EQ("CHRS: UTF-8 4", charsetKludge(CharacterSet::Utf8));
}

// Cut in characters first, then, in UTF-8, to the bytes at a character's
// end. Ж is D0 96 in UTF-8, 86 in CP866.
TEST(PacketField, CharactersThenBytes) {
  struct Case {
    const char* name;
    bool textIsUtf8;
    CharacterSet report;
    std::string text;
    std::size_t characters;
    std::size_t bytes;
    std::string field;
  };
  const std::string zhe5 = "\xD0\x96\xD0\x96\xD0\x96\xD0\x96\xD0\x96";
  const Case cases[] = {
      {"UTF-8 to CP866, cut in characters", true, CharacterSet::Cp866, zhe5, 3, 3, "\x86\x86\x86"},
      {"UTF-8 to CP437", true, CharacterSet::Cp437, zhe5, 4, 4, "????"},
      {"UTF-8 kept, the byte limit inside a character", true, CharacterSet::Utf8, zhe5, 5, 7,
       "\xD0\x96\xD0\x96\xD0\x96"},
      {"UTF-8 kept, the character limit first", true, CharacterSet::Utf8, zhe5, 2, 35, "\xD0\x96\xD0\x96"},
      // A file that is not UTF-8 is in the report's code page, CP437 unless
      // CHARSET CP866: under UTF-8, byte 86 is CP437's å (U+00E5).
      {"code page bytes under UTF-8 are CP437", false, CharacterSet::Utf8, "\x86\x86\x86", 3, 5, "\xC3\xA5\xC3\xA5"},
      {"CP437 bytes to UTF-8", false, CharacterSet::Utf8, "\x81\xB3", 2, 35, "\xC3\xBC\xE2\x94\x82"},
      {"bytes stay bytes", false, CharacterSet::Cp437, "\x81\xB3\xFF", 2, 2, "\x81\xB3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReportSettings settings;
    settings.textIsUtf8 = c.textIsUtf8;
    settings.charSet = c.report;
    EXPECT_EQ(c.field, packetFieldOf(settings, c.text, c.characters, c.bytes));
  }
}

// The configuration files of the golden packets.
std::string join(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}
const std::string Cp866EchoUtf8 =
    join({"LOGFILE binkd.log", "ADDRESS 2:5020/100", "AREANAME stat.local", "CHARSET CP866",
          "FROMNAME \xD0\xA0\xD0\xBE\xD0\xB1\xD0\xBE\xD1\x82 "
          "\xD1\x81\xD1\x82\xD0\xB0\xD1\x82\xD0\xB8\xD1\x81\xD1\x82\xD0\xB8\xD0\xBA\xD0\xB8",
          "SUBJECT \xD0\xA2\xD1\x80\xD0\xB0\xD1\x84\xD0\xB8\xD0\xBA \xD0\xB7\xD0\xB0 "
          "\xD0\xBD\xD0\xB5\xD0\xB4\xD0\xB5\xD0\xBB\xD1\x8E",
          "ORIGIN \xD0\xA1\xD1\x82\xD0\xB0\xD0\xBD\xD1\x86\xD0\xB8\xD1\x8F "
          "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0",
          "OPTIONS X"});
const std::string Cp866EchoCp866 =
    join({"LOGFILE binkd.log", "ADDRESS 2:5020/100", "AREANAME stat.local", "CHARSET CP866",
          "FROMNAME \x90\xAE\xA1\xAE\xE2 \xE1\xE2\xA0\xE2\xA8\xE1\xE2\xA8\xAA\xA8",
          "SUBJECT \x92\xE0\xA0\xE4\xA8\xAA \xA7\xA0 \xAD\xA5\xA4\xA5\xAB\xEE",
          "ORIGIN \x91\xE2\xA0\xAD\xE6\xA8\xEF \x8C\xAE\xE1\xAA\xA2\xA0", "OPTIONS X"});
const std::string Utf8EchoCuts = join({
    "LOGFILE binkd.log",
    "ADDRESS 2:5020/100",
    "AREANAME ru.stat.\xD1\x82\xD1\x80\xD0\xB0\xD1\x84\xD0\xB8\xD0\xBA.\xD1\x83\xD0\xB7\xD0\xBB\xD0\xBE\xD0\xB2."
    "\xD0\xBC\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD1\x8B.\xD0\xB8.\xD0\xBE\xD0\xB1\xD0\xBB\xD0\xB0\xD1\x81\xD1\x82"
    "\xD0\xB8",
    "CHARSET utf-8",
    "FROMNAME \xD0\xA0\xD0\xBE\xD0\xB1\xD0\xBE\xD1\x82 "
    "\xD1\x81\xD1\x82\xD0\xB0\xD1\x82\xD0\xB8\xD1\x81\xD1\x82\xD0\xB8\xD0\xBA\xD0\xB8 "
    "\xD1\x83\xD0\xB7\xD0\xBB\xD0\xB0",
    "SUBJECT \xD0\xA2\xD1\x80\xD0\xB0\xD1\x84\xD0\xB8\xD0\xBA \xD1\x83\xD0\xB7\xD0\xBB\xD0\xBE\xD0\xB2 "
    "\xD0\xB7\xD0\xB0 \xD0\xBD\xD0\xB5\xD0\xB4\xD0\xB5\xD0\xBB\xD1\x8E: "
    "\xD1\x81\xD0\xB5\xD1\x81\xD1\x81\xD0\xB8\xD0\xB8, \xD0\xBF\xD0\xBE\xD1\x87\xD1\x82\xD0\xB0 "
    "\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB\xD1\x8B",
    "ORIGIN \xD0\xA1\xD1\x82\xD0\xB0\xD0\xBD\xD1\x86\xD0\xB8\xD1\x8F \xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2"
    "\xD0\xB0 \xE2\x9C\x93",
    "OPTIONS X",
});
const std::string Cp437Unshown = join({
    "LOGFILE binkd.log",
    "ADDRESS 2:5020/100",
    "SYSOP J\xC3\xBCrgen M\xC3\xBCller \xE2\x9C\x93",
    "FROMNAME \xD0\xA0\xD0\xBE\xD0\xB1\xD0\xBE\xD1\x82 \xE2\x98\xBA",
    "SUBJECT Weekly traffic of 2:5020/100 and all its links: \xC3\x9F\xC3\x9F\xC3\x9F",
    "ORIGIN Caf\xC3\xA9 \xE2\x84\x96 5",
    "OPTIONS X",
});
const std::string Cp437BytesUtf8 = join({
    "LOGFILE binkd.log",
    "ADDRESS 2:5020/100",
    "CHARSET UTF-8",
    "SYSOP J\x81rgen",
    "FROMNAME " + std::string(20, '\x81'),
    "SUBJECT Stra\xE1"
    "e",
    "ORIGIN Caf\x82",
    "OPTIONS M",
});

struct PacketCase {
  const char* name;
  std::string config;
  const char* golden;
};
const PacketCase PacketCases[] = {
    {"CP866 from UTF-8 text", Cp866EchoUtf8, "packet_cp866_echomail.pkt.hex"},
    {"CP866 from CP866 bytes", Cp866EchoCp866, "packet_cp866_echomail.pkt.hex"},
    {"CP866 from UTF-8 text behind a byte order mark", "\xEF\xBB\xBF" + Cp866EchoUtf8, "packet_cp866_echomail.pkt.hex"},
    {"UTF-8 with cuts inside characters", Utf8EchoCuts, "packet_utf8_echomail_cuts.pkt.hex"},
    {"CP437 from UTF-8 text of three pages", Cp437Unshown, "packet_cp437_unshown_netmail.pkt.hex"},
    {"UTF-8 from CP437 bytes, with a table", Cp437BytesUtf8, "packet_cp437_bytes_utf8.pkt.hex"},
};

class PacketCharset : public testing::TestWithParam<PacketCase> {};

// The configuration read from its file as a run reads it, the body made
// and turned into the report's set, the packet built around it with the
// golden's clock and serial.
TEST_P(PacketCharset, MatchesItsGolden) {
  const PacketCase& c = GetParam();
  TempDir dir{"voql-charset"};
  const std::string path = (dir / "week.cfg").string();
  std::ofstream(path, std::ios::binary) << c.config;
  const ReportSettings settings = readConfiguration(path);
  LogStatistics statistics;
  statistics.periodStart = "16 Dec 14:39:09";
  statistics.periodEnd = "16 Dec 18:40:00";
  const std::string body = reportInCharacterSet(reportBody(settings, statistics), settings.charSet);
  const PacketHeaders headers = buildHeaders(settings, {1999, 3, 9}, {18, 59, 59}, 921092399);
  EXPECT_TRUE(sameBytes(readGoldenPacket(c.golden), packetBytes(settings, headers, body)));
}

INSTANTIATE_TEST_SUITE_P(Configurations, PacketCharset, testing::ValuesIn(PacketCases),
                         [](const testing::TestParamInfo<PacketCase>& info) {
                           std::string name;
                           for (const char ch : std::string(info.param.name)) {
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           }
                           return name;
                         });

}  // namespace
