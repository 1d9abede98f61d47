// What the configuration tells a run, as the reader leaves it: every
// configured value with its default, and the table letters OPTIONS knows.
#pragma once
#include <string_view>

#include "text/code_page.h"
#include "text/period_name.h"
#include "text/text.h"

// Everything the run was told; made by readConfiguration, read-only after.
struct ReportSettings {
  Text logFile;                                // LOGFILE, the whole word; must not be empty
  Text options;                                // OPTIONS, max 10; table letters, default "S"
  Text packetPath;                             // PKTPATH, the whole word; ends in a path delimiter, default ".\"
  Text packetFrom;                             // PKTFROM, max 23; default address
  Text fromName;                               // FROMNAME, max 36
  Text subject;                                // SUBJECT, max 72; default "File <log name> statistic"
  Text origin;                                 // ORIGIN, max 60; default "This report created by voQL"
  Text areaName;                               // AREANAME, max 60, upper-cased
  Text address;                                // ADDRESS, max 23; required in packet mode
  bool isNetmail = false;                      // areaName is empty
  Text sysop;                                  // SYSOP, max 60
  bool asciiOutput = false;                    // ASCIIOUT
  Text charSetName;                            // CHARSET: "CP437", "CP866" or "UTF-8"; empty: none given
  CharacterSet charSet = CharacterSet::Cp437;  // the report's, of charSetName; default CP437
  // The file, up to its first Ctrl-Z, is valid UTF-8 with a byte above
  // 0x7F: its text is UTF-8, and every cut and column counts code points.
  // Otherwise each byte is one character of the report's code page.
  bool textIsUtf8 = false;
  // PERIOD: periodName of the first valid value; empty: none given.
  Text periodName;
  PeriodSetting period;    // of periodName; default ALL, the whole log
  Text endOfLine;          // CR LF in ASCII mode, CR alone in packet mode
  Text configurationPath;  // exactly as typed on the command line
};

inline constexpr CharSet ConfigDelimiters = makeCharSet("\t ");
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
