// The bodies a vector engine runs, routine by routine: one table per
// engine, filled once, and every call of a fast routine goes through it.
// The one place where an engine that lacks a body of its own is said to
// run another's: the searches in one line (at most 255 bytes, looked at 16
// or 64 bytes at a time) and the count buffer's compare of its 16 tags
// have no AVX2 body, and Avx2 runs their SSE2 ones.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "analysis/log_line.h"
#include "scan/count_buffer.h"
#include "scan/fill_marks.h"
#include "scan/scan_engine.h"
#include "scan/transfer_tail.h"

struct EngineBodies {
  // Over every byte of the log: its marks (markFill).
  void (*markFill)(std::string_view bytes, FillMarks* marks) = nullptr;
  // The line count of a fill: the set bits of a mask between two places
  // (countMarks), by POPCNT where the processor has it.
  std::int64_t (*countMarks)(const std::vector<std::uint64_t>& mask, std::size_t from, std::size_t end) = nullptr;
  // The searches in one line.
  LineKind (*lineKind)(std::string_view line, std::size_t* markerEnd) = nullptr;
  CallWords (*callWords)(std::string_view line) = nullptr;
  bool (*findTransferTail)(std::string_view text, QuickTail* tail) = nullptr;
  // The count buffer's entries of a tag.
  unsigned (*entriesTagged)(const CountBuffer& buffer, std::uint8_t tag) = nullptr;
};

// The table of a vector engine the build holds (Sse2 or Avx2; the caller
// asks scanEngineAvailable first).
const EngineBodies& bodiesOf(ScanEngine engine);
