// CHARSET, and configuration text read as it is written: UTF-8 counted in
// code points when the whole file is valid UTF-8, bytes of the report's
// code page otherwise, and a byte order mark skipped.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "config/config.h"
#include "support/temp_dir.h"

namespace {

std::string times(int n, const std::string& piece) {
  std::string text;
  for (int i = 0; i < n; ++i) text += piece;
  return text;
}

// Ж and я in UTF-8 and Ж in CP866.
const std::string Zhe = "\xD0\x96";
const std::string Ya = "\xD1\x8F";
const std::string Cp866Zhe = "\x86";

// CHARSET comes last in the keyword strings: what selected a keyword
// before still selects it (the other keywords' table holds them all), and
// CH is the shortest form.
TEST(CharsetKeyword, CodeAndShortestForm) {
  struct Case {
    const char* word;
    std::uint16_t code;
  };
  const Case cases[] = {
      {"CHARSET", 125},
      {"CH", 125},
      {"CHAR", 125},
      {"CHARSE", 125},
      {"C", 46},  // first met inside SUBJECT:
                  // selects nothing
      {"SET", 129},
      {"ARSET", 127},
      {"CHARSET=", 0},
      {"CHARSETS", 0},
      {"SYSOP", 101},
      {"ASCIIOUT", 107},
      {"FROMNAME", 116},
      {"FROMN", 116},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(c.code, keywordCode(c.word));
  }
}

TEST(CharsetKeyword, ValueRules) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::string charSetName;
    CharacterSet charSet;
  };
  const Case cases[] = {
      {"none: CP437", {}, "", CharacterSet::Cp437},
      {"CP866", {"CHARSET CP866"}, "CP866", CharacterSet::Cp866},
      {"upper-cased", {"charset utf-8"}, "UTF-8", CharacterSet::Utf8},
      {"shortest form", {"CH cp437"}, "CP437", CharacterSet::Cp437},
      {"word 2 only", {"CHARSET UTF-8 please"}, "UTF-8", CharacterSet::Utf8},
      {"first wins", {"CHARSET CP866", "CHARSET UTF-8"}, "CP866", CharacterSet::Cp866},
      {"another value ignores the line", {"CHARSET KOI8-R"}, "", CharacterSet::Cp437},
      {"and a later line still decides", {"CHARSET UTF8", "CHARSET CP866"}, "CP866", CharacterSet::Cp866},
      {"no value", {"CHARSET"}, "", CharacterSet::Cp437},
      {"C alone is no keyword", {"C UTF-8"}, "", CharacterSet::Cp437},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReportSettings s;
    for (const std::string& line : c.lines) applyConfigurationLine(line, &s);
    EXPECT_EQ(c.charSetName, s.charSetName);
    s.logFile = "binkd.log";
    applyConfigurationDefaults(&s);
    EXPECT_EQ(c.charSet, s.charSet);
  }
}

// The configuration's text set: UTF-8 as read, else the report's code
// page, so that CP866 bytes under CHARSET CP866 are Cyrillic.
TEST(CharsetKeyword, ConfigurationTextSet) {
  struct Case {
    bool utf8;
    CharacterSet report;
    CharacterSet text;
  };
  const Case cases[] = {
      {true, CharacterSet::Cp437, CharacterSet::Utf8},   {true, CharacterSet::Cp866, CharacterSet::Utf8},
      {true, CharacterSet::Utf8, CharacterSet::Utf8},    {false, CharacterSet::Cp437, CharacterSet::Cp437},
      {false, CharacterSet::Cp866, CharacterSet::Cp866}, {false, CharacterSet::Utf8, CharacterSet::Cp437},
  };
  for (const Case& c : cases) {
    ReportSettings s;
    s.textIsUtf8 = c.utf8;
    s.charSet = c.report;
    EXPECT_EQ(c.text, configurationTextSet(s));
  }
}

class ConfigurationText : public testing::Test {
 protected:
  ReportSettings read(const std::string& bytes) {
    const std::string path = (dir / "week.cfg").string();
    std::ofstream(path, std::ios::binary) << bytes;
    return readConfiguration(path);
  }
  TempDir dir{"voql-charset"};
};

// Each field as read: a UTF-8 file counts characters, any other file
// bytes. The values are built so that the two readings differ.
TEST_F(ConfigurationText, ReadAsWritten) {
  struct Case {
    const char* name;
    std::string bytes;
    bool utf8;
    Text ReportSettings::*field;
    std::string value;
  };
  const std::string base = "LOGFILE binkd.log\nASCIIOUT\n";
  // A line of 256 bytes: "LOGFILE /a" and 123 Ж; the 255-byte limit
  // falls inside the last Ж.
  const std::string longPath = "LOGFILE /a" + times(123, Zhe) + "\nASCIIOUT\n";
  // Comments that put the first byte of a Ж at offset 4095, the last
  // byte of the reader's first 4096-byte block, and its second at 4096.
  const std::string acrossBlocks = ";" + std::string(4093, 'x') + "\n" + Zhe + "\n";
  const Case cases[] = {
      {"ASCII", base + "SYSOP Joe Bloggs\n", false, &ReportSettings::sysop, "Joe Bloggs"},
      // Column 8 (7) is the blank behind the keyword.
      {"SUBJECT columns 8 to 79 in characters", base + "SUBJECT " + times(80, Zhe) + "\n", true,
       &ReportSettings::subject, times(71, Zhe)},
      {"ORIGIN columns 7 to 66 in characters", base + "ORIGIN " + times(70, Ya) + "\n", true, &ReportSettings::origin,
       times(59, Ya)},
      {"SYSOP cut to 60 characters", base + "SYSOP " + times(70, Zhe) + "\n", true, &ReportSettings::sysop,
       times(60, Zhe)},
      {"FROMNAME cut to 36 characters", base + "FROMNAME a" + times(40, Zhe) + "\n", true, &ReportSettings::fromName,
       "a" + times(35, Zhe)},
      {"AREANAME cut to 60 characters, ASCII upper-cased", base + "AREANAME r" + times(70, Zhe) + "\n", true,
       &ReportSettings::areaName, "R" + times(59, Zhe)},
      {"OPTIONS takes each character once", base + "OPTIONS s" + Zhe + "m" + Zhe + Ya + "\n", true,
       &ReportSettings::options, "S" + Zhe + "M" + Ya},
      {"and each byte once in any other file", base + "OPTIONS s" + Zhe + "\xD0\x97\nSYSOP \xFF\n", false,
       &ReportSettings::options, "S\xD0\x96\x97"},
      {"an abbreviation takes the full keyword's column, in characters",
       base + "SU " + times(4, Zhe) + " " + times(3, Ya) + "\n", true, &ReportSettings::subject, times(3, Ya)},
      {"a character the line limit cuts short is dropped", longPath, true, &ReportSettings::logFile,
       "/a" + times(122, Zhe)},
      {"a character across two read blocks", acrossBlocks + base + "SYSOP " + times(70, Zhe) + "\n", true,
       &ReportSettings::sysop, times(60, Zhe)},
      {"bytes behind a Ctrl-Z do not count", base + "SYSOP " + times(70, Zhe) + "\n\x1a\xFF\xFE", true,
       &ReportSettings::sysop, times(60, Zhe)},
      {"CP866 bytes are bytes", base + "SUBJECT " + times(80, Cp866Zhe) + "\n", false, &ReportSettings::subject,
       times(71, Cp866Zhe)},
      // Bytes 9 to 79, as before there was CHARSET: 35 Ж and half of one.
      {"one byte that is not UTF-8 makes the whole file bytes", base + "SUBJECT " + times(80, Zhe) + "\nORIGIN \xFF\n",
       false, &ReportSettings::subject, times(35, Zhe) + "\xD0"},
      {"an overlong form is not UTF-8", base + "SYSOP " + times(40, Zhe) + "\xC0\xAF\n", false, &ReportSettings::sysop,
       times(30, Zhe)},
      {"a character cut short at the file's end is not UTF-8", base + "SYSOP " + times(40, Zhe) + "\xD0", false,
       &ReportSettings::sysop, times(30, Zhe)},
      {"the byte order mark is skipped", "\xEF\xBB\xBF" + base + "SYSOP Joe\n", true, &ReportSettings::logFile,
       "binkd.log"},
      {"also in front of CP866 bytes", "\xEF\xBB\xBF" + base + "SYSOP " + Cp866Zhe + "\n", false,
       &ReportSettings::logFile, "binkd.log"},
      {"a byte order mark later is part of its line", base + "\xEF\xBB\xBFSYSOP Joe\n", true, &ReportSettings::sysop,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReportSettings s = read(c.bytes);
    EXPECT_EQ(c.utf8, s.textIsUtf8);
    EXPECT_EQ(c.value, s.*c.field);
  }
}

// The default subject is cut like a value: in characters, never inside
// one.
TEST_F(ConfigurationText, DefaultSubjectCutInCharacters) {
  const ReportSettings s = read("LOGFILE /var/log/" + times(80, Zhe) + "\nASCIIOUT\n");
  // The file-name part keeps 64 of the 80 characters, the subject 72 of
  // "File ", those 64 and " statistic".
  EXPECT_EQ("File " + times(64, Zhe) + " st", s.subject);
  const ReportSettings odd = read("LOGFILE /var/log/a" + times(80, Zhe) + "\nASCIIOUT\n");
  EXPECT_EQ("File a" + times(63, Zhe) + " st", odd.subject);
  const ReportSettings longer = read("LOGFILE /var/log/" + times(30, Zhe) + ".log\nASCIIOUT\n");
  // "File " (5) + 30 Ж + ".log" (4) + " statistic" (10) is 49 characters.
  EXPECT_EQ("File " + times(30, Zhe) + ".log statistic", longer.subject);
}

}  // namespace
