#include "analysis/log_scanner.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "analysis/address.h"
#include "analysis/fill_marks.h"
#include "analysis/line_search.h"
#include "console/console.h"
#include "platform/platform.h"
#include "text/real_number.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

enum class Direction { Received, Sent };

// Whether the piece occurs in the list of names, as a substring ("PK" is in
// "PKT OUT ..."); the empty piece occurs nowhere.
bool occursIn(std::string_view piece, std::string_view names) {
  return !piece.empty() && names.find(piece) != std::string_view::npos;
}

// Node merges and call counts are gathered per address for a while before
// they reach the tables: the lines of one binkd session (its "addr:", its
// transfers, its end) name the same address, a handful of sessions run at a
// time, and with tens of thousands of addresses every look into a table is
// a cache miss. An address's counts are summed here and written in one
// merge when a newer address needs the place; the table slots of the one
// to go next are fetched ahead, so they are at hand by then.
//
// Summing first gives what merging line by line gives: counts that are
// never negative, added with saturatingAdd, end the same whichever way they
// are grouped, as long as the sum itself does not overflow. A count that is
// negative (only a damaged line gives one) or would make a sum overflow is
// merged at once, behind what was gathered for its address.
struct Pending {
  std::uint64_t key = 0;
  bool hasNode = false;
  NodeStats node;                  // the sums, address included
  std::int64_t firstSessions = 0;  // sessions of the first merge: a new record
                                   // starts with 1 instead (newNode)
  bool hasCalls = false;
  FidoAddress caller;
  std::int64_t calls[4] = {};  // per CallOutcome, in its order
};
Pending freshPending(std::uint64_t key) {
  Pending pending;
  pending.key = key;
  return pending;
}

struct PendingUpdates {
  static constexpr std::size_t Size = 16;
  // A byte of each entry's key hash, so that one vector compare finds the
  // few entries worth comparing in full.
  alignas(16) std::array<std::uint8_t, Size> tags{};
  std::array<std::uint64_t, Size> keys{};
  std::array<Pending, Size> entries{};
  std::size_t count = 0;
  std::size_t next = 0;  // the entry to give up next, once all are in use
};

void writePending(const Pending& pending, LogStatistics* statistics) {
  if (pending.hasNode) {
    bool added = false;
    NodeStats* const record =
        addressRecord(&statistics->nodes, pending.key, [&pending] { return pending.node; }, &added);
    if (added) {
      record->sessions = saturatingAdd(1, pending.node.sessions - pending.firstSessions);
    } else {
      record->sessions = saturatingAdd(record->sessions, pending.node.sessions);
      record->bytesSent = saturatingAdd(record->bytesSent, pending.node.bytesSent);
      record->bytesReceived = saturatingAdd(record->bytesReceived, pending.node.bytesReceived);
      record->transferSeconds = saturatingAdd(record->transferSeconds, pending.node.transferSeconds);
    }
  }
  if (pending.hasCalls) {
    bool added = false;
    CallRow* const row = addressRecord(
        &statistics->calls, pending.key, [&pending] { return CallRow{.address = pending.caller, .counts = {}}; },
        &added);
    row->counts.incomingOk = saturatingAdd(row->counts.incomingOk, pending.calls[0]);
    row->counts.incomingFailed = saturatingAdd(row->counts.incomingFailed, pending.calls[1]);
    row->counts.outgoingOk = saturatingAdd(row->counts.outgoingOk, pending.calls[2]);
    row->counts.outgoingFailed = saturatingAdd(row->counts.outgoingFailed, pending.calls[3]);
  }
}

void writeAllPending(PendingUpdates* pending, LogStatistics* statistics) {
  for (std::size_t i = 0; i < pending->count; ++i) writePending(pending->entries[i], statistics);
  pending->count = 0;
  pending->next = 0;
}

std::uint8_t tagOf(std::uint64_t key) { return static_cast<std::uint8_t>((key * 0x9E3779B97F4A7C15ull) >> 56); }

// The entries in use whose tag is the one given, a bit each.
unsigned entriesTagged(const PendingUpdates& pending, std::uint8_t tag) {
  unsigned hits = 0;
#if defined(__SSE2__)
  const __m128i tags = _mm_load_si128(reinterpret_cast<const __m128i*>(pending.tags.data()));
  hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(tags, _mm_set1_epi8(static_cast<char>(tag)))));
#else
  for (std::size_t i = 0; i < PendingUpdates::Size; ++i) hits |= (pending.tags[i] == tag ? 1u : 0u) << i;
#endif
  return hits & ((1u << pending.count) - 1);
}

// The entry of the key, taken in when it has none: the oldest taken in
// gives up its place and is written. The table slots of the entry to give
// up after that are fetched now, so that they are at hand when it goes.
Pending* pendingFor(PendingUpdates* pending, std::uint64_t key, LogStatistics* statistics) {
  const std::uint8_t tag = tagOf(key);
  for (unsigned hits = entriesTagged(*pending, tag); hits != 0; hits &= hits - 1) {
    const auto i = static_cast<std::size_t>(std::countr_zero(hits));
    if (pending->keys[i] == key) return &pending->entries[i];
  }
  std::size_t place = pending->count;
  if (place < PendingUpdates::Size) {
    ++pending->count;
  } else {
    place = pending->next;
    pending->next = (place + 1) % PendingUpdates::Size;
    writePending(pending->entries[place], statistics);
    // Only the tables it has counts for: most addresses make no calls.
    const Pending& following = pending->entries[pending->next];
    if (following.hasNode) prefetchRecord(statistics->nodes, following.key);
    if (following.hasCalls) prefetchRecord(statistics->calls, following.key);
  }
  pending->tags[place] = tag;
  pending->keys[place] = key;
  pending->entries[place] = freshPending(key);
  return &pending->entries[place];
}

// a + b when both are not negative and the sum does not overflow.
bool sumsExactly(std::int64_t a, std::int64_t b, std::int64_t* sum) {
  return a >= 0 && b >= 0 && !__builtin_add_overflow(a, b, sum);
}

void gatherNode(PendingUpdates* pending, LogStatistics* statistics, const NodeStats& stats) {
  const std::uint64_t key = packedAddress(stats);
  Pending* const entry = pendingFor(pending, key, statistics);
  if (!entry->hasNode) {
    if (stats.sessions >= 0 && stats.bytesSent >= 0 && stats.bytesReceived >= 0 && stats.transferSeconds >= 0) {
      entry->hasNode = true;
      entry->node = stats;
      entry->firstSessions = stats.sessions;
      return;
    }
  } else {
    NodeStats sum = entry->node;
    if (sumsExactly(sum.sessions, stats.sessions, &sum.sessions) &&
        sumsExactly(sum.bytesSent, stats.bytesSent, &sum.bytesSent) &&
        sumsExactly(sum.bytesReceived, stats.bytesReceived, &sum.bytesReceived) &&
        sumsExactly(sum.transferSeconds, stats.transferSeconds, &sum.transferSeconds)) {
      entry->node = sum;
      return;
    }
  }
  // Merged at once, after what was gathered.
  writePending(*entry, statistics);
  *entry = freshPending(key);
  mergeNode(&statistics->nodes, stats);
}

void gatherCall(PendingUpdates* pending, LogStatistics* statistics, const FidoAddress& address,
               CallOutcome outcome) {
  const std::uint64_t key = packedAddress(address.zone, address.net, address.node, address.point);
  Pending* const entry = pendingFor(pending, key, statistics);
  std::int64_t& count = entry->calls[static_cast<int>(outcome)];
  if (count == std::numeric_limits<std::int64_t>::max()) {
    writePending(*entry, statistics);
    *entry = freshPending(key);
  }
  entry->hasCalls = true;
  entry->caller = address;
  ++entry->calls[static_cast<int>(outcome)];
}

// word: word 7 of an "addr:" line.
void analyseAddressLine(std::string_view addressWord, PendingUpdates* pending, LogStatistics* statistics) {
  FidoAddress address;
  if (!parseAddressBeforeDomain(addressWord, &address)) return;
  NodeStats stats;
  stats.zone = address.zone;
  stats.net = address.net;
  stats.node = address.node;
  stats.point = address.point;
  stats.sessions = 1;
  gatherNode(pending, statistics, stats);
}

void countTransfer(TrafficClass trafficClass, Direction direction, std::int64_t size,
                   TrafficTotals* totals) {
  std::int64_t* count = nullptr;
  std::int64_t* bytes = nullptr;
  TrafficTotals& t = *totals;
  const bool sent = direction == Direction::Sent;
  switch (trafficClass) {
    case TrafficClass::Mail:
      count = sent ? &t.mailSentCount : &t.mailReceivedCount;
      bytes = sent ? &t.mailSentBytes : &t.mailReceivedBytes;
      break;
    case TrafficClass::Arcmail:
      count = sent ? &t.arcmailSentCount : &t.arcmailReceivedCount;
      bytes = sent ? &t.arcmailSentBytes : &t.arcmailReceivedBytes;
      break;
    case TrafficClass::Files:
      count = sent ? &t.filesSentCount : &t.filesReceivedCount;
      bytes = sent ? &t.filesSentBytes : &t.filesReceivedBytes;
      break;
  }
  *count = saturatingAdd(*count, 1);
  *bytes = saturatingAdd(*bytes, size);
}

// std::round (halves away from zero) without the library call, which took
// a twentieth of a run. Below 2^52 the fraction x - trunc(x) is exact;
// from there on (and for infinities and NaN) x is its own rounding.
double roundHalfAwayFromZero(double x) {
  constexpr double TwoToThe52 = 4503599627370496.0;
  if (!(x < TwoToThe52 && x > -TwoToThe52)) return x;
  const auto whole = static_cast<double>(static_cast<std::int64_t>(x));
  const double fraction = x - whole;
  if (fraction >= 0.5) return whole + 1;
  if (fraction <= -0.5) return whole - 1;
  return whole;
}

// The fields of a transfer line: by word positions, or, where the line
// ends as binkd ends it, from that tail.
struct TransferFields {
  std::string_view name;
  std::string_view sizeText;
  std::string_view rate;
  std::string_view address;
  bool numbersRead = false;  // the two below hold what the texts say
  std::int64_t size = 0;
  double rateValue = 0;
};

// The word that starts first at or behind position from, or empty.
std::string_view wordFrom(std::string_view line, std::size_t from) {
  while (from < line.size() && line[from] == ' ') ++from;
  std::size_t end = from;
  while (end < line.size() && line[end] != ' ') ++end;
  return pieceOf(line, from, end - from);
}

// Read from the tail, a name may hold blanks and parentheses and the line
// may run past 255 characters: binkd logs the full local path of a file it
// sends. The name starts at word 7 (the first byte behind the marker that is
// not a blank), or where the tail does when word 7 lies before it. False
// when the line does not end as binkd ends it, or word 7 does not stand
// before the tail.
bool transferFieldsFromTail(const LogLine& line, std::size_t markerEnd, TransferFields* fields) {
  std::size_t nameStart = markerEnd;
  while (nameStart < line.head.size() && line.head[nameStart] == ' ') ++nameStart;
  TransferTail tail;
  if (nameStart == line.head.size() || !findTransferTail(line.tail, &tail)) return false;
  if (nameStart >= line.tailOffset + tail.open) return false;
  const std::size_t nameInTail = nameStart > line.tailOffset ? nameStart - line.tailOffset : 0;
  std::size_t nameEnd = tail.open;
  while (nameEnd > nameInTail && line.tail[nameEnd - 1] == ' ') --nameEnd;
  *fields = TransferFields{.name = std::string_view(line.tail.data() + nameInTail, nameEnd - nameInTail),
                           .sizeText = tail.size,
                           .rate = tail.rate,
                           .address = tail.address,
                           .numbersRead = tail.numbersRead,
                           .size = tail.sizeValue,
                           .rateValue = tail.rateValue};
  return true;
}

// markerEnd: where word 6 ends in line.head.
TransferFields transferFields(const LogLine& line, std::size_t markerEnd) {
  TransferFields fields;
  if (transferFieldsFromTail(line, markerEnd, &fields)) return fields;
  const TransferWords words = findTransferWords(line.head);
  // The size word is "(1234,": its first and last character are dropped.
  const std::string_view sizeWord = words.sizeWord;
  return TransferFields{
      .name = words.name,
      .sizeText = sizeWord.size() >= 3 ? sizeWord.substr(1, sizeWord.size() - 2) : std::string_view(),
      .rate = words.rate,
      .address = words.address,
      .numbersRead = false,
      .size = 0,
      .rateValue = 0};
}

// Up to 18 plain digits, what binkd writes for a size: they never
// overflow. False for any other text.
bool readPlainSize(std::string_view text, std::int64_t* value) {
  if (text.empty() || text.size() > 18) return false;
  std::int64_t number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  *value = number;
  return true;
}

// Digits with or without a fractional part, at most 15 of them, what binkd
// writes for a rate, read as textToReal reads them: one exact integer
// divided by an exact power of ten. False for any other text.
bool readPlainRate(std::string_view text, double* value) {
  if (text.empty() || text.size() > 16 || text.front() == '.' || text.back() == '.') return false;
  std::int64_t whole = 0;
  std::int64_t integerPart = 0;
  int digits = 0;
  int fractionDigits = -1;  // -1 until the point
  bool zeroFraction = true;
  for (const char c : text) {
    if (c == '.' && fractionDigits < 0) {
      fractionDigits = 0;
      integerPart = whole;
    } else if (c >= '0' && c <= '9') {
      whole = whole * 10 + (c - '0');
      ++digits;
      if (fractionDigits >= 0) {
        ++fractionDigits;
        zeroFraction = zeroFraction && c == '0';
      }
    } else {
      return false;
    }
  }
  if (digits > 15) return false;
  if (fractionDigits <= 0) {
    *value = static_cast<double>(whole);
  } else if (zeroFraction) {
    // binkd's "1346.00": the quotient is the whole part, exactly, with no
    // division to wait for.
    *value = static_cast<double>(integerPart);
  } else {
    *value = shortDecimalValue(whole, fractionDigits);
  }
  return true;
}

void analyseTransferLine(const LogLine& line, std::size_t markerEnd, Direction direction,
                         PendingUpdates* pending, LogStatistics* statistics) {
  const TransferFields fields = transferFields(line, markerEnd);
  const std::int64_t size = fields.numbersRead ? fields.size : transferSizeOf(fields.sizeText);
  const double rate = fields.numbersRead ? fields.rateValue : transferRateOf(fields.rate);

  NodeStats stats;
  if (direction == Direction::Received) {
    stats.bytesReceived = size;
  } else {
    stats.bytesSent = size;
  }
  stats.transferSeconds = transferSecondsOf(size, rate);
  FidoAddress address;
  if (parseAddressBeforeDomain(fields.address, &address)) {
    stats.zone = address.zone;
    stats.net = address.net;
    stats.node = address.node;
    stats.point = address.point;
    gatherNode(pending, statistics, stats);
  }
  // The totals count the file even when its address does not parse.
  countTransfer(classifyTraffic(fields.name), direction, size, &statistics->totals);
}

// binkd's "done (from 2:5020/100@fidonet, OK, S/R: ..." and "done (to ...",
// and "connection to 2:5020/100@fidonet failed: ...". Any other wording
// counts nowhere.
void analyseCallLine(std::string_view line, LineKind kind, PendingUpdates* pending, LogStatistics* statistics) {
  const CallWords words = findCallWords(line);
  const std::string_view word7 = words.direction;
  std::string_view word8 = words.address;
  const std::string_view word9 = words.outcome;
  CallOutcome outcome;
  if (kind == LineKind::SessionDone) {
    const bool incoming = word7 == "(from";
    if (!incoming && word7 != "(to") return;
    if (word9 == "OK,") {
      outcome = incoming ? CallOutcome::IncomingOk : CallOutcome::OutgoingOk;
    } else if (word9 == "failed,") {
      outcome = incoming ? CallOutcome::IncomingFailed : CallOutcome::OutgoingFailed;
    } else {
      return;
    }
    if (word8.ends_with(',')) word8.remove_suffix(1);
  } else {
    if (word7 != "to" || word9 != "failed:") return;
    outcome = CallOutcome::OutgoingFailed;
  }
  FidoAddress address;
  if (parseAddressBeforeDomain(word8, &address)) gatherCall(pending, statistics, address, outcome);
}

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

void analyseLine(const LogLine& line, PendingUpdates* pending, LogStatistics* statistics);
void analyseLineOfKind(const LogLine& line, LineKind kind, std::size_t markerEnd, PendingUpdates* pending,
                       LogStatistics* statistics);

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
void scanWholeLines(TextFile* file, const Fill& fill, PendingUpdates* pending, LogStatistics* statistics,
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
    const std::size_t tailLength = line.size() < MaxTextLength ? line.size() : MaxTextLength;
    analyseLineOfKind(LogLine{.head = firstTextBytes(line),
                              .tail = pieceOf(line, line.size() - tailLength, tailLength),
                              .tailOffset = line.size() - tailLength},
                      counted.kind, counted.markerEnd, pending, statistics);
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


std::int64_t transferSizeOf(std::string_view text) {
  std::int64_t value = 0;
  if (readPlainSize(text, &value)) return value;
  if (!textToLongLong(text, &value)) value = 0;
  return value;
}

double transferRateOf(std::string_view text) {
  double value = 0;
  if (readPlainRate(text, &value)) return value;
  if (!textToReal(text, &value)) value = 0;
  return value;
}

std::int64_t transferSecondsOf(std::int64_t size, double rate) {
  if (!(rate > 0)) return 0;
  const double seconds = roundHalfAwayFromZero(static_cast<double>(size) / rate);
  constexpr double TwoToThe63 = 9223372036854775808.0;
  if (seconds >= TwoToThe63) return std::numeric_limits<std::int64_t>::max();
  if (seconds < -TwoToThe63) return std::numeric_limits<std::int64_t>::min();
  if (std::isnan(seconds)) return 0;
  return static_cast<std::int64_t>(seconds);
}

namespace {

// The class of a three-letter extension without blanks, as one number of
// its upper-case bytes: such an extension is in a list exactly when it is
// one of the list's names, so each is told by one comparison.
TrafficClass classOfExtensionKey(std::uint64_t key) {
  for (const std::string_view mail : {"PKT", "OUT", "DUT", "HUT", "CUT"}) {
    if (key == leadingBytes(mail, 3)) return TrafficClass::Mail;
  }
  const std::uint64_t day = key & 0xFFFF;
  for (const std::string_view arcmail : {"MO", "TU", "WE", "TH", "FR", "SA", "SU"}) {
    if (day == leadingBytes(arcmail, 2)) return TrafficClass::Arcmail;
  }
  return TrafficClass::Files;
}

std::uint64_t upperCaseByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 'a' && byte <= 'z' ? byte - 32u : byte;
}

bool plainExtensionByte(char c) { return c != '.' && c != ' ' && c != '\\' && c != '/'; }

}  // namespace

TrafficClass classifyTraffic(std::string_view name) {
  // upperCase(fileExtension(name)), built in place: this runs for every
  // transfer line.
  name = firstTextBytes(name);
  // The usual name: a dot and three plain characters at its end. The key
  // is built in a register: bytes stored one by one and read back as one
  // number would wait for the stores.
  const std::size_t size = name.size();
  if (size >= 4 && name[size - 4] == '.' && plainExtensionByte(name[size - 3]) &&
      plainExtensionByte(name[size - 2]) && plainExtensionByte(name[size - 1])) {
    return classOfExtensionKey(upperCaseByte(name[size - 3]) | upperCaseByte(name[size - 2]) << 8 |
                               upperCaseByte(name[size - 1]) << 16);
  }
  std::uint16_t dotPos = 0;
  char upper[3];
  std::size_t length = 0;
  if (hasExtension(name, &dotPos)) {
    for (std::size_t i = dotPos; i < name.size() && length < 3; ++i) {
      const char c = name[i];
      upper[length++] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    }
  }
  const std::string_view extension(upper, length);
  if (length == 3 && upper[0] != ' ' && upper[1] != ' ' && upper[2] != ' ') {
    return classOfExtensionKey(leadingBytes(extension, 3));
  }
  if (occursIn(extension, MailExtensions)) return TrafficClass::Mail;
  if (occursIn(extension.substr(0, 2), ArcmailDays)) return TrafficClass::Arcmail;
  return TrafficClass::Files;
}

namespace {

void analyseLine(const LogLine& line, PendingUpdates* pending, LogStatistics* statistics) {
  std::size_t markerEnd = 0;
  const LineKind kind = lineKindOf(line.head, &markerEnd);
  analyseLineOfKind(line, kind, markerEnd, pending, statistics);
}

void analyseLineOfKind(const LogLine& line, LineKind kind, std::size_t markerEnd, PendingUpdates* pending,
                       LogStatistics* statistics) {
  switch (kind) {
    case LineKind::Other:
      return;
    case LineKind::Address:
      analyseAddressLine(wordFrom(line.head, markerEnd), pending, statistics);
      return;
    case LineKind::Received:
      analyseTransferLine(line, markerEnd, Direction::Received, pending, statistics);
      return;
    case LineKind::Sent:
      analyseTransferLine(line, markerEnd, Direction::Sent, pending, statistics);
      return;
    case LineKind::SessionDone:
      analyseCallLine(line.head, LineKind::SessionDone, pending, statistics);
      return;
    case LineKind::Connection:
      analyseCallLine(line.head, LineKind::Connection, pending, statistics);
      return;
  }
}

}  // namespace

void analyseLogLine(const LogLine& line, LogStatistics* statistics) {
  PendingUpdates pending;
  analyseLine(line, &pending, statistics);
  writeAllPending(&pending, statistics);
}

void analyseLogLine(std::string_view line, LogStatistics* statistics) {
  const std::size_t tailLength = line.size() < MaxTextLength ? line.size() : MaxTextLength;
  analyseLogLine(LogLine{.head = firstTextBytes(line),
                         .tail = line.substr(line.size() - tailLength),
                         .tailOffset = line.size() - tailLength},
                 statistics);
}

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
  PendingUpdates pending;
  // The reader takes one line where the buffer's whole lines end (a line
  // across two fills, a CR at the end of a fill, the end of the file), the
  // scanner all the lines before it.
  std::string_view line;
  readTextLine(&file, &line);
  for (counter.add(1);; counter.add(1)) {
    const std::string_view tail = lastLineTail(&file);
    analyseLine(LogLine{.head = line,
                        .tail = tail,
                        .tailOffset = static_cast<std::size_t>(lastLineLength(&file) - tail.size())},
                &pending, &statistics);
    stamps.note(line);
    if (textFileAtEnd(&file)) break;
    Fill& fill = fills.slots[textFileSlot(&file)];
    if (!fill.linesFound) findCountedLines(&fill);
    scanWholeLines(&file, fill, &pending, &statistics, &stamps, &counter);
    if (textFileAtEnd(&file)) break;
    readTextLine(&file, &line);
  }
  closeTextFile(&file);
  writeAllPending(&pending, &statistics);

  statistics.periodStart.assign(stamps.first, stamps.firstLength);
  statistics.periodEnd.assign(stamps.last, stamps.lastLength);
  statistics.lines = counter.lines;
  consoleGotoColumn(ProgressColumn);
  consoleWrite(longLongToText(counter.lines));
  consoleWrite(" total lines");
  consoleEndLine();
  return statistics;
}
