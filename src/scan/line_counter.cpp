/*
 * Splits each added batch into hundreds passed, redrawing or pausing once per hundred.
 */
#include "scan/line_counter.h"

#include "console/console.h"
#include "platform/platform.h"
#include "text/text.h"

void LineCounter::add(std::int64_t count) {
  const std::int64_t before = lines;
  lines += count;
  // From 250, adding 200 visits 300 and 400; a step already reached isn't repeated.
  for (std::int64_t step = (before / ProgressStep + 1) * ProgressStep; step <= lines; step += ProgressStep) {
    if (showProgress) {
      consoleGotoColumn(ProgressColumn);
      consoleWrite(longLongToText(step));
      consoleFlush();
    }
    if (PlatformPausesOnProgress) pauseOneMillisecond();
  }
}
