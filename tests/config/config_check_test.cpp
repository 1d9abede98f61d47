/*
 * Pins down what checkConfiguration reports about a configuration, along with the keyword guess
 * and the printed form of a finding. A row of CheckCases holds a configuration and the findings it
 * must give, with {dir} where a path depends on the run. For each row a directory is laid out,
 * inScene puts its path into both texts, and checked collects what the callback receives. shown
 * turns the expected and the actual list into text, so one comparison covers line numbers, wording
 * and order.
 */
#include "config/config_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// likelyKeyword gives the keyword a mistyped word comes nearest to, or an empty string where it
// has no guess. Swapped, missing and added letters count as slips: PKTPAHT swaps two, ADRESS lacks
// one, SYSOPS has one too many.
TEST(LikelyKeyword, AbbreviationsAndSlips) {
  struct Case {
    const char* word;
    const char* keyword;
  };
  const Case cases[] = {
      {"PKTPAHT", "PKTPATH"},
      {"ARENAME", "AREANAME"},
      {"OPTINOS", "OPTIONS"},
      {"LOGFIEL", "LOGFILE"},
      {"ADRESS", "ADDRESS"},
      {"SUBJCT", "SUBJECT"},
      // Abbreviations found first inside another keyword.
      {"FROM", "FROMNAME"},
      {"P", "PKTPATH"},
      {"S", "SUBJECT"},
      // A keyword with something behind it.
      {"LOGFILE=BINKD.LOG", "LOGFILE"},
      {"SYSOPS", "SYSOP"},
      {"ADDRESS:", "ADDRESS"},
      // Too far from every keyword.
      {"HELLO", ""},
      {"#", ""},
      {"X", ""},
      {"", ""},
      // Two slips in the longest word that can be near a keyword; one
      // letter more and it is three away from every keyword.
      {"XAREANAMEX", "AREANAME"},
      {"XXAREANAMEX", ""},
      {"XFROMNAMEX", "FROMNAME"},
  };
  // 300 letters alone must give no guess, but behind LOGFILE they are only something behind a
  // keyword, so a word may not be turned away for its length alone.
  const std::string longWord(300, 'Q');
  EXPECT_EQ("", likelyKeyword(longWord));
  EXPECT_EQ("LOGFILE", likelyKeyword("LOGFILE" + longWord));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(c.keyword, likelyKeyword(c.word));
  }
}

TEST(FindingLine, PathLineAndText) {
  EXPECT_EQ("week.cfg:7: x", findingLine("week.cfg", {.line = 7, .text = "x"}));
  EXPECT_EQ("/etc/fido/week.cfg: y", findingLine("/etc/fido/week.cfg", {.line = 0, .text = "y"}));
}

// One row of the table: a configuration and the whole list of findings it must give, no more and
// no fewer.
struct CheckCase {
  const char* name;
  std::string config;                          // "{dir}" stands for the scene's directory
  // Columns named in the texts count from 1. In "SU Weekly traffic" the W is in column 4 and
  // column 8 is the l, so the subject reads "ly traffic".
  std::vector<ConfigurationFinding> findings;  // the same
};

// In the scene: binkd.log (a log), in/ (a directory), list.txt (a file).
const std::string Good = "LOGFILE {dir}/binkd.log\nADDRESS 2:5020/100\nPKTPATH {dir}/in\n";
// The semicolon makes this a comment of 301 bytes, so its length is the one thing to report: it
// passes 255 bytes without cutting a value.
const std::string LongLine = ";" + std::string(300, 'x') + "\n";
// A netmail configuration without SYSOP (as Good is) is addressed to nobody.
const std::string NoSysop = "netmail without a SYSOP name: the message is addressed to an empty name";

const CheckCase CheckCases[] = {
    {"a good packet configuration", Good, {{0, NoSysop}}},
    {"a good ASCII configuration", "LOGFILE {dir}/binkd.log\nASCIIOUT\nPKTPATH {dir}/in\nOPTIONS smc\n", {}},
    {"comments, blanks, case, abbreviations",
     "; weekly\n\n  logfile {dir}/binkd.log\nA 2:5020/100@fidonet\nPK {dir}/in\\\nSUBJECT Weekly\n",
     {{0, NoSysop}}},
    {"unknown first words",
     Good + "PKTPAHT in\nARENAME STAT\nOPTINOS SM\nLOGFILE=x\nFROM Bob\nHELLO there\n# comment\n",
     {{4, "\"PKTPAHT\" is no keyword: the line is ignored; did you mean PKTPATH?"},
      {5, "\"ARENAME\" is no keyword: the line is ignored; did you mean AREANAME?"},
      {6, "\"OPTINOS\" is no keyword: the line is ignored; did you mean OPTIONS?"},
      {7, "\"LOGFILE=x\" is no keyword: the line is ignored; did you mean LOGFILE?"},
      {8, "\"FROM\" is no keyword: the line is ignored; did you mean FROMNAME?"},
      {9, "\"HELLO\" is no keyword: the line is ignored"},
      {10, "\"#\" is no keyword: the line is ignored"},
      {0, NoSysop}}},
    {"keywords without a value",
     "AREANAME\nOPTIONS\nSYSOP\nFROMNAME \t\nSUBJECT\n" + Good + "OPTIONS SM\n",
     {{1, "AREANAME has no value: the line is ignored"},
      {2, "OPTIONS has no value: it counts as S"},
      {3, "SYSOP has no value: it clears the name"},
      {3, NoSysop},
      {4, "FROMNAME has no value: it clears the name"},
      {5, "SUBJECT has no value: the line is ignored"},
      {9, "OPTIONS again: the line is ignored, line 2 gave it"}}},
    {"words behind a one-word value",
     "LOGFILE {dir}/binkd.log ; the week\nADDRESS 2:5020/100 main\nPKTPATH {dir}/in\nASCIIOUT no\n",
     {{1, "LOGFILE takes one word: \"; the week\" behind it is ignored"},
      {2, "ADDRESS takes one word: \"main\" behind it is ignored"},
      {4, "ASCIIOUT takes no value: \"no\" is ignored"}}},
    {"values cut",
     Good + "AREANAME " + std::string(61, 'A') + "\nOPTIONS ABCDEFGHIJKL\nSUBJECT " + std::string(80, 's') +
         "\nFROMNAME " + std::string(37, 'f') + "\nPKTFROM 2:5020/100@fidonet.example.org\n" + LongLine,
     {{4, "AREANAME has 61 characters; the packet's area tag holds 30 characters: the tosser sees the area \"" +
              std::string(30, 'A') + "\""},
      {5, "OPTIONS cut to 10 characters: \"ABCDEFGHIJ\""},
      {5, "OPTIONS letter \"A\" selects no table (S, M, C, D, H do)"},
      {5, "OPTIONS letter \"B\" selects no table (S, M, C, D, H do)"},
      {5, "OPTIONS letter \"E\" selects no table (S, M, C, D, H do)"},
      {5, "OPTIONS letter \"F\" selects no table (S, M, C, D, H do)"},
      {5, "OPTIONS letter \"G\" selects no table (S, M, C, D, H do)"},
      {5, "OPTIONS letter \"I\" selects no table (S, M, C, D, H do)"},
      {5, "OPTIONS letter \"J\" selects no table (S, M, C, D, H do)"},
      {6, "SUBJECT has 80 characters; the packet's subject holds 50 characters: 50 characters arrive, \"" +
              std::string(50, 's') + "\""},
      {7, "FROMNAME has 37 characters; the packet's from-name holds 35 characters: 35 characters arrive, \"" +
              std::string(35, 'f') + "\""},
      {9, "line longer than 255 bytes: the rest is ignored"}}},
    {"abbreviated keywords whose value starts in a fixed column",
     Good + "SU Weekly traffic\nOR Loopback BBS\nSY Joe Random\nFROMN Traffic Robot\nSU W\n",
     {{4,
       "SUBJECT written \"SU\": its value is taken from column 8 on, which reads \"ly traffic\"; "
       "write SUBJECT in full"},
      {5,
       "ORIGIN written \"OR\": its value is taken from column 7 on, which reads \"pback BBS\"; "
       "write ORIGIN in full"},
      {6,
       "SYSOP written \"SY\": its value is taken from column 6 on, which reads \"e Random\"; "
       "write SYSOP in full"},
      {7,
       "FROMNAME written \"FROMN\": its value is taken from column 9 on, which reads \"affic Robot\"; "
       "write FROMNAME in full"},
      {8, "SUBJECT again: the line is ignored, line 4 gave it"}}},
    {"repeated keywords",
     Good + "LOGFILE {dir}/other.log\nSYSOP Joe\nSYSOP Jim\nFROMNAME A\nFROMNAME B\nASCIIOUT\nASCIIOUT\n",
     {{4, "LOGFILE again: the line is ignored, line 1 gave it"},
      {6, "SYSOP again: it replaces the one of line 5"},
      {8, "FROMNAME again: it replaces the one of line 7"}}},
    {"a first line without a value leaves the field to the next",
     "LOGFILE\n" + Good,
     {{1, "LOGFILE has no value: the line is ignored"}, {0, NoSysop}}},
    {"OPTIONS letters that select no table",
     Good + "OPTIONS sxm\n",
     {{4, "OPTIONS letter \"X\" selects no table (S, M, C, D, H do)"}, {0, NoSysop}}},
    {"PERIOD values that name no period, and a PERIOD again",
     Good + "PERIOD fortnight\nPERIOD 0\nPERIOD 366\nPERIOD week\nPERIOD ALL\nPE 007\n",
     {{4,
       "PERIOD \"fortnight\" is none of ALL, TODAY, YESTERDAY, WEEK, MONTH or a count of days from 1 to 365: "
       "the line is ignored"},
      {5,
       "PERIOD \"0\" is none of ALL, TODAY, YESTERDAY, WEEK, MONTH or a count of days from 1 to 365: "
       "the line is ignored"},
      {6,
       "PERIOD \"366\" is none of ALL, TODAY, YESTERDAY, WEEK, MONTH or a count of days from 1 to 365: "
       "the line is ignored"},
      {8, "PERIOD again: the line is ignored, line 7 gave it"},
      {9, "PERIOD again: the line is ignored, line 7 gave it"},
      {0, NoSysop}}},
    {"a good PERIOD and the hour table", Good + "PERIOD 007\nOPTIONS SHD\n", {{0, NoSysop}}},
    {"an empty configuration",
     "",
     {{0, "no LOGFILE with a value: a run ends with exit code 3"},
      {0, "no ADDRESS with a value, which a packet needs: a run ends with exit code 4"},
      {0, NoSysop}}},
    {"ASCII mode needs no ADDRESS", "LOGFILE {dir}/binkd.log\nASCIIOUT\nPKTPATH {dir}/in\n", {}},
    {"addresses that are not valid",
     "LOGFILE {dir}/binkd.log\nADDRESS 2:70000/1\nPKTFROM 2:5020\nPKTPATH {dir}/in\n",
     {{2, "ADDRESS \"2:70000/1\" is not a valid address: a run ends with exit code 4"},
      {3, "PKTFROM \"2:5020\" is not a valid address: a run ends with exit code 4"},
      {0, NoSysop}}},
    {"ASCII mode does not use the addresses", "LOGFILE {dir}/binkd.log\nADDRESS x\nASCIIOUT\nPKTPATH {dir}/in\n", {}},
    {"the log is missing",
     "LOGFILE {dir}/nothere.log\nADDRESS 2:5020/100\nPKTPATH {dir}/in\n",
     {{1, "LOGFILE \"{dir}/nothere.log\" not found: a run ends with exit code 6"}, {0, NoSysop}}},
    {"the log is a directory",
     "LOGFILE {dir}/in\nADDRESS 2:5020/100\nPKTPATH {dir}/in\n",
     {{1, "LOGFILE \"{dir}/in\" cannot be read (Is a directory): a run ends with exit code 6"}, {0, NoSysop}}},
    {"the log written the DOS way",
     "LOGFILE {dir}\\binkd.log\nADDRESS 2:5020/100\nPKTPATH {dir}\\in\n",
     {{0, NoSysop}}},
    {"PKTPATH is missing",
     "LOGFILE {dir}/binkd.log\nADDRESS 2:5020/100\nPKTPATH {dir}/missing\n",
     {{3, "PKTPATH \"{dir}/missing\" cannot take the report (No such file or directory)"}, {0, NoSysop}}},
    {"PKTPATH is a file",
     "LOGFILE {dir}/binkd.log\nADDRESS 2:5020/100\nPKTPATH {dir}/list.txt\n",
     {{3, "PKTPATH \"{dir}/list.txt\" cannot take the report (Not a directory)"}, {0, NoSysop}}},
    {"the report would replace the log",
     "LOGFILE {dir}/in/week.VQL\nASCIIOUT\nPKTPATH {dir}/in\n",
     {{0,
       "Report \"{dir}/in\\week.VQL\" would replace the log file \"{dir}/in/week.VQL\": "
       "a run ends with exit code 7"}}},
    {"a LOGFILE pattern that matches the log",
     "LOGFILE {dir}/binkd.l?g\nADDRESS 2:5020/100\nPKTPATH {dir}/in\n",
     {{0, NoSysop}}},
    {"a LOGFILE pattern that matches no file",
     "LOGFILE {dir}/binkd.log.*\nADDRESS 2:5020/100\nPKTPATH {dir}/in\n",
     {{1, "LOGFILE \"{dir}/binkd.log.*\" matches no file: a run ends with exit code 6"}, {0, NoSysop}}},
    {"a LOGFILE pattern that matches only a directory",
     "LOGFILE {dir}/i[n]\nADDRESS 2:5020/100\nPKTPATH {dir}/in\n",
     {{1, "LOGFILE \"{dir}/i[n]\" matches no file: a run ends with exit code 6"}, {0, NoSysop}}},
    {"the report would replace a log the pattern matches",
     "LOGFILE {dir}/in/*\nASCIIOUT\nPKTPATH {dir}/in\n",
     {{0,
       "Report \"{dir}/in\\week.VQL\" would replace the log file \"{dir}/in/week.VQL\": "
       "a run ends with exit code 7"}}},
    {"a packet never replaces the log",
     "LOGFILE {dir}/in/week.VQL\nADDRESS 2:5020/100\nPKTPATH {dir}/in\n",
     {{0, NoSysop}}},
};

// Puts dir in place of each {dir}, a mark of 5 characters. The search goes on behind the text just
// put in, so a directory name that itself held {dir} could not keep the loop running. With dir
// "/tmp/a" and "LOGFILE {dir}/x" the mark is found at 8 and the next search starts at 14. The text
// is taken by value, so the table's strings stay unchanged.
std::string inScene(std::string text, const std::string& dir) {
  for (std::size_t at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}", at + dir.size())) {
    text.replace(at, 5, dir);
  }
  return text;
}

// Binary mode keeps the line ends as given. The stream closes when the function returns, so the
// file is complete before the check opens it.
void write(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Uses the fixed name week.cfg in place of the real path, so the start of each expected line does
// not depend on the temporary directory. An empty list gives an empty text, which is what a row
// without findings is compared with.
std::string shown(const std::vector<ConfigurationFinding>& findings) {
  std::string text;
  for (const ConfigurationFinding& finding : findings) text += findingLine("week.cfg", finding) + "\n";
  return text;
}

// What the check gives, in the order given; the count it returns is that
// of the findings that are no notes.
std::vector<ConfigurationFinding> checked(const std::string& config, std::span<const std::string_view> arguments = {}) {
  std::vector<ConfigurationFinding> findings;
  const std::uint64_t count =
      checkConfiguration(config, arguments, [&](const ConfigurationFinding& finding) { findings.push_back(finding); });
  // Notes reach the callback like findings but are not counted. A mismatch here does not end the
  // function, so the list is still returned and the caller's comparison runs too.
  EXPECT_EQ(std::count_if(findings.begin(), findings.end(), [](const auto& finding) { return !finding.isNote; }),
            count);
  return findings;
}

// Each configuration gives exactly its findings, in order; checking
// changes no file.
TEST(CheckConfiguration, FindingsOfEachConfiguration) {
  for (const CheckCase& c : CheckCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    fs::create_directory(dir / "in");
    write(dir / "binkd.log", "\n");
    write(dir / "list.txt", "x");
    write(dir / "in" / "week.VQL", "an earlier report");
    const std::string config = (dir / "week.cfg").string();
    write(config, inScene(c.config, dir.string()));
    // A copy, since the table is const and the messages need this run's directory.
    std::vector<ConfigurationFinding> expected = c.findings;
    for (ConfigurationFinding& finding : expected) finding.text = inScene(finding.text, dir.string());
    EXPECT_EQ(shown(expected), shown(checked(config)));
    // The four entries are binkd.log, list.txt, in and week.cfg; the one inside in is week.VQL. A
    // report, or a file made to try out PKTPATH, would raise one of these counts if it stayed
    // behind.
    EXPECT_EQ(4, std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()));
    EXPECT_EQ(1, std::distance(fs::directory_iterator(dir / "in"), fs::directory_iterator()));
  }
}

// Arguments behind the configuration's path are findings of their own.
TEST(CheckConfiguration, FurtherArguments) {
  // Good gives NoSysop alone, so the other findings come from the arguments: one each, in the
  // order given, behind those of the configuration. In this place --help is an argument like any
  // other.
  TempDir dir;
  fs::create_directory(dir / "in");
  write(dir / "binkd.log", "\n");
  const std::string config = (dir / "week.cfg").string();
  write(config, inScene(Good, dir.string()));
  const std::string_view arguments[] = {"--help", "x"};
  EXPECT_EQ("week.cfg: " + NoSysop +
                "\n"
                "week.cfg: argument \"--help\" behind the configuration file: a run ignores it\n"
                "week.cfg: argument \"x\" behind the configuration file: a run ignores it\n",
            shown(checked(config, arguments)));
}

// A log that is a FIFO or a character device is only looked at, not
// opened (which would let a writer waiting on the FIFO go on, or take a
// device's data): a note says so, no finding, so the count stays 0.
TEST(CheckConfiguration, FifoOrDeviceLogIsNotOpened) {
  struct Case {
    const char* name;
    std::string log;  // LOGFILE's value, "{dir}" for the scene's directory
    bool makeFifo;    // at {dir}/binkd.log
    std::string findings;
  };
  // Both rows end in the NoSysop finding, which shows that the check goes on after a log it leaves
  // unopened. /dev/null serves as the device because it need not be made.
  const Case cases[] = {
      {"a FIFO", "{dir}/binkd.log", true,
       "week.cfg:1: note: LOGFILE \"{dir}/binkd.log\" is a FIFO: left unopened, for opening or reading it can "
       "take data meant for a run\nweek.cfg: " +
           NoSysop + "\n"},
      {"a character device", "/dev/null", false,
       "week.cfg:1: note: LOGFILE \"/dev/null\" is a character device: left unopened, for opening or reading it "
       "can take data meant for a run\nweek.cfg: " +
           NoSysop + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    fs::create_directory(dir / "in");
    if (c.makeFifo) {
      // ASSERT ends the test if the FIFO cannot be made, since the row would then be about a
      // missing log. Opening a FIFO for reading normally blocks until a writer comes, and none
      // comes here, so a check that opened it could hang the test instead of failing it.
      ASSERT_EQ(0, ::mkfifo((dir / "binkd.log").c_str(), 0600));
    }
    const std::string config = (dir / "week.cfg").string();
    write(config, inScene("LOGFILE " + c.log + "\nADDRESS 2:5020/100\nPKTPATH {dir}/in\n", dir.string()));
    EXPECT_EQ(inScene(c.findings, dir.string()), shown(checked(config)));
  }
}

}  // namespace
