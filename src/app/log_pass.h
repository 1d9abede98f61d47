// The run's pass over its log, as the console shows it: "Analysing log: "
// and the path, the scan with its progress, the line count; exit code 6
// when the log cannot be opened.
#pragma once
#include <string_view>

#include "analysis/log_statistics.h"
#include "scan/log_scanner.h"

// The scan's settings for a run: the report's extent, the fastest engine
// the build and processor have, a hash seed drawn from the random source.
ScanSettings runScanSettings(ScanExtent extent);
// Scans the log with the settings (their progress is the console's).
LogStatistics scanLogShowingProgress(std::string_view logFile, ScanSettings settings);
