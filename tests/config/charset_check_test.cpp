// --check on the character set: a CHARSET value none of the three, and
// the packet's texts that the chosen set cannot show.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "config/config_check.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct Case {
  const char* name;
  std::string config;  // "{dir}" stands for the scene's directory
  std::string findings;
};

// Привет (U+041F U+0440 U+0438 U+0432 U+0435 U+0442) is in CP866 only,
// Grüße's ü and ß in CP437 only, ✓ (U+2713) in neither.
const std::string Privet = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";
const std::string Grusse =
    "Gr\xC3\xBC\xC3\x9F"
    "e";
const std::string Check = "\xE2\x9C\x93";
const std::string Echo = "LOGFILE {dir}/binkd.log\nADDRESS 2:5020/100\nPKTPATH {dir}\nAREANAME STAT\n";
const std::string Netmail = "LOGFILE {dir}/binkd.log\nADDRESS 2:5020/100\nPKTPATH {dir}\n";
// What a netmail configuration without SYSOP is told at its end.
const std::string NoSysop = "week.cfg: netmail without a SYSOP name: the message is addressed to an empty name\n";

std::string quotedEach(const std::vector<std::string>& characters) {
  std::string text;
  for (const std::string& c : characters) text += (text.empty() ? "\"" : " \"") + c + "\"";
  return text;
}

const Case Cases[] = {
    {"a value none of the three", Netmail + "CHARSET koi8-r\nCHARSET UTF-8\n",
     "week.cfg:4: CHARSET \"koi8-r\" is none of CP437, CP866, UTF-8: the line is ignored\n" + NoSysop},
    {"a valid value, then another", Netmail + "CHARSET cp866\nCH UTF-8\n",
     "week.cfg:5: CHARSET again: the line is ignored, line 4 gave it\n" + NoSysop},
    {"Cyrillic under the default CP437", Echo + "SUBJECT " + Privet + "\n",
     "week.cfg:5: SUBJECT holds characters CP437 cannot show, each written as \"?\": " +
         quotedEach({"\xD0\x9F", "\xD1\x80", "\xD0\xB8", "\xD0\xB2", "\xD0\xB5", "\xD1\x82"}) +
         "; CHARSET CP866 or CHARSET UTF-8 would keep them\n"},
    {"Cyrillic under CP866", Echo + "CHARSET CP866\nSUBJECT " + Privet + "\nORIGIN " + Privet + "\n", ""},
    {"neither page: only UTF-8 keeps them",
     Echo + "CHARSET CP866\nORIGIN " + Grusse + " " + Check + " " + Privet + "\n",
     "week.cfg:6: ORIGIN holds characters CP866 cannot show, each written as \"?\": " +
         quotedEach({"\xC3\xBC", "\xC3\x9F", Check}) + "; CHARSET UTF-8 would keep them\n"},
    {"each character once", Echo + "FROMNAME " + Check + Check + " " + Check + "\n",
     "week.cfg:5: FROMNAME holds characters CP437 cannot show, each written as \"?\": " + quotedEach({Check}) +
         "; CHARSET UTF-8 would keep them\n"},
    {"UTF-8 shows everything", Echo + "CHARSET UTF-8\nORIGIN " + Grusse + " " + Check + " " + Privet + "\n", ""},
    {"the sysop's name counts in netmail", Netmail + "SYSOP " + Privet + "\n",
     "week.cfg:4: SYSOP holds characters CP437 cannot show, each written as \"?\": " +
         quotedEach({"\xD0\x9F", "\xD1\x80", "\xD0\xB8", "\xD0\xB2", "\xD0\xB5", "\xD1\x82"}) +
         "; CHARSET CP866 or CHARSET UTF-8 would keep them\n"},
    {"and not in echomail, which goes to All", Echo + "SYSOP " + Privet + "\n", ""},
    {"the ASCII report holds none of the texts",
     "LOGFILE {dir}/binkd.log\nASCIIOUT\nPKTPATH {dir}\nSUBJECT " + Privet + "\n", ""},
    {"UTF-8 in a comment alone", Netmail + "; " + Check + "\n", NoSysop},
    {"an OPTIONS letter is a whole character", Netmail + "OPTIONS s" + Check + "\n",
     "week.cfg:4: OPTIONS letter \"" + Check + "\" selects no table (S, M, C, D, H do)\n" + NoSysop},
    // E0 A8 A2 happens to be a UTF-8 character too.
    {"CP866 bytes are CP437 characters under CP437", Echo + "SUBJECT \x8F\xE0\xA8\xA2\xA5\xE2\n",
     "week.cfg:5: byte 0x8F in column 9 is no UTF-8, while the file holds UTF-8 characters: the whole file is "
     "read as CP437, its UTF-8 characters too\n"
     "week.cfg:5: byte 0x8F in column 9 is the first above 0x7F of a file that is no UTF-8: its text is read as "
     "CP437, for no CHARSET names its set; CHARSET CP866 reads it as CP866, CHARSET CP437 as CP437\n"},
    {"CP866 bytes under CHARSET CP437", Echo + "CHARSET CP437\nSUBJECT \x8F\xA2\xA5\n", ""},
    {"a byte order mark is no finding", "\xEF\xBB\xBF" + Netmail, NoSysop},
};

// The findings' lines, as --check prints them for week.cfg.
std::string findingsOf(const std::string& config) {
  std::string shown;
  checkConfiguration(config, {},
                     [&](const ConfigurationFinding& finding) { shown += findingLine("week.cfg", finding) + "\n"; });
  return shown;
}

TEST(CharsetCheck, Findings) {
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::ofstream(dir / "binkd.log", std::ios::binary) << "\n";
    const std::string config = (dir / "week.cfg").string();
    std::string text = c.config;
    for (std::size_t at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}", at)) {
      text.replace(at, 5, dir.string());
    }
    std::ofstream(config, std::ios::binary) << text;
    EXPECT_EQ(c.findings, findingsOf(config));
  }
}

// The subject a run makes of a log whose name the set cannot show is named
// on the LOGFILE line.
TEST(CharsetCheck, DefaultSubjectOfALogName) {
  TempDir dir;
  const std::string log = (dir / ("\xD0\x96.log")).string();
  std::ofstream(log, std::ios::binary) << "\n";
  const std::string config = (dir / "week.cfg").string();
  std::ofstream(config, std::ios::binary) << "ADDRESS 2:5020/100\nLOGFILE " + log + "\nPKTPATH " + dir.string() + "\n";
  EXPECT_EQ(
      "week.cfg:2: the SUBJECT made of LOGFILE holds characters CP437 cannot show, each written as \"?\": "
      "\"\xD0\x96\"; CHARSET CP866 or CHARSET UTF-8 would keep them\n" +
          NoSysop,
      findingsOf(config));
}

// A configuration that is no regular file can be read only once: its
// lines are checked as bytes, and a note tells that a run reads UTF-8.
TEST(CharsetCheck, PipeReadOnceWithANote) {
  TempDir dir;
  std::ofstream(dir / "binkd.log", std::ios::binary) << "\n";
  const std::string fifo = (dir / "week.cfg").string();
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
  const std::string text =
      "LOGFILE " + (dir / "binkd.log").string() + "\nASCIIOUT\nPKTPATH " + dir.string() + "\nSYSOP " + Privet + "\n";
  std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << text; });
  const std::string shown = findingsOf(fifo);
  writer.join();
  EXPECT_EQ(
      "week.cfg: note: read once, as it is no regular file: its lines were checked as bytes, while a run "
      "reads its text as UTF-8\n",
      shown);
}

}  // namespace
