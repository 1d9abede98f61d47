#include "app/log_pass.h"

#include "console/console.h"
#include "console/line_progress.h"
#include "platform/platform.h"

ScanSettings runScanSettings(ScanExtent extent) {
  ScanSettings settings;
  settings.extent = extent;
  settings.engine = fastestScanEngine();
  settings.hashSeed = std::uint64_t{randomBelow(0xFFFFFFFFu)} << 32 | randomBelow(0xFFFFFFFFu);
  return settings;
}

LogStatistics scanLogShowingProgress(std::string_view logFile, ScanSettings settings) {
  consoleWrite("Analysing log: ");
  consoleWrite(logFile);
  consoleEndLine();
  LineProgress progress{.onTerminal = consoleIsTerminal(), .shown = 0};
  settings.progress = ScanProgress{
      .opened = [](void*) { showProgressStart(); },
      .linesPassed = [](void* context,
                        std::int64_t lines) { showLinesPassed(static_cast<LineProgress*>(context), lines); },
      .context = &progress};
  LogStatistics statistics;
  if (int osError = 0; !scanLog(logFile, settings, &statistics, &osError)) {
    fatalExit(unopenedFileMessage(logFile, osError), ExitLogNotFound);
  }
  showTotalLines(&progress, statistics.lines);
  return statistics;
}
