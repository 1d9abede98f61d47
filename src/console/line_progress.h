// The console's count of the lines a scan has passed: " Process line: "
// once the log is open, then the count at every hundred lines (on a
// terminal; the flavour that pauses on progress pauses a millisecond per
// hundred anywhere), and at the end the whole count and " total lines".
#pragma once
#include <cstdint>

inline constexpr int ProgressStep = 100;
inline constexpr int ProgressColumn = 16;

struct LineProgress {
  bool onTerminal = false;  // column 16 cannot be reached anywhere else
  std::int64_t shown = 0;   // the lines told so far: the count never goes back
};

// " Process line: " at the start of the line.
void showProgressStart();
// The steps of ProgressStep lines from progress->shown up to lines, each
// shown (on a terminal) and paused for (where the flavour pauses); a count
// at or below the last does nothing.
void showLinesPassed(LineProgress* progress, std::int64_t lines);
// The whole count and " total lines", ending the line.
void showTotalLines(LineProgress* progress, std::int64_t lines);
