// The configuration file: keyword lines read once into ReportSettings,
// validated, given their defaults; chooses the report's line end.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/keyword_values.h"
#include "config/report_settings.h"
#include "platform/platform.h"
#include "platform/byte_source.h"
#include "platform/read_file.h"
#include "text/line_rules.h"
#include "text/code_page.h"
#include "text/period_name.h"
#include "text/text.h"
#include "text/utf8.h"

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

// The set the configuration's text is written in: UTF-8 when textIsUtf8,
// else the report's code page (CP866 under CHARSET CP866, else CP437).
CharacterSet configurationTextSet(const ReportSettings& settings);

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
