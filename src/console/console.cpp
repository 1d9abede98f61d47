// The banner and the fatal exit.
#include "console/console.h"

#include <cstdint>

#include "platform/platform.h"

namespace {

// Colour numbers as consoleSetTextColour and consoleSetBackground take them; the banner's two
// blocks are their only use here.
constexpr std::uint8_t White = 15;
constexpr std::uint8_t Red = 4;
constexpr std::uint8_t Blue = 1;
constexpr std::uint8_t Black = 0;
constexpr int BlockWidth = 5;

// Behind the usage line of --help. Plain ASCII; kept within 79 columns.
constexpr std::string_view HelpLines[] = {
    "Writes a traffic report of a binkd log as the configuration file says.",
    "",
    "  --help, -h          this text",
    "  --version, -V       program name, version and platform",
    "  --check ConfigFile  what is wrong in the configuration, one finding a",
    "                      line (exit code 0: nothing, 1: findings); writes nothing",
    "",
    "Configuration: one keyword per line (any case), blanks, the value.",
    "  LOGFILE  path      the binkd log (required); with * ? or [ a pattern: every",
    "                     log it matches, oldest first (e.g. /var/log/binkd/binkd*)",
    "  ADDRESS  address   own address (required for a packet)",
    "  OPTIONS  letters   tables in order (default S): S sessions, M mail transfer,",
    "                     C call outcomes, D traffic per day: sessions, bytes and a",
    "                     bar per day, a day being a line stamp's date (07 Dec);",
    "                     H the same per hour of day; e.g. OPTIONS SMCDH",
    "  ASCIIOUT           a text report <config name>.VQL, not a packet",
    "  PKTPATH  dir       where the report or packet goes (default: here)",
    "  PKTFROM  address   the packet's origin (default: ADDRESS)",
    "  AREANAME tag       echo area; without it the report is netmail",
    "  SYSOP    name      netmail recipient",
    "  FROMNAME name      sender name (default: voQL)",
    "  SUBJECT  text      subject (default: File <log name> statistic)",
    "  ORIGIN   text      origin line text (default: This report created by voQL)",
    "  CHARSET  set       the report's characters: CP437 (default), CP866 or UTF-8",
    "  PERIOD   days      ALL (default), TODAY, YESTERDAY, WEEK (the 7 days before",
    "                     today), MONTH (the calendar month before) or 1 to 365 days",
    "",
    "Exit codes: 0 report written, 1 usage, 2 configuration file, 3 no LOGFILE,",
    "4 no ADDRESS or not valid, 6 log file, 7 the ASCII report would replace the",
    "log or the configuration; any other: a file operation failed. See voql(1).",
};

// Leaves the terminal in its own colours, so the text a caller writes behind the block is not
// coloured and no caller has to reset anything.
void writeBlock(std::uint8_t foreground, std::uint8_t background) {
  consoleSetTextColour(foreground);
  consoleSetBackground(background);
  consoleWriteHalfBlocks(BlockWidth);
  // The block goes out while its two colours are still set; the reset below must not come before
  // it.
  consoleFlush();
  // Back to the terminal's own colours, which no colour number names
  // exactly (a light terminal is not grey on black).
  consoleResetColours();
}

}  // namespace

// The minor number is a whole number, not a decimal fraction: major 1 and minor 10 give "1.10",
// which is later than "1.9".
Text versionText() { return longToText(ProgramVersion.major) + "." + longToText(ProgramVersion.minor); }

// osError is the system's error number from the failed open, so the caller must keep it before
// another call can change it. A missing file gets the short "not found" text; every other error,
// such as denied access, adds the system's reason.
Text unopenedFileMessage(std::string_view path, int osError) {
  const Text shown = "File " + Text(path);
  if (osErrorMeansNoSuchFile(osError)) return shown + " not found.";
  return shown + " cannot be read: " + osErrorReason(osError) + ".";
}

// Returns the text without a line end, so the caller chooses where it goes and ends the line
// itself.
Text usageLine(std::string_view programName) { return "USAGE: " + Text(programName) + " ConfigFile"; }

void showHelp(std::string_view programName) {
  consoleWrite(usageLine(programName));
  consoleEndLine();
  // Each row gets its own line end, so an empty row in HelpLines comes out as a blank line between
  // the sections.
  for (const std::string_view line : HelpLines) {
    consoleWrite(line);
    consoleEndLine();
  }
}

// A single line, the name, the version and the platform in brackets, with none of the blank lines
// or colour blocks that showBanner writes.
void showVersion(std::string_view programName) {
  consoleWrite(programName);
  consoleWrite(" ");
  consoleWrite(versionText());
  consoleWrite(" (");
  consoleWrite(PlatformLabel);
  consoleWrite(")");
  consoleEndLine();
}

// Two lines, each led by a colour block: white on red before the name and version, blue on black
// before the notice. The line end at the start sets the banner apart from what already stands on
// the screen.
void showBanner() {
  consoleEndLine();
  writeBlock(White, Red);
  consoleWrite("  Vorquel. v");
  consoleWrite(versionText());
  consoleWrite(" (");
  consoleWrite(PlatformLabel);
  consoleWrite(")");
  consoleEndLine();
  writeBlock(Blue, Black);
  consoleWrite("  ");
  consoleWrite(NoticeText);
  consoleEndLine();
}

// Ends the line on standard output first, so that on a terminal the message does not run on behind
// a line left half written.
void fatalExit(std::string_view message, int exitCode) {
  consoleEndLine();
  fatalExitOnStandardError(message, exitCode);
}

// Writes nothing to standard output, so output sent to a file or a pipe does not get the message
// mixed in. The message comes without a line end: the first call below ends it, the second leaves
// a blank line. The exit code is passed on as it is and should agree with the list in HelpLines.
void fatalExitOnStandardError(std::string_view message, int exitCode) {
  consoleWriteError(message);
  consoleEndErrorLine();
  consoleEndErrorLine();
  exitProgram(exitCode);
}
