// The run from start to end.
#include "app/driver.h"

#include <string_view>

#include "analysis/log_scanner.h"
#include "config/config.h"
#include "console/console.h"
#include "platform/platform.h"
#include "report/output_sequence.h"

int runProgram(int argc, char** argv) {
  installMemoryHandler();
  showBanner();
  const std::string_view argument = argc >= 2 ? std::string_view(argv[1]) : std::string_view();
  if (argc < 2 || argument.find('?') != std::string_view::npos) {
    fatalExit("USAGE: " + fileNamePart(programPath()) + " ConfigFile", ExitUsage);
  }

  consoleEndLine();
  consoleWrite("  Config file: ");
  // As typed: on this host a path's case matters.
  consoleWrite(argument);
  consoleEndLine();

  const ReportSettings settings = readConfiguration(argument);
  const LogStatistics statistics = scanLog(settings.logFile);
  writeReport(settings, statistics);
  return ExitSuccess;
}
