#include "scan/fill_scan.h"

#include "scan/fetch_ahead.h"
#include "scan/line_search.h"
#include "scan/quick_line.h"
#include "text/text.h"

// The per-line routines of the fill scan have an SSE2 body alone.
static_assert(formsOf(ScanEngine::Sse2).lines == VectorForm::Sse2 && formsOf(ScanEngine::Avx2).lines == VectorForm::Sse2);

void reserveMarks(std::size_t readSize, Fills* fills) {
  const std::size_t words = readSize / 64 + 2;
  for (Fill& fill : fills->slots) {
    // A line that counts has six words and a line end: 12 bytes at least.
    fill.lines.reserve(readSize / 12 + 1);
    for (std::vector<std::uint64_t>* mask : {&fill.marks.candidates, &fill.marks.terminated}) mask->reserve(words);
    fill.marks.lineEnds.reserve(lineEndWords(readSize));
  }
}

void findCountedLines(Fill* fill) {
  const FillMarks& marks = fill->marks;
  fill->linesFound = true;
  fill->lines.clear();
  const std::size_t end =
      wholeLinesEnd(fill->bytes, BlockMarks{.lineEnds = marks.lineEnds.data(), .firstFileEnd = marks.firstFileEnd});
  for (std::size_t candidate = nextMark(marks.candidates, 0, end); candidate < end;) {
    // The first line counts from the fill's start here: it may have begun
    // in the fill before. The reader takes it, and the scanner skips what
    // starts before its position.
    const std::size_t start = lineStartOf(marks.terminated, 0, candidate);
    const std::size_t stop = lineStopOf(marks.lineEnds, candidate);
    std::size_t markerEnd = 0;
    if (candidate - start < MaxTextLength) {
      const LineKind kind = lineKindOfSse2(firstTextBytes(pieceOf(fill->bytes, start, stop - start)), &markerEnd);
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

BlockMarks markLines(void* context, std::size_t slot, std::string_view bytes, const std::atomic<bool>& callerWaits) {
  Fills* const fills = static_cast<Fills*>(context);
  Fill* const fill = &fills->slots[slot];
  fill->bytes = bytes;
  markFill(fills->forms.fillMarks, bytes, &fill->marks);
  fill->linesFound = false;
  if (!callerWaits.load(std::memory_order_relaxed)) findCountedLines(fill);
  return BlockMarks{.lineEnds = fill->marks.lineEnds.data(), .firstFileEnd = fill->marks.firstFileEnd};
}

void scanWholeLines(const TextBlock& block, const Fill& fill, bool popcount, CountBuffer* counts, ScanRun* run) {
  StampKeeper* const stamps = &run->stamps;
  const std::size_t from = block.next;
  const std::size_t end = block.wholeEnd;
  if (end <= from) return;
  const std::size_t lastEnd = end - 1;
  // The line that starts at start.
  const auto lineFrom = [&](std::size_t start) {
    return pieceOf(fill.bytes, start, lineStopOf(fill.marks.lineEnds, start) - start);
  };

  // The reading thread read and marked the fill on its processor: the
  // lines come from that one's cache, so the next few are fetched ahead,
  // where they are read: the start (the day), behind the marker (the name,
  // the address) and the last 64 bytes (a transfer's figures).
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
    countLineBuffered(readLineOfKindQuick(logLineOf(line), counted.kind, counted.markerEnd), counts, run->statistics);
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

  run->counter.add(countMarks(popcount, fill.marks.terminated, from, end));
}

void scanFills(std::string_view logFile, std::size_t readSize, ScanEngine engine, ScanRun* run) {
  if (readSize > LargestFill) readSize = LargestFill;
  Fills fills;
  fills.forms = formsOf(engine);
  reserveMarks(readSize, &fills);
  TextFile file;
  openLog(logFile, readSize, BlockWork{.mark = markLines, .context = &fills}, &file);
  CountBuffer counts;
  // The reader takes one line where a fill's whole lines end (a line
  // across two fills, a CR at the end of a fill, the end of the file);
  // scanWholeLines takes all the lines before it.
  std::string_view line;
  readTextLine(&file, &line);
  for (;;) {
    countLineBuffered(readLineQuick(lastLogLine(file, line)), &counts, run->statistics);
    run->stamps.note(line);
    run->counter.add(1);
    if (textFileAtEnd(&file)) break;
    const TextBlock block = currentTextBlock(&file);
    Fill& fill = fills.slots[block.slot];
    if (!fill.linesFound) findCountedLines(&fill);
    scanWholeLines(block, fill, fills.forms.popcount, &counts, run);
    passWholeLines(&file);
    if (textFileAtEnd(&file)) break;
    readTextLine(&file, &line);
  }
  closeTextFile(&file);
  flushCounts(&counts, run->statistics);
}

