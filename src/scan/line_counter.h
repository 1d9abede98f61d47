// The progress of a scan: the lines seen so far, shown as they pass each
// hundred.
#pragma once
#include <cstdint>

inline constexpr int ProgressStep = 100;
inline constexpr int ProgressColumn = 16;

// The lines one scan has seen: their count, shown every ProgressStep lines
// on a terminal (and where the flavour pauses, paused for).
struct LineCounter {
  // 64-bit: no log can hold 2^63 lines, so the count never overflows.
  std::int64_t lines = 0;
  bool showProgress = false;

  // Adds count lines, showing (and pausing for) each step passed.
  void add(std::int64_t count);
};

