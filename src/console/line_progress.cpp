/*
 * Keeps a line count running in one place on the console: a start text, then steps of
 * ProgressStep, then the total. The caller's LineProgress carries the last count from call to
 * call.
 */
#include "console/line_progress.h"

#include "platform/platform.h"
#include "text/text.h"

void showProgressStart() {
  consoleGotoColumn(1);
  consoleWrite(" Process line: ");
  consoleFlush();
}

void showLinesPassed(LineProgress* progress, std::int64_t lines) {
  if (lines <= progress->shown) return;
  // Starts at the first multiple above shown: from 250 to 430 it steps through 300 and 400.
  for (std::int64_t step = (progress->shown / ProgressStep + 1) * ProgressStep; step <= lines; step += ProgressStep) {
    if (progress->onTerminal) {
      consoleGotoColumn(ProgressColumn);
      consoleWrite(longLongToText(step));
      consoleFlush();
    }
    if (PlatformPausesOnProgress) pauseOneMillisecond();
  }
  progress->shown = lines;
}

void showTotalLines(LineProgress* progress, std::int64_t lines) {
  showLinesPassed(progress, lines);
  consoleGotoColumn(ProgressColumn);
  consoleWrite(longLongToText(lines));
  consoleWrite(" total lines");
  consoleEndLine();
}
