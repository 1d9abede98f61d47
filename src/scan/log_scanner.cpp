#include "scan/log_scanner.h"

#include "analysis/log_line.h"
#include "console/console.h"
#include "platform/platform.h"
#include "platform/text_file.h"
#include "scan/line_counter.h"
#include "scan/scan_run.h"
#include "text/text.h"
#if defined(VOQL_VECTOR_ENGINES)
#include "scan/fill_scan.h"
#endif

namespace {

// The plain engine: the log line by line through the reader's line
// interface, each line read by readLogLine and counted by countLine at
// once. What a build or a processor without the vector engines runs.
void scanLineByLine(std::string_view logFile, std::size_t readSize, ScanRun* run) {
  TextFile file;
  openLog(logFile, readSize, BlockWork{}, &file);
  std::string_view line;
  for (;;) {
    readTextLine(&file, &line);
    countLine(readLogLine(lastLogLine(file, line)), run->statistics);
    run->stamps.note(line);
    run->counter.add(1);
    if (textFileAtEnd(&file)) break;
  }
  closeTextFile(&file);
}

}  // namespace

void openLog(std::string_view logFile, std::size_t readSize, BlockWork work, TextFile* file) {
  int osError = 0;
  // A log that one fill holds is read in one, on this thread: the sample
  // log on tmpfs (157 lines) ends sooner without the reading thread and
  // its buffers.
  const TextFileReading reading{
      .blockSize = readSize, .detectGzip = true, .blocksHeld = LogBlocksHeld, .work = work, .oneBlockBelow = readSize};
  if (!openTextFile(logFile, reading, file, &osError)) {
    fatalExit(unopenedFileMessage(logFile, osError), ExitLogNotFound);
  }
  consoleGotoColumn(1);
  consoleWrite(" Process line: ");
  consoleFlush();
}

LogLine lastLogLine(const TextFile& file, std::string_view line) {
  const std::string_view tail = lastLineTail(&file);
  return LogLine{.head = line,
                 .tail = tail,
                 .tailOffset = static_cast<std::size_t>(lastLineLength(&file) - tail.size())};
}

LogStatistics scanLog(std::string_view logFile, ScanExtent extent, ScanEngine engine) {
  return scanLog(logFile, LogReadSize, extent, engine);
}

LogStatistics scanLog(std::string_view logFile, std::size_t readSize, ScanExtent extent, ScanEngine engine) {
  LogStatistics statistics;
  statistics.days.kept = extent.days;
  statistics.nodes.hashSeed = std::uint64_t{randomBelow(0xFFFFFFFFu)} << 32 | randomBelow(0xFFFFFFFFu);
  statistics.calls.hashSeed = statistics.nodes.hashSeed;
  consoleWrite("Analysing log: ");
  consoleWrite(logFile);
  consoleEndLine();

  // Column 16 cannot be reached on anything but a terminal: there only the
  // final count is shown.
  ScanRun run{.statistics = &statistics, .counter = {.lines = 0, .showProgress = consoleIsTerminal()}, .stamps = {}};
  if (!scanEngineAvailable(engine)) engine = ScanEngine::Plain;
#if defined(VOQL_VECTOR_ENGINES)
  if (engine != ScanEngine::Plain) {
    scanFills(logFile, readSize, engine, &run);
  } else {
    scanLineByLine(logFile, readSize, &run);
  }
#else
  scanLineByLine(logFile, readSize, &run);
#endif

  statistics.periodStart.assign(run.stamps.first, run.stamps.firstLength);
  statistics.periodEnd.assign(run.stamps.last, run.stamps.lastLength);
  statistics.lines = run.counter.lines;
  consoleGotoColumn(ProgressColumn);
  consoleWrite(longLongToText(run.counter.lines));
  consoleWrite(" total lines");
  consoleEndLine();
  return statistics;
}
