/*
 * Prepares a scan and runs it over the logs in turn, one LogState passing through them all before
 * statisticsOfRun turns it into the result.
 */
#include "app/log_pass.h"

#include "console/console.h"
#include "console/line_progress.h"
#include "platform/platform.h"

ScanSettings runScanSettings(ScanExtent extent, const PeriodPlan* period) {
  ScanSettings settings;
  settings.extent = extent;
  settings.engine = fastestScanEngine();
  // Two draws fill the upper and the lower 32 bits.
  settings.hashSeed = std::uint64_t{randomBelow(0xFFFFFFFFu)} << 32 | randomBelow(0xFFFFFFFFu);
  settings.period = period;
  return settings;
}

LogStatistics scanLogsShowingProgress(const std::vector<std::string>& logFiles, ScanSettings settings) {
  LogState state = firstLogState(settings);
  for (const std::string& logFile : logFiles) {
    consoleWrite("Analysing log: ");
    consoleWrite(logFile);
    consoleEndLine();
    LineProgress progress{.onTerminal = consoleIsTerminal(), .shown = 0};
    // Set anew for each log, since the context points at a progress that lives only for one turn
    // of the loop and starts from 0.
    settings.progress = ScanProgress{
        .opened = [](void*) { showProgressStart(); },
        .linesPassed = [](void* context,
                          std::int64_t lines) { showLinesPassed(static_cast<LineProgress*>(context), lines); },
        .context = &progress};
    std::int64_t lines = 0;
    // One log that cannot be opened ends the run, without statistics from those before it.
    if (int osError = 0; !scanLog(logFile, settings, &state, &lines, &osError)) {
      fatalExit(unopenedFileMessage(logFile, osError), ExitLogNotFound);
    }
    showTotalLines(&progress, lines);
  }
  return statisticsOfRun(settings, std::move(state));
}

LogStatistics scanLogShowingProgress(std::string_view logFile, ScanSettings settings) {
  return scanLogsShowingProgress({std::string(logFile)}, std::move(settings));
}
