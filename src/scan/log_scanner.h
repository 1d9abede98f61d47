// The binkd log scanner: one pass over the log builds the per-address
// statistics, the twelve traffic totals, the call table, the days and the
// analysed period (LogStatistics), on the engine the run chose.
#pragma once
#include <cstddef>
#include <string_view>

#include "analysis/log_statistics.h"
#include "scan/scan_engine.h"

// The unit the log is read in. Only the speed depends on it: whole runs
// with reads of 64 KiB to 1 MiB measured alike (bench/run.sh,
// voql_scan_bench), while 4 KiB reads lost much of a run to the system
// calls alone (voql_scan_bench read LOG 4096); 256 KiB is mid-range and
// leaves most of the level-2 cache to the node list.
inline constexpr std::size_t LogReadSize = 256 * 1024;

// What a scan counts besides the node list, the call table, the totals
// and the period: the days only for a report that shows them (counting
// them costs the scan a few per cent, bench/run.sh).
struct ScanExtent {
  bool days = true;
};
// Reads the log once, showing "Analysing log: " and the path as stored,
// " Process line: " and the count every ProgressStep lines (on a terminal;
// elsewhere only the final count and " total lines"); exit code 6 when it
// cannot be opened (unopenedFileMessage). The statistics are the same on
// every engine (an engine this build or processor lacks runs as the plain
// one) and for every readSize, the bytes the log is read in at a time (the
// tests hold every engine to that at the buffer's edges).
LogStatistics scanLog(std::string_view logFile, ScanExtent extent = {}, ScanEngine engine = fastestScanEngine());
LogStatistics scanLog(std::string_view logFile, std::size_t readSize, ScanExtent extent = {},
                      ScanEngine engine = fastestScanEngine());
