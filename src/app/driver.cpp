// The run from start to end.
#include "app/driver.h"

#include <string_view>
#include <vector>

#include "scan/log_scanner.h"
#include "config/config.h"
#include "config/config_check.h"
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

  // What a run would make of the configuration, and nothing else.
  if (argument == "--check") {
    if (argc < 3) fatalExit(usageLine(programName), ExitUsage);
    const std::string_view path(argv[2]);
    const std::vector<std::string_view> further(argv + 3, argv + argc);
    const std::vector<ConfigurationFinding> findings = checkConfiguration(path, further);
    for (const ConfigurationFinding& finding : findings) {
      consoleWrite(findingLine(path, finding));
      consoleEndLine();
    }
    return findings.empty() ? ExitSuccess : ExitCheckFindings;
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
  const bool showsDays = settings.options.find(DailyTableLetter) != std::string::npos;
  const LogStatistics statistics = scanLog(settings.logFile, ScanExtent{.days = showsDays});
  const Text written = writeReport(settings, statistics);
  // The last line of a run that did its job: where the result is.
  consoleWrite("  Written: ");
  consoleWrite(hostPath(written));
  consoleEndLine();
  return ExitSuccess;
}
