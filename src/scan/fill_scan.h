// Whole fills of the log at a time: each fill the reader reads is marked
// (line ends, Ctrl-Z, the places a line's kind may be told) as soon as it
// is read, the lines that count are listed from the marks, and the scan
// takes all the lines that lie whole in a fill in one go.
#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "analysis/log_line.h"
#include "analysis/log_statistics.h"
#include "platform/text_file.h"
#include "scan/count_buffer.h"
#include "scan/fill_marks.h"
#include "scan/scan_engine.h"
#include "scan/scan_run.h"

// A line of a fill that counts somewhere (its kind is not Other): where it
// starts and where it stops (its first CR or LF), and where its marker ends.
struct CountedLine {
  std::uint32_t start = 0;
  std::uint32_t stop = 0;
  LineKind kind = LineKind::Other;
  std::uint8_t markerEnd = 0;
};

// One buffer fill as the scanner sees it: its marks (the candidates, where
// each line's end starts and where each ends, the first Ctrl-Z, behind
// which nothing counts), and of the lines that lie whole in the fill
// before it (wholeLinesEnd), those that count.
// On cache lines of its own: the reading thread writes one fill's record
// while the scanner reads another's and its statistics, and sharing a
// line made each wait for the other (bench/run.sh, the case of 50,000
// addresses).
struct alignas(64) Fill {
  std::string_view bytes;
  FillMarks marks;
  std::vector<CountedLine> lines;
  bool linesFound = false;  // lines is made (by the reader, unless the scan waited)
};

// Fills of at most this size: a line's place fits in 32 bits.
constexpr std::size_t LargestFill = std::size_t{1} << 30;

// The fills the reader may hold at once.
constexpr std::size_t FillsHeld = LogBlocksHeld;

// Each fill is marked and its lines that count are listed as soon as it is
// read, on the reader's thread where it reads ahead. The marks and lists
// are made as large as a fill can be before the reading starts, so marking
// one never asks for memory.
struct Fills {
  std::array<Fill, FillsHeld> slots;
  EngineForms forms;  // the run's engine's
};

// Makes every fill's marks and list as large as a fill of readSize bytes
// needs, so that marking one never asks for memory.
void reserveMarks(std::size_t readSize, Fills* fills);
// The reader's work on each fill (BlockWork, context a Fills): marks it,
// lists its lines that count unless the scan already waits for the fill
// (then the scan lists them, findCountedLines, so the work goes to the
// thread that is free), and hands the reader its line ends.
BlockMarks markLines(void* context, std::size_t slot, std::string_view bytes, const std::atomic<bool>& callerWaits);
// Lists the fill's lines that count from its marks.
void findCountedLines(Fill* fill);

// The lines that lie whole in the reader's current block from its next
// line on (block, the fill's), taken in one go: counted by their line
// ends, the lines with a candidate in their first 255 bytes analysed (as
// readTextLine would have given them), the stamps noted of the first and
// the last that have one. The caller then moves the reader behind them
// (passWholeLines).
void scanWholeLines(const TextBlock& block, const Fill& fill, bool popcount, CountBuffer* counts, ScanRun* run);

// The pass of a vector engine (Sse2 or Avx2) over the log: each fill
// marked as it is read, the lines that lie whole in it taken from the
// marks, the reader's line interface only for a line across two fills, a
// CR at a fill's end and the file's end; the node list's and the call
// table's counts gathered in a CountBuffer.
void scanFills(std::string_view logFile, std::size_t readSize, ScanEngine engine, ScanRun* run);
