// The configuration file: keyword lines read once into ReportSettings,
// validated, given their defaults; chooses the report's line end.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/byte_source.h"
#include "platform/read_file.h"
#include "text/line_rules.h"
#include "text/code_page.h"
#include "text/period_name.h"
#include "text/text.h"
#include "text/utf8.h"

// Everything the run was told; made by readConfiguration, read-only after.
struct ReportSettings {
  Text logFile;          // LOGFILE, the whole word; must not be empty
  Text options;          // OPTIONS, max 10; table letters, default "S"
  Text packetPath;       // PKTPATH, the whole word; ends in a path delimiter, default ".\"
  Text packetFrom;       // PKTFROM, max 23; default address
  Text fromName;         // FROMNAME, max 36
  Text subject;          // SUBJECT, max 72; default "File <log name> statistic"
  Text origin;           // ORIGIN, max 60; default "This report created by voQL"
  Text areaName;         // AREANAME, max 60, upper-cased
  Text address;          // ADDRESS, max 23; required in packet mode
  bool isNetmail = false;  // areaName is empty
  Text sysop;            // SYSOP, max 60
  bool asciiOutput = false;  // ASCIIOUT
  Text charSetName;      // CHARSET: "CP437", "CP866" or "UTF-8"; empty: none given
  CharacterSet charSet = CharacterSet::Cp437;  // the report's, of charSetName; default CP437
  // The file, up to its first Ctrl-Z, is valid UTF-8 with a byte above
  // 0x7F: its text is UTF-8, and every cut and column counts code points.
  // Otherwise each byte is one character of the report's code page.
  bool textIsUtf8 = false;
  // PERIOD: periodName of the first valid value; empty: none given.
  Text periodName;
  PeriodSetting period;  // of periodName; default ALL, the whole log
  Text endOfLine;        // CR LF in ASCII mode, CR alone in packet mode
  Text configurationPath;  // exactly as typed on the command line
};

inline constexpr CharSet ConfigDelimiters = makeCharSet("\t ");
inline constexpr std::string_view PrimaryKeywords =
    "OPTIONS ADDRESS LOGFILE PKTPATH PKTFROM SUBJECT ORIGIN AREANAME ";
// CHARSET and then PERIOD come last, so that every abbreviation that
// selected a keyword before they came still selects the same one.
inline constexpr std::string_view SecondaryKeywords = "SYSOP ASCIIOUT FROMNAME CHARSET PERIOD ";
inline constexpr std::string_view DefaultProgramName = "voQL";

// The OPTIONS letters that select a table: S sessions, M mail transfer,
// C call outcomes, D traffic per day, H traffic per hour of day. Any other
// letter selects nothing. The report writes the tables of these letters,
// and --check names the others.
inline constexpr std::string_view TableLetters = "SMCDH";
// The letter of the table of traffic per day.
inline constexpr char DailyTableLetter = 'D';
// The letter of the table of traffic per hour of day.
inline constexpr char HourlyTableLetter = 'H';

// The settings the file at path (as typed) gives, with their defaults; in
// packet mode ADDRESS and PKTFROM hold their usableAddress. Ends the run
// through fatalExit with code 2 (cannot be opened), 3 (no LOGFILE) or 4
// (packet mode without ADDRESS, or with an ADDRESS, then a PKTFROM, that
// is not usable).
ReportSettings readConfiguration(std::string_view path);

// The address a packet can carry, from an ADDRESS or PKTFROM value. The
// value cut at its first '@' goes to *address, also on failure: binkd
// writes 2:5020/100@fidonet, sysops copy it, and the packet has no place
// for a domain. True when the cut value reads as zone:net/node[.point] the
// way the packet writer reads it, with zone, net, node and a numeric point
// each 0..65535 as written: the packet holds 16-bit numbers, and 2:70000/1
// would silently go out as 2:4464/1. A point that is no number counts as
// 0 there, as it does for the log's addresses.
[[nodiscard]] bool usableAddress(std::string_view value, Text* address);

// Position (from 1) of the word's first occurrence in PrimaryKeywords, else
// 100 + its position in SecondaryKeywords, else 0 (also for an empty word).
// constexpr so that the keyword table is checked against the strings when
// it is compiled (config/keyword_table.h).
constexpr std::uint16_t keywordCode(std::string_view word) {
  if (word.empty()) return 0;
  if (const std::size_t at = PrimaryKeywords.find(word); at != std::string_view::npos) {
    return static_cast<std::uint16_t>(at + 1);
  }
  if (const std::size_t at = SecondaryKeywords.find(word); at != std::string_view::npos) {
    return static_cast<std::uint16_t>(100 + at + 1);
  }
  return 0;
}

// Each character once, upper-cased, in order of first appearance; "S" when
// that leaves nothing.
Text normaliseOptions(std::string_view text);

// The set the configuration's text is written in: UTF-8 when textIsUtf8,
// else the report's code page (CP866 under CHARSET CP866, else CP437).
CharacterSet configurationTextSet(const ReportSettings& settings);

// The CHARSET value the word gives: upper-cased, when it names one of the
// three sets; empty for any other word (the line is then ignored).
Text characterSetValue(std::string_view word);

// The PERIOD value the word gives: periodName of the period it names (so
// "007" is "7"); empty for any other word (the line is then ignored).
Text periodValue(std::string_view word);

// The configuration file is small; the buffer only has to hold a few lines.
inline constexpr std::size_t ConfigBufferSize = 4096;

// The configuration file as a run reads it: line by line, the first
// line's UTF-8 byte order mark skipped (some editors write one), and each
// byte up to the first Ctrl-Z looked at on the way for whether the text
// is UTF-8.
struct ConfigurationReader {
  ReadFile file;
  ByteSource* source = nullptr;
  std::array<char, ConfigBufferSize> buffer{};
  std::size_t size = 0;  // bytes in the buffer
  std::size_t at = 0;    // the next of them
  bool atFileEnd = false;
  LineCarry carry;
  Utf8Check utf8;
  std::uint64_t lineNumber = 0;  // of the line read last, 1-based
  std::uint64_t lineLength = 0;  // its whole length, however long
};
// Opens the configuration file at path (as typed) for reading; false with
// *osError when it cannot be opened (unopenedFileMessage words it, exit
// code 2).
[[nodiscard]] bool openConfiguration(std::string_view path, ConfigurationReader* file, int* osError);
// The same for a file held by its name (platform.h): the file held is
// read, and its held path named.
[[nodiscard]] bool openHeldConfiguration(const HeldFile& held, ConfigurationReader* file, int* osError);
// The next line into *line (valid until the next read); false, with
// nothing read, at the end of the file.
[[nodiscard]] bool readConfigurationLine(ConfigurationReader* file, std::string_view* line);
// Once every line is read: whether the file's text is UTF-8 (textIsUtf8).
[[nodiscard]] bool configurationIsUtf8(const ConfigurationReader& file);
void closeConfiguration(ConfigurationReader* file);

// The name of the ASCII report: packetPath + base name of the configuration
// file (up to its first dot) + ".VQL". Never cut, even past 255
// characters: a cut name would lose the file name or put the file into
// another directory.
Text asciiReportName(std::string_view packetPath, std::string_view configPath);
// The logs a LOGFILE value names: the files its pattern matches in the
// order they are read (matchingFiles, platform/file_pattern.h), or, for a
// value that is no pattern (isFilePattern), the value itself, whether or
// not there is such a file.
std::vector<std::string> logFilesOf(std::string_view logFile);
// ASCII mode: the fatal message (exit code 7) when the report's name is a
// log (any the LOGFILE pattern matches) or the configuration file (the same
// file, links followed), for that report would replace a file the run
// reads; empty when it is neither or in packet mode.
Text reportReplacesInput(const ReportSettings& settings);

// Takes one configuration line as read (it trims it and skips comments)
// into the settings, by its keyword's row of config/keyword_table.h. When
// settings->textIsUtf8, a character that the 255-byte line limit cut short
// at the line's end is dropped first.
void applyConfigurationLine(std::string_view line, ReportSettings* settings);
// Fills what the lines left empty, and the line end, once the required
// values are known to be there.
void applyConfigurationDefaults(ReportSettings* settings);
