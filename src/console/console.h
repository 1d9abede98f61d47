// The program's identity, its banner, and the one road out for fatal
// conditions the program detects itself.
#pragma once
#include <string_view>

#include "text/text.h"

struct Version {
  int major;
  int minor;
};
inline constexpr Version ProgramVersion{0, 12};
// "0.12": major, a dot, minor, plain decimal.
Text versionText();

// "USAGE: <program name> ConfigFile": the fatal message of exit code 1 and
// the first line of the help text.
Text usageLine(std::string_view programName);
// Writes the usage line and a summary of the options and the configuration
// keywords to standard output (--help).
void showHelp(std::string_view programName);
// Writes "<program name> <version> (<platform label>)" as one line to
// standard output (--version).
void showVersion(std::string_view programName);

// The one-line notice of the banner and the report's product line.
inline constexpr std::string_view NoticeText = "Traffic report for the binkd mailer";

// Exit codes of the fatal conditions (there is no 5 of the program's own).
inline constexpr int ExitSuccess = 0;
inline constexpr int ExitUsage = 1;
inline constexpr int ExitCheckFindings = 1;  // --check found something
inline constexpr int ExitConfigNotFound = 2;
inline constexpr int ExitLogFileNotDefined = 3;
inline constexpr int ExitAddressNotDefined = 4;
inline constexpr int ExitAddressNotValid = 4;  // ADDRESS or PKTFROM, packet mode
inline constexpr int ExitLogNotFound = 6;
// The ASCII report would take the place of the log or the configuration.
inline constexpr int ExitReportIsAnInput = 7;

// The fatal message for a file the run needs that cannot be opened, naming
// the path as given: "File <path> not found." when the system says it does
// not exist, else "File <path> cannot be read: <system reason>."
Text unopenedFileMessage(std::string_view path, int osError);

// Writes the blank line, the white-on-red block with the product and
// version, and the blue block with the notice.
void showBanner();

// Writes a line end to standard output (ending the console's current
// line), then the message, a line end and one more line end to standard
// error (so on a terminal the message stands on its own line with an empty
// line behind it, and it still shows when standard output goes elsewhere),
// then ends the program with the exit code. Closes and frees nothing.
[[noreturn]] void fatalExit(std::string_view message, int exitCode);
// As fatalExit, without the line end on standard output: for a mode whose
// standard output holds complete lines of its own only (--check's
// findings), where it would be an empty line that says nothing.
[[noreturn]] void fatalExitOnStandardError(std::string_view message, int exitCode);
