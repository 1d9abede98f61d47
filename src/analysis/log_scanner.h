// The binkd log scanner: one pass over the log builds the per-address
// statistics, the twelve traffic totals, the call table, the days and the
// analysed period (LogStatistics).
#pragma once
#include <cstddef>
#include <string_view>

#include "analysis/line_counter.h"
#include "analysis/log_statistics.h"

// Reads the log once, showing "Analysing log: " and the path as stored,
// " Process line: " and the count every ProgressStep lines (on a terminal;
// elsewhere only the final count and " total lines"); exit code 6 when it
// cannot be opened (unopenedFileMessage).
LogStatistics scanLog(std::string_view logFile);
// The same reading the log readSize bytes at a time: the statistics are the
// same for every size (the tests hold it to that at the buffer's edges).
LogStatistics scanLog(std::string_view logFile, std::size_t readSize);
