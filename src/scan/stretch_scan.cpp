/*
 * Reads one stretch fill by fill and counts its lines into the stretch's own state. The plain pass
 * takes fills from readFill, cuts them into lines with a carry that lives across fills, and gives
 * each line to countTextLine. endStretch must come last and once, as it adds the line count to the
 * state's.
 */
#include "scan/stretch_scan.h"

#include <memory>

#include "analysis/log_line.h"

bool readFill(StretchScan* stretch, FillReading* reading, std::string_view* fill) {
  if (stretch->logEnded || stretch->error != 0 || stretch->abandoned.load(std::memory_order_relaxed)) return false;
  if (reading->read >= stretch->length) return false;
  const std::uint64_t left = stretch->length - reading->read;
  // A stretch of 300 KiB with a 128 KiB buffer asks for 128, 128 and 44 KiB when each read is
  // full.
  const std::size_t asked = left < reading->capacity ? static_cast<std::size_t>(left) : reading->capacity;
  const ByteRead got = readBytes(*stretch->source, reading->buffer, asked);
  if (got.error != 0) {
    stretch->error = got.error;
    return false;
  }
  reading->read += got.size;
  // A stretch short of its length: the file ends before it (it shrank
  // since the log was split), and so does the log.
  if (got.size == 0) {
    if (stretch->length != ToTheFileEnd) stretch->logEnded = true;
    return false;
  }
  *fill = std::string_view(reading->buffer, got.size);
  return true;
}

void countTextLine(const TextLine& line, StampKeeper* stamps, StretchScan* stretch) {
  countLogLine(readLogLine(logLineOf(line)), line.head, stretch->plan, &stretch->state);
  stamps->note(line.head);
  ++stretch->lines;
}

void endStretch(const StampKeeper& stamps, StretchScan* stretch) {
  LogStatistics& statistics = stretch->state.statistics;
  // The stamps go on from those of the state it began with.
  if (statistics.periodStart.empty()) statistics.periodStart.assign(stamps.first, stamps.firstLength);
  // Without a stamp in this stretch the end the state began with stays.
  if (stamps.seen) statistics.periodEnd.assign(stamps.last, stamps.lastLength);
  statistics.lines += stretch->lines;
  stretch->linesSoFar.store(stretch->lines, std::memory_order_relaxed);
}

void scanStretchLineByLine(StretchScan* stretch) {
  const std::size_t capacity = stretch->readSize < LargestFill ? stretch->readSize : LargestFill;
  // At least one byte, even for a readSize of 0: a read of 0 bytes would pass for the file's end.
  const std::unique_ptr<char[]> buffer(new char[capacity > 0 ? capacity : 1]);
  FillReading reading{.buffer = buffer.get(), .capacity = capacity > 0 ? capacity : 1, .read = 0};
  LineCarry carry;
  StampKeeper stamps;
  TextLine line;
  std::string_view fill;
  while (!carry.ended && readFill(stretch, &reading, &fill)) {
    std::size_t at = 0;
    for (LineStep step; (step = nextLine(fill, &at, &carry, &line)) == LineStep::Line;) {
      countTextLine(line, &stamps, stretch);
    }
    stretch->linesSoFar.store(stretch->lines, std::memory_order_relaxed);
  }
  if (carry.ended) stretch->logEnded = true;
  // The last line may have no line end. It is counted after a failed read too, and before
  // endStretch, which takes over the lines and stamps.
  if (unfinishedLine(&carry, &line)) countTextLine(line, &stamps, stretch);
  endStretch(stamps, stretch);
}

void scanStretch(StretchScan* stretch) {
  if (stretch->engine == ScanEngine::Plain) {
    scanStretchLineByLine(stretch);
  } else {
    scanStretchInFills(stretch);
  }
}
