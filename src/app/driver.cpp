// The run from start to end.
#include "app/driver.h"

#include <string_view>

#include "analysis/log_scanner.h"
#include "config/config.h"
#include "console/console.h"
#include "platform/platform.h"
#include "report/output_sequence.h"

int runProgram(int argc, char** argv) {
  openClosedStandardStreams();
  installMemoryHandler();
  installSignalHandlers();
  const std::string_view argument = argc >= 2 ? std::string_view(argv[1]) : std::string_view();
  const Text programName = fileNamePart(programPath());
  // Asked for by name, these print only what was asked for: no banner.
  if (argument == "--help" || argument == "-h") {
    showHelp(programName);
    return ExitSuccess;
  }
  if (argument == "--version" || argument == "-V") {
    showVersion(programName);
    return ExitSuccess;
  }

  showBanner();
  if (argc < 2 || argument.find('?') != std::string_view::npos) {
    fatalExit(usageLine(programName), ExitUsage);
  }

  consoleEndLine();
  consoleWrite("  Config file: ");
  // As typed: on this host a path's case matters.
  consoleWrite(argument);
  consoleEndLine();

  const ReportSettings settings = readConfiguration(argument);
  const LogStatistics statistics = scanLog(settings.logFile);
  const Text written = writeReport(settings, statistics);
  // The last line of a run that did its job: where the result is.
  consoleWrite("  Written: ");
  consoleWrite(hostPath(written));
  consoleEndLine();
  return ExitSuccess;
}
