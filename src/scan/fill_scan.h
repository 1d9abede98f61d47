// The pass of a vector engine over a stretch of the log, whole fills at a
// time: each fill is marked (line ends, Ctrl-Z, the places a line's kind
// may be told) in one pass, the lines that count are listed from the
// marks, and all the lines that lie whole in the fill are taken in one go;
// a line across two fills, a CR at a fill's end and the stretch's end are
// read by the text layer's rules.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "analysis/log_line.h"
#include "analysis/stamp_keeper.h"
#include "scan/count_buffer.h"
#include "scan/engine_bodies.h"
#include "scan/fill_marks.h"
#include "scan/stretch_scan.h"

// A line of a fill that counts somewhere (its kind is not Other): where it
// starts and where it stops (its first CR or LF), and where its marker ends.
struct CountedLine {
  std::uint32_t start = 0;
  std::uint32_t stop = 0;
  LineKind kind = LineKind::Other;
  std::uint8_t markerEnd = 0;
};

// One fill as the scanner sees it: its bytes, its marks, and of the lines
// that lie whole in it before wholeEnd, those that count.
struct Fill {
  std::string_view bytes;
  FillMarks marks;
  std::size_t wholeEnd = 0;
  std::vector<CountedLine> lines;
};

// Makes the fill's marks and list as large as a fill of readSize bytes
// needs, so that marking one never asks for memory.
void reserveMarks(std::size_t readSize, Fill* fill);
// Marks the fill's bytes by the engine's body, and lists its whole lines
// that count.
void markAndList(const EngineBodies& bodies, std::string_view bytes, Fill* fill);
// How a vector engine's pass counts a line's facts: without a period the
// node list's and the call table's share gathered in the buffer
// (countLineBuffered) and the hours counted at once, under one into the
// period's record (countLogLine).
struct FillCounting {
  const EngineBodies* bodies = nullptr;
  CountBuffer* counts = nullptr;
  StretchScan* stretch = nullptr;
};
inline void countFacts(const FillCounting& counting, const LineFacts& facts, std::string_view head) {
  LogState& state = counting.stretch->state;
  if (counting.stretch->plan != nullptr) {
    countLogLine(facts, head, counting.stretch->plan, &state);
    return;
  }
  countLineBuffered(facts, counting.counts, &state.statistics);
  countHour(facts, head, &state.statistics.hours);
}

// The lines that lie whole in the fill from position from (where a line
// starts) to its wholeEnd, taken in one go: counted by their line ends,
// those that count read and counted, the stamps noted of the first and the
// last that have one.
void scanWholeLines(const FillCounting& counting, const Fill& fill, std::size_t from, StampKeeper* stamps);
