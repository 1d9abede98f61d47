#include "scan/log_scanner.h"

#include "scan/count_buffer.h"
#include "scan/fill_scan.h"
#include "scan/line_counter.h"
#include "scan/stamp_keeper.h"
#include "console/console.h"
#include "platform/platform.h"
#include "platform/text_file.h"

namespace {

// The line readTextLine gave last, as a LogLine.
LogLine lastLogLine(const TextFile& file, std::string_view line) {
  const std::string_view tail = lastLineTail(&file);
  return LogLine{.head = line,
                 .tail = tail,
                 .tailOffset = static_cast<std::size_t>(lastLineLength(&file) - tail.size())};
}

}  // namespace

LogStatistics scanLog(std::string_view logFile, ScanExtent extent) { return scanLog(logFile, LogReadSize, extent); }

LogStatistics scanLog(std::string_view logFile, std::size_t readSize, ScanExtent extent) {
  LogStatistics statistics;
  statistics.days.kept = extent.days;
  statistics.nodes.hashSeed = std::uint64_t{randomBelow(0xFFFFFFFFu)} << 32 | randomBelow(0xFFFFFFFFu);
  statistics.calls.hashSeed = statistics.nodes.hashSeed;
  consoleWrite("Analysing log: ");
  consoleWrite(logFile);
  consoleEndLine();

  if (readSize > LargestFill) readSize = LargestFill;
  Fills fills;
  reserveMarks(readSize, &fills);
  TextFile file;
  int osError = 0;
  const TextFileReading reading{.blockSize = readSize,
                                .detectGzip = true,
                                .blocksHeld = FillsHeld,
                                .work = BlockWork{.mark = markLines, .context = &fills}};
  if (!openTextFile(logFile, reading, &file, &osError)) {
    fatalExit(unopenedFileMessage(logFile, osError), ExitLogNotFound);
  }
  consoleGotoColumn(1);
  consoleWrite(" Process line: ");
  consoleFlush();

  // Column 16 cannot be reached on anything but a terminal: there only the
  // final count is shown.
  LineCounter counter{.lines = 0, .showProgress = consoleIsTerminal()};
  StampKeeper stamps;
  CountBuffer counts;
  // The reader takes one line where a fill's whole lines end (a line
  // across two fills, a CR at the end of a fill, the end of the file);
  // scanWholeLines takes all the lines before it.
  std::string_view line;
  readTextLine(&file, &line);
  for (;;) {
    countLineBuffered(readLogLine(lastLogLine(file, line)), &counts, &statistics);
    stamps.note(line);
    counter.add(1);
    if (textFileAtEnd(&file)) break;
    const TextBlock block = currentTextBlock(&file);
    Fill& fill = fills.slots[block.slot];
    if (!fill.linesFound) findCountedLines(&fill);
    scanWholeLines(block, fill, &counts, &statistics, &stamps, &counter);
    passWholeLines(&file);
    if (textFileAtEnd(&file)) break;
    readTextLine(&file, &line);
  }
  closeTextFile(&file);
  flushCounts(&counts, &statistics);

  statistics.periodStart.assign(stamps.first, stamps.firstLength);
  statistics.periodEnd.assign(stamps.last, stamps.lastLength);
  statistics.lines = counter.lines;
  consoleGotoColumn(ProgressColumn);
  consoleWrite(longLongToText(counter.lines));
  consoleWrite(" total lines");
  consoleEndLine();
  return statistics;
}
