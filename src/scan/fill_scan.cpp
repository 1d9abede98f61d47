#include "scan/fill_scan.h"

#include "scan/fetch_ahead.h"
#include "scan/quick_line.h"
#include "text/text.h"

void reserveMarks(std::size_t readSize, Fill* fill) {
  const std::size_t words = readSize / 64 + 2;
  // A line that counts has six words and a line end: 12 bytes at least.
  fill->lines.reserve(readSize / 12 + 1);
  for (std::vector<std::uint64_t>* mask : {&fill->marks.candidates, &fill->marks.terminated}) mask->reserve(words);
  fill->marks.lineEnds.reserve(lineEndWords(readSize));
}

void markAndList(const EngineBodies& bodies, std::string_view bytes, Fill* fill) {
  fill->bytes = bytes;
  bodies.markFill(bytes, &fill->marks);
  const FillMarks& marks = fill->marks;
  const std::size_t end = wholeLinesEnd(bytes, marks.firstFileEnd);
  fill->wholeEnd = end;
  fill->lines.clear();
  for (std::size_t candidate = nextMark(marks.candidates, 0, end); candidate < end;) {
    // The first line counts from the fill's start here: it may have begun
    // in the fill before. The text layer's rules take it, and the scan
    // skips what starts before its position.
    const std::size_t start = lineStartOf(marks.terminated, 0, candidate);
    const std::size_t stop = lineStopOf(marks.lineEnds, candidate);
    std::size_t markerEnd = 0;
    if (candidate - start < MaxTextLength) {
      const LineKind kind = bodies.lineKind(firstTextBytes(pieceOf(bytes, start, stop - start)), &markerEnd);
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

void scanWholeLines(const FillCounting& counting, const Fill& fill, std::size_t from, StampKeeper* stamps) {
  const EngineBodies& bodies = *counting.bodies;
  const std::size_t end = fill.wholeEnd;
  if (end <= from) return;
  const std::size_t lastEnd = end - 1;
  // The line that starts at start.
  const auto lineFrom = [&](std::size_t start) {
    return pieceOf(fill.bytes, start, lineStopOf(fill.marks.lineEnds, start) - start);
  };

  // The marking pass went over the fill a moment ago, but the lines that
  // count may have left the level-1 cache since: the next few are fetched
  // ahead where they are read: the start (the day), behind the marker (the
  // name, the address) and the last 64 bytes (a transfer's figures).
  constexpr std::size_t FetchAhead = 4;
  const std::size_t count = fill.lines.size();
  const auto fetch = [&](std::size_t i) {
    if (i >= count) return;
    const CountedLine& ahead = fill.lines[i];
    const char* const line = fill.bytes.data() + ahead.start;
    const std::size_t length = ahead.stop - ahead.start;
    fetchAhead(line);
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
    countFacts(counting, readLineOfKindQuick(bodies, logLineOf(line), counted.kind, counted.markerEnd),
               firstTextBytes(line));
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

  counting.stretch->lines += bodies.countMarks(fill.marks.terminated, from, end);
}

namespace {

// A line read by the text layer's rules (across two fills, a CR at a
// fill's end, before a Ctrl-Z, the stretch's end), counted by the quick
// reading.
void countCarriedLine(const FillCounting& counting, const TextLine& line, StampKeeper* stamps) {
  countFacts(counting, readLineQuick(*counting.bodies, logLineOf(line)), line.head);
  stamps->note(line.head);
  ++counting.stretch->lines;
}

}  // namespace

void scanStretchInFills(StretchScan* stretch) {
  const EngineBodies& bodies = bodiesOf(stretch->engine);
  std::size_t capacity = stretch->readSize < LargestFill ? stretch->readSize : LargestFill;
  if (capacity == 0) capacity = 1;
  const std::unique_ptr<char[]> buffer(new char[capacity]);
  FillReading reading{.buffer = buffer.get(), .capacity = capacity, .read = 0};
  Fill fill;
  reserveMarks(capacity, &fill);
  CountBuffer counts;
  counts.entriesTagged = bodies.entriesTagged;
  LineCarry carry;
  StampKeeper stamps;
  const FillCounting counting{.bodies = &bodies, .counts = &counts, .stretch = stretch};
  TextLine line;
  std::string_view bytes;
  while (!carry.ended && readFill(stretch, &reading, &bytes)) {
    markAndList(bodies, bytes, &fill);
    std::size_t at = 0;
    skipCarriedLineFeed(bytes, &at, &carry);
    // The line begun in the fill before ends in this one, or goes on.
    LineStep step = LineStep::Line;
    if (carry.open) {
      step = nextLine(bytes, &at, &carry, &line);
      if (step == LineStep::Line) countCarriedLine(counting, line, &stamps);
    }
    if (step == LineStep::Line && !carry.ended) {
      if (fill.wholeEnd > at) {
        scanWholeLines(counting, fill, at, &stamps);
        at = fill.wholeEnd;
      }
      while ((step = nextLine(bytes, &at, &carry, &line)) == LineStep::Line) {
        countCarriedLine(counting, line, &stamps);
      }
    }
    stretch->linesSoFar.store(stretch->lines, std::memory_order_relaxed);
  }
  if (carry.ended) stretch->logEnded = true;
  if (unfinishedLine(&carry, &line)) countCarriedLine(counting, line, &stamps);
  flushCounts(&counts, &stretch->state.statistics);
  endStretch(stamps, stretch);
}
