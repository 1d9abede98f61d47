// The run from start to end.
#include "app/driver.h"

#include <string_view>
#include <vector>

#include "app/log_pass.h"
#include "config/config.h"
#include "config/config_check.h"
#include "console/console.h"
#include "platform/platform.h"
#include "report/output_sequence.h"

namespace {

constexpr std::string_view CheckOutOfMemoryMessage = "Not enough memory to check the configuration.";

}  // namespace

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

  // What a run would make of the configuration, and nothing else: its
  // standard output holds the findings alone, and its exit code is 0, 1 or
  // 2 whatever the file holds.
  if (argument == "--check") {
    installMemoryExit(CheckOutOfMemoryMessage, ExitConfigNotFound);
    // A configuration that cannot be read to its end is one that cannot be
    // read: exit code 2, as for one that cannot be opened.
    installIoErrorExit(ExitConfigNotFound);
    if (argc < 3) fatalExitOnStandardError(usageLine(programName), ExitUsage);
    const std::string_view path(argv[2]);
    const std::vector<std::string_view> further(argv + 3, argv + argc);
    const std::uint64_t findings = checkConfiguration(path, further, [path](const ConfigurationFinding& finding) {
      consoleWrite(findingLine(path, finding));
      consoleEndLine();
    });
    return findings == 0 ? ExitSuccess : ExitCheckFindings;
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
  const std::vector<std::string> logFiles = logFilesOf(settings.logFile);
  // A pattern that matches no log ends the run as a missing log does.
  if (logFiles.empty()) {
    consoleWrite("Analysing log: ");
    consoleWrite(settings.logFile);
    consoleEndLine();
    fatalExit("File " + settings.logFile + " not found.", ExitLogNotFound);
  }
  // Today is read once, before any log is opened: a run across midnight
  // still reports the days it was asked for.
  PeriodPlan plan;
  const PeriodPlan* period = nullptr;
  if (settings.period.kind != PeriodKind::All) {
    const LocalDate today = readLocalDate();
    plan = periodPlanOf(settings.period, CalendarDate{.year = today.year, .month = today.month, .day = today.day});
    period = &plan;
  }
  const ScanExtent extent{.days = settings.options.find(DailyTableLetter) != std::string::npos,
                          .hours = settings.options.find(HourlyTableLetter) != std::string::npos};
  const LogStatistics statistics = scanLogsShowingProgress(logFiles, runScanSettings(extent, period));
  const Text written = writeReport(settings, statistics);
  // The last line of a run that did its job: where the result is.
  consoleWrite("  Written: ");
  consoleWrite(hostPath(written));
  consoleEndLine();
  return ExitSuccess;
}
