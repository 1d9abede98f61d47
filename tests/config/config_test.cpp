/*
 * Follows a configuration from its words to finished settings. The tables start with helpers that
 * work on plain text, go on to lines given to applyConfigurationLine and to the defaults filled in
 * behind them, and end with readConfiguration on real files. Order matters: a line acts on the
 * settings earlier lines left, and the defaults come last because they depend on what the lines
 * gave. Where reading ends the process, the test runs it in a child process and checks exit code
 * and message.
 */
#include "config/config.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "console/console.h"
#include "support/temp_dir.h"

namespace {

// A code is the position, counted from 1, at which the word is first found among keywords
// separated by blanks; 0 means not found. OPTIONS and its blank take 8 characters, so ADDRESS is
// at 9. From SYSOP on the codes start at 101 with the same spacing, which puts ASCIIOUT at 101 +
// 6. FROM gives 36 because it is found inside PKTFROM, at 33 + 3, before FROMNAME is reached.
// Inserting a keyword would therefore move the codes behind it.
TEST(KeywordCode, FullKeywordsAndAbbreviations) {
  struct Case {
    const char* word;
    std::uint16_t code;
  };
  const Case cases[] = {
      {"OPTIONS", 1},
      {"ADDRESS", 9},
      {"LOGFILE", 17},
      {"PKTPATH", 25},
      {"PKTFROM", 33},
      {"SUBJECT", 41},
      {"ORIGIN", 49},
      {"AREANAME", 56},
      {"SYSOP", 101},
      {"ASCIIOUT", 107},
      {"FROMNAME", 116},
      {"CHARSET", 125},
      {"PERIOD", 133},
      // The shortest accepted forms.
      {"O", 1},
      {"A", 9},
      {"L", 17},
      {"PK", 25},
      {"PKT", 25},
      {"PKTF", 33},
      {"SU", 41},
      {"OR", 49},
      {"AR", 56},
      {"SY", 101},
      {"AS", 107},
      {"FROMN", 116},
      {"LOG", 17},
      {"ASCII", 107},
      {"PE", 133},
      {"PER", 133},
      // Words found first inside another keyword select nothing the reader
      // handles.
      {"FROM", 36},
      {"P", 2},
      {"S", 7},
      {"NAME", 60},
      {"T", 3},
      // Not in either string.
      {"", 0},
      {"LOGFILE=", 0},
      {"SYSOPS", 0},
      {"X", 0},
      {"LOGFILE ", 17},  // the blank behind a keyword is part of the string
      {"logfile", 0},    // the reader upper-cases before asking
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(c.code, keywordCode(c.word));
  }
}

// A slash, a backslash and a colon each end the directory part, so D:Week.Cfg gives Week. The
// directory has to go before the first dot is looked for, or the dot in /etc/fido.d would cut the
// name. The packet path is put in front as it is and must already end in its separator.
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
      {.packetPath = "/var/spool/fido/", .configPath = "/etc/fido/week.cfg", .name = "/var/spool/fido/week.VQL"},
      {.packetPath = "C:\\OUT\\", .configPath = "D:Week.Cfg", .name = "C:\\OUT\\Week.VQL"},
      // The dot of a directory is not the file name's.
      {.packetPath = "out/", .configPath = "/etc/fido.d/weekly", .name = "out/weekly.VQL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.configPath);
    EXPECT_EQ(c.name, asciiReportName(c.packetPath, c.configPath));
  }
}

// Letters are upper-cased before repeats are looked for, so aAbB gives AB. The first place of a
// letter is kept: in "ms,sm" the second s and m go, which leaves "MS,". The order must survive
// because it decides which table comes first. Characters that select no table stay, and only an
// empty text becomes S.
TEST(NormaliseOptions, EachLetterOnceUpperCasedInFirstOrder) {
  struct Case {
    std::string text;
    const char* result;
  };
  const Case cases[] = {
      {"sms", "SM"},
      {"MS", "MS"},
      {"X", "X"},
      {"", "S"},
      {"s", "S"},
      {"aAbB", "AB"},
      {"m1m1", "M1"},
      {"ms,sm", "MS,"},
      {"\xe4\xc4s", "\xe4\xc4S"},                // only a to z change case
      {"abcdefghijklmnop", "ABCDEFGHIJKLMNOP"},  // the caller cuts to 10
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.result, normaliseOptions(c.text));
  }
}

// Fresh settings from the lines, handled one by one.
ReportSettings settingsFrom(const std::vector<std::string>& lines) {
  ReportSettings settings;
  // All lines act on one settings object in the order given, since a repeated keyword is ignored
  // or replaces the value depending on what came before.
  for (const std::string& line : lines) applyConfigurationLine(line, &settings);
  return settings;
}

// The same, then the defaults.
ReportSettings settingsWithDefaults(const std::vector<std::string>& lines) {
  ReportSettings settings = settingsFrom(lines);
  // Only behind the last line is it known which values are missing.
  applyConfigurationDefaults(&settings);
  return settings;
}

struct FieldCase {
  const char* name;
  std::vector<std::string> lines;
  // A pointer to a member, so one table can cover each setting of type Text. The bool asciiOutput
  // does not fit and has its own test.
  Text ReportSettings::*field;
  std::string value;
};

const std::string Path79 = "/srv/fido/" + std::string(69, 'p');

// LOGFILE takes the second word of its line, wherever that starts. SUBJECT, ORIGIN, SYSOP and
// FROMNAME take the text from a fixed column on, which is placed for the keyword written in full,
// and drop the blanks in front. A shorter keyword moves the value to the left, so its start is
// lost: in "SY Joe Bloggs" column 6 holds the last letter of Joe, and "e Bloggs" remains.
TEST(ConfigurationLine, ValuesRulesAndPositions) {
  // The long values show where a cut falls. SUBJECT covers columns 8 to 79, which is 72
  // characters, but the first is the blank behind the keyword, so 71 letters remain. SYSOP keeps
  // 60 letters without counting that blank. The bad PERIOD values share a row with a good one at
  // the end: had one of them held the field, TODAY could not get in. 007 is accepted there and
  // 0007 is not.
  const FieldCase cases[] = {
      // Keyword recognition.
      {"plain", {"LOGFILE /var/log/binkd.log"}, &ReportSettings::logFile, "/var/log/binkd.log"},
      {"mixed case and leading blanks and tabs",
       {" \t LogFile\t/var/log/binkd.log"},
       &ReportSettings::logFile,
       "/var/log/binkd.log"},
      {"abbreviated", {"L binkd.log"}, &ReportSettings::logFile, "binkd.log"},
      {"word 2 only", {"LOGFILE  binkd.log old.log ; note"}, &ReportSettings::logFile, "binkd.log"},
      {"comment", {"; LOGFILE binkd.log"}, &ReportSettings::logFile, ""},
      {"indented comment", {"   ;LOGFILE binkd.log"}, &ReportSettings::logFile, ""},
      {"equals sign joins keyword and value", {"LOGFILE=binkd.log"}, &ReportSettings::logFile, ""},
      {"FROM selects nothing", {"FROM Stats Robot"}, &ReportSettings::fromName, ""},
      {"garbage first word", {"\x01\xff LOGFILE binkd.log"}, &ReportSettings::logFile, ""},
      // First wins, last wins.
      {"first LOGFILE wins", {"LOGFILE first.log", "LOGFILE second.log"}, &ReportSettings::logFile, "first.log"},
      {"a LOGFILE without value decides nothing",
       {"LOGFILE", "LOGFILE second.log"},
       &ReportSettings::logFile,
       "second.log"},
      {"last SYSOP wins", {"SYSOP Joe Bloggs", "SYSOP Jane Doe"}, &ReportSettings::sysop, "Jane Doe"},
      {"an empty SYSOP clears the name", {"SYSOP Joe Bloggs", "SYSOP"}, &ReportSettings::sysop, ""},
      {"last FROMNAME wins", {"FROMNAME Robot", "FROMNAME  Stats Robot  "}, &ReportSettings::fromName, "Stats Robot"},
      // Cut lengths.
      {"ADDRESS cut to 23",
       {"ADDRESS 2:5020/100.1@fidonet.example"},
       &ReportSettings::address,
       "2:5020/100.1@fidonet.ex"},
      {"PKTFROM", {"PKTF 2:5020/100.0"}, &ReportSettings::packetFrom, "2:5020/100.0"},
      {"LOGFILE keeps its whole word",
       {"LOGFILE " + Path79 + "/binkd.log"},
       &ReportSettings::logFile,
       Path79 + "/binkd.log"},
      {"SYSOP cut to 60", {"SYSOP " + std::string(70, 'n')}, &ReportSettings::sysop, std::string(60, 'n')},
      {"FROMNAME cut to 36", {"FROMNAME " + std::string(40, 'f')}, &ReportSettings::fromName, std::string(36, 'f')},
      // OPTIONS.
      {"OPTIONS sms", {"OPTIONS sms"}, &ReportSettings::options, "SM"},
      {"OPTIONS MS puts the mail table first", {"OPTIONS MS"}, &ReportSettings::options, "MS"},
      {"OPTIONS X", {"OPTIONS X"}, &ReportSettings::options, "X"},
      {"OPTIONS without a value", {"OPTIONS"}, &ReportSettings::options, "S"},
      {"OPTIONS without a value then decides", {"OPTIONS", "OPTIONS M"}, &ReportSettings::options, "S"},
      {"OPTIONS cut to 10", {"OPTIONS abcdefghijklmnop"}, &ReportSettings::options, "ABCDEFGHIJ"},
      // AREANAME.
      {"AREANAME upper-cased", {"AREANAME stat.local"}, &ReportSettings::areaName, "STAT.LOCAL"},
      {"AREANAME cut to 60", {"AR " + std::string(70, 'a')}, &ReportSettings::areaName, std::string(60, 'A')},
      // PKTPATH.
      {"PKTPATH gets a backslash", {"PKTPATH C:\\OUT"}, &ReportSettings::packetPath, "C:\\OUT\\"},
      {"PKTPATH ending in a colon", {"PKTPATH C:"}, &ReportSettings::packetPath, "C:\\"},
      {"PKTPATH in:", {"PKTPATH in:"}, &ReportSettings::packetPath, "in:\\"},
      {"PKTPATH ending in a slash",
       {"PKTPATH /var/spool/fido/in/"},
       &ReportSettings::packetPath,
       "/var/spool/fido/in/"},
      {"PKTPATH host directory", {"PKTPATH /var/spool/fido/in"}, &ReportSettings::packetPath, "/var/spool/fido/in\\"},
      {"PKTPATH of 79 characters gets its backslash",
       {"PKTPATH " + Path79},
       &ReportSettings::packetPath,
       Path79 + "\\"},
      {"PKTPATH first wins", {"PK C:\\A", "PKTPATH C:\\B"}, &ReportSettings::packetPath, "C:\\A\\"},
      // Values at fixed positions.
      {"SUBJECT", {"SUBJECT Weekly traffic"}, &ReportSettings::subject, "Weekly traffic"},
      {"SUBJECT keeps inner blanks and semicolons",
       {"SUBJECT   Weekly;  traffic  "},
       &ReportSettings::subject,
       "Weekly;  traffic"},
      {"SUBJECT takes characters 8 to 79",
       {"SUBJECT " + std::string(71, 's') + "TAIL"},
       &ReportSettings::subject,
       std::string(71, 's')},
      {"SU Weekly starts at character 8", {"SU Weekly"}, &ReportSettings::subject, "ly"},
      {"SUBJECT first wins", {"SUBJECT One", "SUBJECT Two"}, &ReportSettings::subject, "One"},
      {"ORIGIN", {"ORIGIN My BBS; call us"}, &ReportSettings::origin, "My BBS; call us"},
      {"ORIGIN takes characters 7 to 66",
       {"ORIGIN " + std::string(59, 'o') + "TAIL"},
       &ReportSettings::origin,
       std::string(59, 'o')},
      {"SYSOP from character 6", {"SY Joe Bloggs"}, &ReportSettings::sysop, "e Bloggs"},
      // PERIOD: word 2 upper-cased, a count in plain decimal, first wins;
      // a value that names no period leaves the line ignored.
      {"PERIOD week", {"PERIOD week"}, &ReportSettings::periodName, "WEEK"},
      {"PE abbreviated", {"PE Yesterday"}, &ReportSettings::periodName, "YESTERDAY"},
      {"PERIOD 007 is 7", {"PERIOD 007"}, &ReportSettings::periodName, "7"},
      {"PERIOD 365", {"PERIOD 365"}, &ReportSettings::periodName, "365"},
      {"PERIOD ALL decides as any value", {"PERIOD ALL", "PERIOD TODAY"}, &ReportSettings::periodName, "ALL"},
      {"PERIOD first wins", {"PERIOD MONTH", "PERIOD WEEK"}, &ReportSettings::periodName, "MONTH"},
      {"PERIOD bad values are ignored",
       {"PERIOD 0", "PERIOD 366", "PERIOD 0007", "PERIOD +7", "PERIOD $7", "PERIOD week7", "PERIOD", "PERIOD today"},
       &ReportSettings::periodName,
       "TODAY"},

      {"FROMNAME from character 9", {"FROMN Stats Robot"}, &ReportSettings::fromName, "ats Robot"},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ReportSettings settings = settingsFrom(c.lines);
    // The .* operator binds more loosely than the dot, so this reads the member that c.field
    // points to.
    EXPECT_EQ(c.value, settings.*c.field);
  }
}

// A path cut short names another file or directory: LOGFILE and PKTPATH
// keep their whole word, up to what a 255-character line holds, and a
// PKTPATH always gets its separator.
TEST(ConfigurationLine, PathsKeepTheirWholeWord) {
  const std::string log81 = "/srv/fido/" + std::string(59, 'l') + "/binkd.log.1";
  const std::string path200 = "/srv/fido/" + std::string(190, 'p');
  // The limit is that of the line, not of the value: 255 less the 8 characters of "LOGFILE "
  // leaves 247, and 300 letters are cut to the same 247. Behind "PK " there is room for 252. The
  // backslash is added after the line is cut, so that path comes out with 253 characters.
  const FieldCase cases[] = {
      {"LOGFILE of 81 characters", {"LOGFILE " + log81}, &ReportSettings::logFile, log81},
      {"LOGFILE of 200 characters", {"LOGFILE " + path200}, &ReportSettings::logFile, path200},
      {"LOGFILE filling the line",
       {"LOGFILE " + std::string(247, 'l')},
       &ReportSettings::logFile,
       std::string(247, 'l')},
      {"LOGFILE behind the shortest keyword",
       {"L " + std::string(252, 'l')},
       &ReportSettings::logFile,
       std::string(252, 'l')},
      {"LOGFILE past the line's 255 characters",
       {"LOGFILE " + std::string(300, 'l')},
       &ReportSettings::logFile,
       std::string(247, 'l')},
      {"PKTPATH of 80 characters", {"PKTPATH " + Path79 + "q"}, &ReportSettings::packetPath, Path79 + "q\\"},
      {"PKTPATH of 200 characters", {"PKTPATH " + path200}, &ReportSettings::packetPath, path200 + "\\"},
      {"PKTPATH of 200 characters ending in a slash",
       {"PKTPATH " + path200 + "/"},
       &ReportSettings::packetPath,
       path200 + "/"},
      {"PKTPATH filling the line",
       {"PKTPATH " + std::string(247, 'p')},
       &ReportSettings::packetPath,
       std::string(247, 'p') + "\\"},
      {"PKTPATH behind the shortest keyword",
       {"PK " + std::string(252, 'p')},
       &ReportSettings::packetPath,
       std::string(252, 'p') + "\\"},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ReportSettings settings = settingsFrom(c.lines);
    EXPECT_EQ(c.value, settings.*c.field);
  }
}

// ADDRESS and PKTFROM in packet mode: cut at the first '@', then usable
// when zone, net, node (and a point written as a number) read as 0..65535
// as written.
TEST(UsableAddress, CutAtTheDomainAndNoNumberWrapped) {
  struct Case {
    const char* value;
    bool usable;
    // Compared for refused addresses too, since the text in front of the first @ is handed back
    // whether or not the numbers pass.
    const char* cut;
  };
  // 65535 is the largest value 16 bits hold. 2:70000/1 must be refused and not taken modulo 65536,
  // which would make the net 4464. A dollar sign starts a hexadecimal number: $139C is 5020 and
  // passes, $10000 is 65536 and does not. Zone, net and node must be there as numbers. A point may
  // be missing or be no number, but one that is a number has to be in range.
  const Case cases[] = {
      {.value = "2:5020/100", .usable = true, .cut = "2:5020/100"},
      {.value = "2:5020/100.7", .usable = true, .cut = "2:5020/100.7"},
      // binkd's notation: the domain goes.
      {.value = "2:5020/100@fidonet", .usable = true, .cut = "2:5020/100"},
      {.value = "2:5020/100.7@fidonet", .usable = true, .cut = "2:5020/100.7"},
      {.value = "2:5020/100@", .usable = true, .cut = "2:5020/100"},
      {.value = "2:5020/100@fido@net", .usable = true, .cut = "2:5020/100"},
      {.value = "@fidonet", .usable = false, .cut = ""},
      {.value = "@2:5020/100", .usable = false, .cut = ""},
      // The edges of 16 bits, as written.
      {.value = "65535:65535/65535.65535", .usable = true, .cut = "65535:65535/65535.65535"},
      {.value = "0:0/0.0", .usable = true, .cut = "0:0/0.0"},
      {.value = "2:70000/1", .usable = false, .cut = "2:70000/1"},
      {.value = "65536:5020/100", .usable = false, .cut = "65536:5020/100"},
      {.value = "2:65536/100", .usable = false, .cut = "2:65536/100"},
      {.value = "2:5020/65536", .usable = false, .cut = "2:5020/65536"},
      {.value = "2:5020/99999", .usable = false, .cut = "2:5020/99999"},
      {.value = "2:5020/1000000", .usable = false, .cut = "2:5020/1000000"},
      {.value = "2:5020/100.65536", .usable = false, .cut = "2:5020/100.65536"},
      {.value = "2:5020/100.70000@fidonet", .usable = false, .cut = "2:5020/100.70000"},
      {.value = "2:5020/100.99999999999", .usable = false, .cut = "2:5020/100.99999999999"},
      {.value = "2:-1/100", .usable = false, .cut = "2:-1/100"},
      {.value = "2:5020/100.-1", .usable = false, .cut = "2:5020/100.-1"},
      // Hexadecimal numbers read as the packet writer reads them.
      {.value = "2:$139C/100", .usable = true, .cut = "2:$139C/100"},
      {.value = "2:$10000/100", .usable = false, .cut = "2:$10000/100"},
      {.value = "2:5020/100.$1FFFFFFFF", .usable = false, .cut = "2:5020/100.$1FFFFFFFF"},
      // Missing or wrong parts.
      {.value = "2:5020", .usable = false, .cut = "2:5020"},
      {.value = "2:5020/", .usable = false, .cut = "2:5020/"},
      {.value = "5020/100", .usable = false, .cut = "5020/100"},
      {.value = "2:5020/100x", .usable = false, .cut = "2:5020/100x"},
      {.value = "fidonet", .usable = false, .cut = "fidonet"},
      {.value = "", .usable = false, .cut = ""},
      // A point that is no number counts as 0, as in the log; the text
      // stays as written.
      {.value = "2:5020/100.x", .usable = true, .cut = "2:5020/100.x"},
      {.value = "2:5020/100.", .usable = true, .cut = "2:5020/100."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Not empty at the start, so the rows that expect an empty text prove that the function wrote
    // it.
    Text cut = "before";
    EXPECT_EQ(c.usable, usableAddress(c.value, &cut));
    EXPECT_EQ(c.cut, cut);
  }
}

// The keyword alone switches the mode on. What stands behind it has no effect, so "asciiout no"
// still gives ASCII output.
TEST(ConfigurationLine, AsciiOut) {
  EXPECT_FALSE(settingsFrom({"LOGFILE x"}).asciiOutput);
  EXPECT_TRUE(settingsFrom({"ASCIIOUT"}).asciiOutput);
  EXPECT_TRUE(settingsFrom({"asciiout no"}).asciiOutput);
  EXPECT_TRUE(settingsFrom({"AS"}).asciiOutput);
  EXPECT_FALSE(settingsFrom({";ASCIIOUT"}).asciiOutput);
}

// With only LOGFILE and ADDRESS given, this shows what the defaults are made from: the packet's
// sender from ADDRESS, the subject from the log's base name, netmail from the missing AREANAME.
// SYSOP and FROMNAME have no default and stay empty.
TEST(ConfigurationDefaults, FilledInAfterReading) {
  const ReportSettings s = settingsWithDefaults({"LOGFILE /var/log/binkd.log", "ADDRESS 2:5020/100"});
  EXPECT_EQ("2:5020/100", s.packetFrom);
  EXPECT_EQ("S", s.options);
  EXPECT_TRUE(s.isNetmail);
  EXPECT_EQ("File binkd.log statistic", s.subject);
  EXPECT_EQ(".\\", s.packetPath);
  EXPECT_EQ("This report created by voQL", s.origin);
  EXPECT_EQ("", s.fromName);
  EXPECT_EQ("", s.sysop);
  EXPECT_EQ("\r", s.endOfLine);
  EXPECT_EQ(PeriodSetting{}, s.period);
}

// Reading keeps a period as its name, and the defaults step turns the name into a kind and a
// count. The count is 0 except for Days, where 030 gives 30. A line that names no period is
// ignored when read, so fortnight ends as All.
TEST(ConfigurationDefaults, PeriodOfItsName) {
  struct Case {
    const char* line;
    PeriodSetting period;
  };
  const Case cases[] = {
      {.line = "PERIOD ALL", .period = {.kind = PeriodKind::All, .days = 0}},
      {.line = "PERIOD today", .period = {.kind = PeriodKind::Today, .days = 0}},
      {.line = "PERIOD YESTERDAY", .period = {.kind = PeriodKind::Yesterday, .days = 0}},
      {.line = "PERIOD Week", .period = {.kind = PeriodKind::Week, .days = 0}},
      {.line = "PERIOD month", .period = {.kind = PeriodKind::Month, .days = 0}},
      {.line = "PERIOD 030", .period = {.kind = PeriodKind::Days, .days = 30}},
      {.line = "PERIOD 1", .period = {.kind = PeriodKind::Days, .days = 1}},
      {.line = "PERIOD fortnight", .period = {.kind = PeriodKind::All, .days = 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const ReportSettings s = settingsWithDefaults({"LOGFILE binkd.log", "ADDRESS 2:5020/100", c.line});
    EXPECT_EQ(c.period, s.period);
  }
}

// AREANAME does two things here: it is kept, and it turns netmail off. The backslash behind C:\IN
// was added when the line was read, not by the defaults.
TEST(ConfigurationDefaults, GivenValuesStay) {
  const ReportSettings s =
      settingsWithDefaults({"LOGFILE C:\\FIDO\\BINKD.LOG", "ADDRESS 2:5020/100", "PKTFROM 2:5020/100.1", "OPTIONS ms",
                            "AREANAME stat.local", "SUBJECT Weekly", "PKTPATH C:\\IN", "ORIGIN Our BBS"});
  EXPECT_EQ("2:5020/100.1", s.packetFrom);
  EXPECT_EQ("MS", s.options);
  EXPECT_FALSE(s.isNetmail);
  EXPECT_EQ("Weekly", s.subject);
  EXPECT_EQ("C:\\IN\\", s.packetPath);
  EXPECT_EQ("Our BBS", s.origin);
}

// Without ADDRESS there is nothing for the packet's sender to take over, so it stays empty. The
// log's name is found behind a backslash too and keeps its case. Lines end in CR LF here, where
// packet mode has CR alone.
TEST(ConfigurationDefaults, AsciiModeWithoutAddress) {
  const ReportSettings s = settingsWithDefaults({"LOGFILE C:\\FIDO\\Binkd.Log", "ASCIIOUT"});
  EXPECT_EQ("", s.packetFrom);
  EXPECT_EQ("File Binkd.Log statistic", s.subject);
  EXPECT_EQ("\r\n", s.endOfLine);
}

// Two cuts meet here: the log's name is held to 64 characters, then the subject to 72. "File " and
// 64 letters make 69, which leaves room for " st" of " statistic". A cut of the whole subject
// alone would have kept 67 letters and nothing behind them.
TEST(ConfigurationDefaults, SubjectOfALongLogNameIsCutTo72) {
  const ReportSettings s = settingsWithDefaults({"LOGFILE /l/" + std::string(70, 'n'), "ASCIIOUT"});
  EXPECT_EQ("File " + std::string(64, 'n') + " st", s.subject);
}

// readConfiguration on real files.
class ConfigurationFile : public testing::Test {
 protected:
  // Binary mode lets CR, NUL and Ctrl-Z reach the file unchanged. The unnamed stream is destroyed
  // at the end of its statement, which closes the file before the path is returned. The name is
  // the same each time, so a later call in a test replaces the earlier configuration.
  std::string write(const std::string& bytes) {
    const std::string path = (dir / "week.cfg").string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  TempDir dir{"voql-config"};
};

TEST_F(ConfigurationFile, EveryLineEndGivesTheSameSettings) {
  const char* const lineEnds[] = {"\r\n", "\n", "\r"};
  for (const char* lineEnd : lineEnds) {
    // The number is the code of the first character: 13 for CR LF as well as for CR alone, 10 for
    // LF.
    SCOPED_TRACE(testing::Message() << "line end " << static_cast<int>(lineEnd[0]));
    const std::string e = lineEnd;
    const ReportSettings s =
        readConfiguration(write("; weekly report" + e + "LOGFILE /var/log/binkd.log" + e + "ADDRESS 2:5020/100" + e +
                                "SYSOP Joe Bloggs" + e + "OPTIONS sm" + e));
    EXPECT_EQ("/var/log/binkd.log", s.logFile);
    EXPECT_EQ("2:5020/100", s.address);
    EXPECT_EQ("Joe Bloggs", s.sysop);
    EXPECT_EQ("SM", s.options);
    // The output's line end follows from packet mode, not from how the configuration's own lines
    // end.
    EXPECT_EQ("\r", s.endOfLine);
  }
}

TEST_F(ConfigurationFile, PathKeptAsTyped) {
  const std::string path = write("LOGFILE x\nASCIIOUT\n");
  EXPECT_EQ(path, readConfiguration(path).configurationPath);
}

TEST_F(ConfigurationFile, HostileContentIsReadByTheRules) {
  // The seed is fixed and the standard defines the numbers std::mt19937 gives, so a failure can be
  // repeated with the same bytes.
  std::mt19937 random(20261216);
  std::string garbage(64 * 1024, '\0');
  for (char& c : garbage) {
    c = static_cast<char>(random());
    if (c == '\x1a') c = 'z';  // a Ctrl-Z would end the file right there
  }
  struct Case {
    const char* name;
    std::string bytes;
    std::string sysop;
  };
  // The NUL row states its length, 10 + 11 + 9 = 30 bytes, since a literal given without one would
  // stop at the first NUL. In the long row the 10,000 letters end as the 60 that SYSOP holds, and
  // the rest must not spill into the lines behind it. A line end follows the garbage, so that it
  // cannot join the first setting.
  const Case cases[] = {
      {"no line end at all", "ASCIIOUT\rLOGFILE x\rSYSOP Joe", "Joe"},
      {"10,000-character line", "SYSOP " + std::string(10000, 'j') + "\nLOGFILE x\nASCIIOUT\n", std::string(60, 'j')},
      {"NUL bytes", std::string("SYSOP J\0e\nLOGFILE x\0\nASCIIOUT\n", 30), std::string("J\0e", 3)},
      {"binary garbage then the settings", garbage + "\nLOGFILE x\nASCIIOUT\nSYSOP Joe\n", "Joe"},
      {"Ctrl-Z ends the file", "LOGFILE x\nASCIIOUT\nSYSOP Joe\n\x1aSYSOP Ann\n", "Joe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReportSettings s = readConfiguration(write(c.bytes));
    EXPECT_EQ(c.sysop, s.sysop);
    // Each row holds ASCIIOUT, so this shows that the line was found among the odd bytes. It also
    // spares the rows an ADDRESS, without which readConfiguration would end the test program.
    EXPECT_TRUE(s.asciiOutput);
  }
}

// The fatal ends: exit code by the checks' order. Their messages are
// checked byte for byte by the end-to-end tests.
TEST_F(ConfigurationFile, FatalEnds) {
  struct Case {
    const char* name;
    std::string bytes;
    int exitCode;
  };
  // With both LOGFILE and ADDRESS missing the code is that of LOGFILE, which is checked first.
  // When adding rows, note that \x1a takes in every hexadecimal digit that follows it, so text
  // starting with a letter from A to F cannot stand directly behind it in the same literal.
  const Case cases[] = {
      {"empty file", "", ExitLogFileNotDefined},
      {"LOGFILE and ADDRESS missing", "SYSOP Joe\n", ExitLogFileNotDefined},
      {"LOGFILE joined by an equals sign", "LOGFILE=binkd.log\nADDRESS 2:5020/100\n", ExitLogFileNotDefined},
      {"LOGFILE without a value", "LOGFILE\nADDRESS 2:5020/100\n", ExitLogFileNotDefined},
      {"LOGFILE behind Ctrl-Z", "ADDRESS 2:5020/100\n\x1aLOGFILE binkd.log\n", ExitLogFileNotDefined},
      {"packet mode without ADDRESS", "LOGFILE binkd.log\n", ExitAddressNotDefined},
      {"ADDRESS in a comment", "LOGFILE binkd.log\n;ADDRESS 2:5020/100\n", ExitAddressNotDefined},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = write(c.bytes);
    // The block runs in a child process. EXPECT_EXIT looks for the text in the child's standard
    // error, so dup2 points standard output there as well. If readConfiguration returned, _Exit(0)
    // would end the child with a code other than the expected one, without running the clean-up of
    // the test program.
    EXPECT_EXIT(
        {
          ::dup2(2, 1);
          (void)readConfiguration(path);
          std::_Exit(0);
        },
        testing::ExitedWithCode(c.exitCode), "not defined in");
  }
}

// Packet mode uses the addresses cut at their domain; ASCII mode writes
// neither and keeps them as typed.
TEST_F(ConfigurationFile, AddressesWithoutTheirDomain) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* address;
    const char* packetFrom;
  };
  // In the first row PKTFROM is not given and takes over ADDRESS, so it has no domain either. The
  // net 70000 in the ASCII row would end the run in packet mode; here it is kept as typed.
  const Case cases[] = {
      {"ADDRESS with a domain, PKTFROM its default", "LOGFILE x\nADDRESS 2:5020/100@fidonet\n", "2:5020/100",
       "2:5020/100"},
      {"both with a domain", "LOGFILE x\nADDRESS 2:5020/100@fidonet\nPKTFROM 2:5020/100.7@fidonet\n", "2:5020/100",
       "2:5020/100.7"},
      {"ASCII mode keeps them", "LOGFILE x\nASCIIOUT\nADDRESS 2:70000/1@fidonet\n", "2:70000/1@fidonet",
       "2:70000/1@fidonet"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReportSettings s = readConfiguration(write(c.bytes));
    EXPECT_EQ(c.address, s.address);
    EXPECT_EQ(c.packetFrom, s.packetFrom);
  }
}

// After the checks for LOGFILE and ADDRESS: ADDRESS first, then PKTFROM,
// each named in its message with the path as typed.
TEST_F(ConfigurationFile, AddressNotValid) {
  struct Case {
    const char* name;
    std::string bytes;
    int exitCode;
    const char* message;
  };
  // A missing LOGFILE goes before a bad ADDRESS, and a bad ADDRESS before a bad PKTFROM. The
  // second row fails only after the cut: 2:5020@fidonet leaves 2:5020, which has no node.
  const Case cases[] = {
      {"ADDRESS wrapped", "LOGFILE x\nADDRESS 2:70000/1\n", ExitAddressNotValid, "\"ADDRESS\" not valid in "},
      {"ADDRESS without node", "LOGFILE x\nADDRESS 2:5020@fidonet\n", ExitAddressNotValid, "\"ADDRESS\" not valid in "},
      {"PKTFROM point wrapped", "LOGFILE x\nADDRESS 2:5020/100\nPKTFROM 2:5020/100.65536\n", ExitAddressNotValid,
       "\"PKTFROM\" not valid in "},
      {"both not valid: ADDRESS first", "LOGFILE x\nADDRESS fidonet\nPKTFROM 2:5020\n", ExitAddressNotValid,
       "\"ADDRESS\" not valid in "},
      {"no LOGFILE goes first", "ADDRESS 2:70000/1\n", ExitLogFileNotDefined, "\"LOGFILE\" not defined in "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = write(c.bytes);
    EXPECT_EXIT(
        {
          ::dup2(2, 1);
          (void)readConfiguration(path);
          std::_Exit(0);
        },
        testing::ExitedWithCode(c.exitCode), c.message + path);
  }
}

TEST_F(ConfigurationFile, CannotBeOpened) {
  // A directory is there to be found but cannot be read as a file, so it shares the exit code of a
  // missing file and has a message of its own.
  std::filesystem::create_directory(dir / "adir.cfg");
  struct Case {
    std::string path;
    const char* message;  // behind the path
  };
  const Case cases[] = {
      {.path = (dir / "missing.cfg").string(), .message = " not found\\."},
      {.path = (dir / "adir.cfg").string(), .message = " cannot be read: Is a directory\\."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EXIT(
        {
          ::dup2(2, 1);
          (void)readConfiguration(c.path);
          std::_Exit(0);
        },
        testing::ExitedWithCode(ExitConfigNotFound),
        "File .*/" + std::filesystem::path(c.path).filename().string() + c.message);
  }
}

}  // namespace
