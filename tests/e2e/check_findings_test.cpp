// --check on what the packet makes of a configuration's texts, on text
// read in another set than the sysop likely meant, and on how a finding is
// shown: one table of configurations (UTF-8, CP866 and CP437 files) with
// the findings and the exit code each gives, run with both flavours.
#include <gtest/gtest.h>

#include <string>

#include "e2e/e2e_support.h"

namespace {

class CheckFindingsTest : public testing::TestWithParam<Flavour> {};

std::string times(int count, const std::string& text) {
  std::string result;
  for (int i = 0; i < count; ++i) result += text;
  return result;
}

// Ж (U+0416) in UTF-8: one character, two bytes.
const std::string Zhe = "\xD0\x96";
// Отчёт in UTF-8 (О D0 9E, т D1 82, ч D1 87, ё D1 91, т D1 82) and in
// CP866 (8E E2 E7 F1 E2: no byte pair of it is a UTF-8 character).
const std::string OtchetUtf8 = "\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82";
const std::string OtchetCp866 = "\x8E\xE2\xE7\xF1\xE2";
// Grüße in CP437: ü 0x81, ß 0xE1.
const std::string GrusseCp437 =
    "Gr\x81\xE1"
    "e";
// 😀 (U+1F600): four bytes.
const std::string Emoji = "\xF0\x9F\x98\x80";

const std::string Start = "LOGFILE binkd.log\nADDRESS 2:5020/100\nPKTPATH in\n";  // lines 1-3
const std::string Netmail = Start + "SYSOP Max Sysop\n";                          // line 4
const std::string Echo = Start + "AREANAME STAT\n";                               // line 4

// The finding on the first byte above 0x7F of a file that is not UTF-8
// and names no CHARSET; where gives the line, the byte and its column.
std::string readAsCp437(const std::string& where) {
  return where +
         " is the first above 0x7F of a file that is no UTF-8: its text is read as CP437, for no CHARSET "
         "names its set; CHARSET CP866 reads it as CP866, CHARSET CP437 as CP437\n";
}

struct Case {
  const char* name;
  std::string config;
  int exitCode;
  std::string output;
};

const Case Cases[] = {
    {"a good netmail", Netmail, 0, ""},
    {"a good echomail", Echo, 0, ""},

    // What the packet cuts, by its own limits.
    {"a UTF-8 from-name of 20 characters, 40 bytes", Echo + "CHARSET UTF-8\nFROMNAME " + times(20, Zhe) + "\n", 1,
     "week.cfg:6: FROMNAME has 20 characters, 40 bytes in UTF-8; the packet's from-name holds 35 bytes: "
     "17 characters arrive, \"" +
         times(17, Zhe) + "\"\n"},
    {"a UTF-8 sysop beyond 35 characters and bytes", Start + "CHARSET UTF-8\nSYSOP " + times(40, Zhe) + "\n", 1,
     "week.cfg:5: SYSOP has 40 characters, 80 bytes in UTF-8; the packet's to-name holds 35 characters and "
     "35 bytes: 17 characters arrive, \"" +
         times(17, Zhe) + "\"\n"},
    // In CP866 each of them is one byte: 35 of them fit.
    {"the same letters under CP866", Start + "CHARSET CP866\nSYSOP " + times(35, Zhe) + "\n", 0, ""},
    {"a UTF-8 subject of 40 characters, 80 bytes", Echo + "CHARSET UTF-8\nSUBJECT " + times(40, Zhe) + "\n", 1,
     "week.cfg:6: SUBJECT has 40 characters, 80 bytes in UTF-8; the packet's subject holds 71 bytes: "
     "35 characters arrive, \"" +
         times(35, Zhe) + "\"\n"},
    {"a subject of 51 characters", Echo + "SUBJECT " + std::string(51, 's') + "\n", 1,
     "week.cfg:5: SUBJECT has 51 characters; the packet's subject holds 50 characters: 50 characters arrive, \"" +
         std::string(50, 's') + "\"\n"},
    {"a subject of 50 characters", Echo + "SUBJECT " + std::string(50, 's') + "\n", 0, ""},
    {"an area of 33 characters", Start + "AREANAME ru.very.long.statistics.area.name\n", 1,
     "week.cfg:4: AREANAME has 33 characters; the packet's area tag holds 30 characters: the tosser sees the "
     "area \"RU.VERY.LONG.STATISTICS.AREA.N\"\n"},
    // " * Origin: " (11) + 59 + " (" (2) + "2:5020/100" (10) + ")" (1) = 83.
    {"an origin line of 83 characters", Echo + "ORIGIN " + std::string(59, 'o') + "\n", 1,
     "week.cfg:5: the origin line \" * Origin: " + std::string(59, 'o') +
         " (2:5020/100)\" has 83 characters, where FTS-0004 allows 79\n"},
    {"an origin line of 79 characters", Echo + "ORIGIN " + std::string(55, 'o') + "\n", 0, ""},
    {"netmail without SYSOP", Start, 1,
     "week.cfg: netmail without a SYSOP name: the message is addressed to an empty name\n"},

    // Text read in another set.
    {"a CP866 file without CHARSET", Echo + "SUBJECT " + OtchetCp866 + "\n", 1,
     readAsCp437("week.cfg:5: byte 0x8E in column 9")},
    {"a CP866 file under CHARSET CP866", Echo + "CHARSET CP866\nSUBJECT " + OtchetCp866 + "\n", 0, ""},
    {"CHARSET UTF-8 over a CP866 file", Echo + "CHARSET UTF-8\nSUBJECT " + OtchetCp866 + "\n", 1,
     "week.cfg:6: byte 0x8E in column 9 is the first above 0x7F of a file that is no UTF-8: its text is read "
     "as CP437 (CHARSET UTF-8 sets the report's set, not the file's); CHARSET CP866 reads it as CP866\n"},
    {"a CP437 file without CHARSET", Echo + "SUBJECT " + GrusseCp437 + "\n", 1,
     readAsCp437("week.cfg:5: byte 0x81 in column 11")},
    {"a CP437 file under CHARSET CP437", Echo + "CHARSET CP437\nSUBJECT " + GrusseCp437 + "\n", 0, ""},
    {"a UTF-8 file under CHARSET UTF-8", Echo + "CHARSET UTF-8\nSUBJECT " + OtchetUtf8 + "\n", 0, ""},
    // SUBJECT's bytes: D0 9E (col 9-10), D1 82 (11-12), D1 (13) and the
    // Ctrl-Z; what follows it is not read.
    {"a Ctrl-Z inside a UTF-8 character",
     Echo + "SUBJECT " + OtchetUtf8.substr(0, 5) + "\x1A" + OtchetUtf8.substr(5) + "\nSYSOP x\n", 1,
     "week.cfg:5: the UTF-8 character that starts in column 13 is cut short by a Ctrl-Z, while the file holds "
     "UTF-8 characters: the whole file is read as CP437, its UTF-8 characters too\n" +
         readAsCp437("week.cfg:5: byte 0xD0 in column 9")},
    {"the file's end inside a UTF-8 character", Echo + "SUBJECT " + OtchetUtf8.substr(0, 5), 1,
     "week.cfg:5: the UTF-8 character that starts in column 13 is cut short by the file's end, while the file "
     "holds UTF-8 characters: the whole file is read as CP437, its UTF-8 characters too\n" +
         readAsCp437("week.cfg:5: byte 0xD0 in column 9")},
    {"one CP866 byte in a UTF-8 file", Echo + "CHARSET UTF-8\nSUBJECT " + OtchetUtf8 + "\n; \x8E\n", 1,
     "week.cfg:6: byte 0xD0 in column 9 is the first above 0x7F of a file that is no UTF-8: its text is read "
     "as CP437 (CHARSET UTF-8 sets the report's set, not the file's); CHARSET CP866 reads it as CP866\n"
     "week.cfg:7: byte 0x8E in column 3 is no UTF-8, while the file holds UTF-8 characters: the whole file is "
     "read as CP437, its UTF-8 characters too\n"},

    // How a finding shows a line's text.
    {"U+2028 and a byte order mark inside a line", Netmail + "Hello\xE2\x80\xA8there x\nHiding\xEF\xBB\xBFthere x\n", 1,
     "week.cfg:5: \"Hello\\u{2028}there\" is no keyword: the line is ignored\n"
     "week.cfg:6: \"Hiding\\u{feff}there\" is no keyword: the line is ignored\n"},
    {"ESC, OSC and BEL", Netmail + "Hello\x1b[2J\x1b]0;pwned\x07 x\n", 1,
     "week.cfg:5: \"Hello\\x1b[2J\\x1b]0;pwned\\x07\" is no keyword: the line is ignored\n"},
    {"a byte that starts no UTF-8 character", Netmail + "CHARSET CP866\nHello\x8E x\n", 1,
     "week.cfg:6: \"Hello\\x8e\" is no keyword: the line is ignored\n"},
    // 78 characters, 312 bytes.
    {"the line limit is in bytes", Netmail + ";" + times(78, Emoji) + "\n", 1,
     "week.cfg:5: line longer than 255 bytes: the rest is ignored\n"},

    // Findings of the lines and of the whole file, in line order.
    {"findings in line order",
     "LOGFILE missing.log\nADDRESS 2:5020/100\nPKTPATH in\n; the week's traffic\nFROMNAME Traffic Robot\n"
     "AREANAME ru.very.long.statistics.area.name\nSUBJECT \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\n"
     "PKTPAHT in\nOPTIONS SX\n",
     1,
     "week.cfg:1: LOGFILE \"missing.log\" not found: a run ends with exit code 6\n"
     "week.cfg:6: AREANAME has 33 characters; the packet's area tag holds 30 characters: the tosser sees the "
     "area \"RU.VERY.LONG.STATISTICS.AREA.N\"\n"
     "week.cfg:7: SUBJECT holds characters CP437 cannot show, each written as \"?\": \"\xD0\x9F\" \"\xD1\x80\" "
     "\"\xD0\xB8\" \"\xD0\xB2\" \"\xD0\xB5\" \"\xD1\x82\"; CHARSET CP866 or CHARSET UTF-8 would keep them\n"
     "week.cfg:8: \"PKTPAHT\" is no keyword: the line is ignored; did you mean PKTPATH?\n"
     "week.cfg:9: OPTIONS letter \"X\" selects no table (S, M, C, D, H do)\n"},
};

TEST_P(CheckFindingsTest, FindingsAndExitCodes) {
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::filesystem::create_directories(dir / "in");
    writeFile(dir / "binkd.log", "\n");
    writeFile(dir / "week.cfg", c.config);
    RunOptions options;
    options.args = {"--check", "week.cfg"};
    options.workDir = dir.path();
    options.separateErrors = true;
    const RunResult result = runFlavour(GetParam(), options);
    EXPECT_EQ(c.exitCode, result.exitCode) << result;
    EXPECT_EQ(c.output, result.output);
    EXPECT_EQ("", result.errors);
  }
}

INSTANTIATE_TEST_SUITE_P(Flavours, CheckFindingsTest, testing::Values(Flavour::Dos, Flavour::Os2),
                         [](const testing::TestParamInfo<Flavour>& info) { return flavourName(info.param); });

}  // namespace
