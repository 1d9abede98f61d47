// The run's pass over its logs, as the console shows it: for each log in
// turn "Analysing log: " and its path, the scan with its progress, its
// line count; exit code 6 when a log cannot be opened. The logs' lines
// count as one log's, in the order they are read.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "analysis/log_statistics.h"
#include "analysis/period.h"
#include "scan/log_scanner.h"

// The scan's settings for a run: the report's extent, the fastest engine
// the build and processor have, a hash seed drawn from the random source,
// the period's plan (null: PERIOD ALL; it must outlive the scans).
ScanSettings runScanSettings(ScanExtent extent, const PeriodPlan* period = nullptr);
// Scans the logs in order with the settings (their progress is the
// console's) and gives the run's statistics.
LogStatistics scanLogsShowingProgress(const std::vector<std::string>& logFiles, ScanSettings settings);
// The same for one log.
LogStatistics scanLogShowingProgress(std::string_view logFile, ScanSettings settings);
