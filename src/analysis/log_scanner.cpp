#include "analysis/log_scanner.h"

#include <array>
#include <cstring>
#include <vector>

#include "analysis/count_buffer.h"
#include "analysis/fill_marks.h"
#include "analysis/line_search.h"
#include "console/console.h"
#include "platform/platform.h"

namespace {

// The stamp (characters 3 to 17) of the first and of the latest line whose
// stamp is not blank, kept in place: copying 15 bytes per line is cheaper
// than building a text for every line of a gigabyte log.
struct StampKeeper {
  static constexpr std::size_t Length = 15;
  char first[Length] = {};
  std::size_t firstLength = 0;
  char last[Length] = {};
  std::size_t lastLength = 0;
  bool seen = false;

  void note(std::string_view line) {
    if (noteLast(line) && !seen) {
      seen = true;
      std::memcpy(first, last, lastLength);
      firstLength = lastLength;
    }
  }
  // Keeps the line's stamp as the latest when it is not blank; true then.
  bool noteLast(std::string_view line) {
    if (line.size() < 3) return false;
    const char* const stamp = line.data() + 2;
    const std::size_t length = line.size() - 2 < Length ? line.size() - 2 : Length;
    if (static_cast<unsigned char>(stamp[0]) <= ' ' && isBlank(stamp, length)) return false;
    if (length == Length) {
      std::memcpy(last, stamp, Length);
    } else {
      std::memcpy(last, stamp, length);
    }
    lastLength = length;
    return true;
  }
  static bool isBlank(const char* stamp, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
      if (static_cast<unsigned char>(stamp[i]) > ' ') return false;
    }
    return true;
  }
};

// A line of a fill that counts somewhere (its kind is not Other): where it
// starts and where it stops (its first CR or LF), and where its marker ends.
struct CountedLine {
  std::uint32_t start = 0;
  std::uint32_t stop = 0;
  LineKind kind = LineKind::Other;
  std::uint8_t markerEnd = 0;
};

// One buffer fill as the scanner sees it: where the candidates are, where
// each line's end starts (CR or LF) and where each ends (an LF, or a CR
// that no LF follows), the first Ctrl-Z, behind which nothing counts, and
// of the lines that lie whole in the fill before it, those that count.
// On cache lines of its own: the reading thread writes one fill's record
// while the scanner reads another's and its statistics, and sharing a
// line made each wait for the other (a quarter of the run at 50,000
// addresses).
struct alignas(64) Fill {
  std::string_view bytes;
  FillMarks marks;
  std::size_t limit = 0;  // the first Ctrl-Z, or the end
  std::size_t end = 0;    // behind the last line end before limit; 0: none
  std::vector<CountedLine> lines;
  bool linesFound = false;  // lines is made: by the reader when it had time
};

// Fills of at most this size: a line's place fits in 32 bits.
constexpr std::size_t LargestFill = std::size_t{1} << 30;

// The fills the reader may hold at once, each marked as soon as it is read
// (on the reader's thread where it reads ahead). The marks are made as
// large as a fill can be before the reading starts, so marking one never
// asks for memory.
struct Fills {
  std::array<Fill, FillSlots> slots;
};

void reserveMarks(std::size_t readSize, Fills* fills) {
  const std::size_t words = readSize / 64 + 2;
  for (Fill& fill : fills->slots) {
    // A line that counts has six words and a line end: 12 bytes at least.
    fill.lines.reserve(readSize / 12 + 1);
    for (std::vector<std::uint64_t>* mask :
         {&fill.marks.candidates, &fill.marks.breaks, &fill.marks.terminated, &fill.marks.fileEnds}) {
      mask->reserve(words);
    }
  }
}

void findCountedLines(Fill* fill) {
  const FillMarks& marks = fill->marks;
  fill->linesFound = true;
  fill->lines.clear();
  std::size_t lastEnd = 0;
  fill->end = previousMark(marks.terminated, 0, fill->limit, &lastEnd) ? lastEnd + 1 : 0;
  const std::size_t end = fill->end;
  for (std::size_t candidate = nextMark(marks.candidates, 0, end); candidate < end;) {
    // The first line counts from the fill's start here: it may have begun
    // in the fill before. The reader takes it, and the scanner skips what
    // starts before its position.
    const std::size_t start = lineStartOf(marks.terminated, 0, candidate);
    const std::size_t stop = lineStopOf(marks.breaks, candidate, end);
    std::size_t markerEnd = 0;
    if (candidate - start < MaxTextLength) {
      const LineKind kind = lineKindOf(firstTextBytes(pieceOf(fill->bytes, start, stop - start)), &markerEnd);
      if (kind != LineKind::Other) {
        fill->lines.push_back(CountedLine{.start = static_cast<std::uint32_t>(start),
                                          .stop = static_cast<std::uint32_t>(stop),
                                          .kind = kind,
                                          .markerEnd = static_cast<std::uint8_t>(markerEnd)});
      }
    }
    candidate = nextMark(marks.candidates, stop + 1, end);
  }
}

void markLines(void* context, std::size_t slot, std::string_view bytes) {
  Fill* const fill = &static_cast<Fills*>(context)->slots[slot];
  fill->bytes = bytes;
  markFill(bytes, &fill->marks);
  const std::size_t size = bytes.size();
  // A CR that is the fill's last byte may have its LF in the next fill: the
  // reader takes that line.
  if (size > 0 && bytes[size - 1] == '\r') {
    fill->marks.terminated[(size - 1) / 64] &= ~(std::uint64_t{1} << ((size - 1) % 64));
  }
  fill->limit = nextMark(fill->marks.fileEnds, 0, size);
  fill->linesFound = false;
}

void findLines(void* context, std::size_t slot) { findCountedLines(&static_cast<Fills*>(context)->slots[slot]); }

// The lines one scan has seen: their count, shown every ProgressStep lines
// on a terminal (and where the flavour pauses, paused for).
struct LineCounter {
  // 64-bit: no log can hold 2^63 lines, so the count never overflows.
  std::int64_t lines = 0;
  bool showProgress = false;

  void add(std::int64_t count) {
    const std::int64_t before = lines;
    lines += count;
    for (std::int64_t step = (before / ProgressStep + 1) * ProgressStep; step <= lines; step += ProgressStep) {
      if (showProgress) {
        consoleGotoColumn(ProgressColumn);
        consoleWrite(longLongToText(step));
        consoleFlush();
      }
      if (PlatformPausesOnProgress) pauseOneMillisecond();
    }
  }
};

// The lines that lie whole in the reader's buffer from its position on, up
// to the last line end before any Ctrl-Z, taken in one go: counted by their
// line ends, the lines with a candidate in their first 255 bytes analysed
// (as readTextLine would have given them), the stamps noted of the first
// and the last that have one; then the reader is moved behind them.
void scanWholeLines(TextFile* file, const Fill& fill, CountBuffer* counts, LogStatistics* statistics,
                    StampKeeper* stamps, LineCounter* counter) {
  const std::size_t from = textFilePosition(file);
  if (fill.end <= from) return;
  const std::size_t end = fill.end;
  const std::size_t lastEnd = end - 1;
  // The line that starts at start.
  const auto lineFrom = [&](std::size_t start) {
    return pieceOf(fill.bytes, start, lineStopOf(fill.marks.breaks, start, end) - start);
  };

  // The reading thread read and marked the fill on its processor: the
  // lines come from that one's cache, so the next few are fetched ahead,
  // where they are read: behind the marker (the name, the address) and
  // the last 64 bytes (a transfer's figures).
  constexpr std::size_t FetchAhead = 4;
  const std::size_t count = fill.lines.size();
  const auto fetch = [&](std::size_t i) {
    if (i >= count) return;
    const CountedLine& ahead = fill.lines[i];
    const char* const line = fill.bytes.data() + ahead.start;
    const std::size_t length = ahead.stop - ahead.start;
    fetchAhead(line + ahead.markerEnd);
    fetchAhead(line + length - 1);
    if (length > 64) fetchAhead(line + length - 64);
  };
  for (std::size_t i = 0; i < FetchAhead; ++i) fetch(i);
  for (std::size_t i = 0; i < count; ++i) {
    fetch(i + FetchAhead);
    const CountedLine& counted = fill.lines[i];
    if (counted.start < from) continue;
    const std::string_view line = pieceOf(fill.bytes, counted.start, counted.stop - counted.start);
    countLineBuffered(readLogLineOfKind(logLineOf(line), counted.kind, counted.markerEnd), counts, statistics);
  }

  // The first stamp, until there is one; the last, from the last line back.
  for (std::size_t start = from; !stamps->seen && start < end;) {
    const std::string_view line = lineFrom(start);
    stamps->note(firstTextBytes(line));
    start = nextMark(fill.marks.terminated, start + line.size(), end) + 1;
  }
  for (std::size_t lineEnd = lastEnd;;) {
    const std::size_t start = lineStartOf(fill.marks.terminated, from, lineEnd);
    if (stamps->noteLast(lineFrom(start)) || start == from) break;
    lineEnd = start - 1;
  }

  const std::int64_t lines = countMarks(fill.marks.terminated, from, end);
  counter->add(lines);
  skipTextBytes(file, end - from);
}

}  // namespace

LogStatistics scanLog(std::string_view logFile) { return scanLog(logFile, LogReadSize); }

LogStatistics scanLog(std::string_view logFile, std::size_t readSize) {
  LogStatistics statistics;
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
  if (!openTextFileReadingAhead(logFile, readSize, FillWork{.prepare = markLines, .prepareMore = findLines, .context = &fills}, &file,
                                &osError)) {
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
  // The reader takes one line where the buffer's whole lines end (a line
  // across two fills, a CR at the end of a fill, the end of the file), the
  // scanner all the lines before it.
  std::string_view line;
  readTextLine(&file, &line);
  for (counter.add(1);; counter.add(1)) {
    const std::string_view tail = lastLineTail(&file);
    countLineBuffered(readLogLine(LogLine{.head = line,
                                          .tail = tail,
                                          .tailOffset = static_cast<std::size_t>(lastLineLength(&file) - tail.size())}),
                      &counts, &statistics);
    stamps.note(line);
    if (textFileAtEnd(&file)) break;
    Fill& fill = fills.slots[textFileSlot(&file)];
    if (!fill.linesFound) findCountedLines(&fill);
    scanWholeLines(&file, fill, &counts, &statistics, &stamps, &counter);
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
