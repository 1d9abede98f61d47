// What every engine's pass over the log shares: the statistics it fills,
// its line count and its stamps, the opening of the log and the line the
// reader gave last.
#pragma once
#include <cstddef>
#include <string_view>

#include "analysis/log_line.h"
#include "analysis/log_statistics.h"
#include "platform/text_file.h"
#include "scan/line_counter.h"
#include "scan/stamp_keeper.h"

// The blocks of the log the reader may hold at once: the one the scan is
// in and up to three read ahead.
inline constexpr std::size_t LogBlocksHeld = 4;

struct ScanRun {
  LogStatistics* statistics = nullptr;
  LineCounter counter;
  StampKeeper stamps;
};

// Opens the log for reading ahead with the work given (none: the reader
// marks its blocks itself), a log shorter than readSize in one block on
// the caller's thread; ends the run with exit code 6 when it cannot
// (unopenedFileMessage), then shows " Process line: ".
void openLog(std::string_view logFile, std::size_t readSize, BlockWork work, TextFile* file);
// The line readTextLine gave last, as a LogLine.
LogLine lastLogLine(const TextFile& file, std::string_view line);
