// Searches inside one log line (at most 255 bytes), for the scanner's inner
// loop: what the line reports, and the words a transfer line is read by.
// Each gives exactly what the plain searches give (nthWordView), only
// without visiting a byte more than once.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

// What a log line reports, told by its 6th word alone (blank-separated, in
// the first 255 bytes, case as written): binkd writes its markers there,
// behind the mark, the date, the time and the process number. The same
// text anywhere else may be a remote's own words (its system name or
// location is logged verbatim), and counting it would let a remote forge
// the figures.
enum class LineKind {
  Other,
  Address,      // "addr:"
  Received,     // "rcvd:"
  Sent,         // "sent:"
  SessionDone,  // "done": the end of a session, with its outcome
  Connection,   // "connection": a call that may not have connected
};
// For a line of any kind but Other, *markerEnd (when given) receives the
// position right behind word 6, where the rest of the line's words start.
LineKind lineKindOf(std::string_view line, std::size_t* markerEnd = nullptr);

// What the scanner needs to know of a run of bytes (a buffer of log lines),
// a bit per byte: bit i of a mask is word i / 64, bit i % 64. Each mask has
// bytes.size() / 64 + 2 words, the bits past the run clear but one.
struct FillMarks {
  // Every position whose byte before is a blank and whose bytes from there
  // on begin with a word lineKindOf knows, and few others
  // (markerCandidateAt tells which), so a line with none in its first 255
  // bytes is of kind Other. The bit at bytes.size() is set too: every
  // search for the next candidate stops there.
  std::vector<std::uint64_t> candidates;
  std::vector<std::uint64_t> breaks;      // CR or LF: where a line stops
  std::vector<std::uint64_t> terminated;  // LF, and CR that no LF follows:
                                          // where each line end ends
  std::vector<std::uint64_t> fileEnds;    // Ctrl-Z
};
void markFill(std::string_view bytes, FillMarks* marks);
// The test for a candidate at one position: a blank before it, and "a",
// "r" or "s" with ":" 4 bytes on, "d" with "e" 3 bytes on, or "c" with "n"
// 9 bytes on. Bytes outside the run fail their test.
bool markerCandidateAt(std::string_view bytes, std::size_t i);
// How many bits of the mask are set at positions from to end - 1.
std::int64_t countMarks(const std::vector<std::uint64_t>& mask, std::size_t from, std::size_t end);
// markFill by one way of marking, for the tests that hold each to the plain
// one; markFill takes the fastest the processor has.
enum class FillMarker { Plain, Sse2, Avx2 };
bool fillMarkerAvailable(FillMarker marker);
void markFillWith(FillMarker marker, std::string_view bytes, FillMarks* marks);

// The words of a transfer line: name and size word by LogWordDelimiters
// (blank), rate and address by TransferDelimiters (blank and parentheses).
struct TransferWords {
  std::string_view name;         // nthWordView(7, line, LogWordDelimiters)
  std::string_view sizeWord;     // nthWordView(8, line, LogWordDelimiters)
  std::string_view rate;         // nthWordView(9, line, TransferDelimiters)
  std::string_view address;      // nthWordView(11, line, TransferDelimiters)
};
// Views into the line (at most its first 255 bytes); a missing word is empty.
TransferWords findTransferWords(std::string_view line);
// Words 7, 8 and 9 by LogWordDelimiters (blank) of a session-end or
// connection line: "(from" 2:5020/100@fidonet, "OK,".
struct CallWords {
  std::string_view direction;
  std::string_view address;
  std::string_view outcome;
};
CallWords findCallWords(std::string_view line);

// The end of a transfer line as binkd writes it, "(SIZE, RATE CPS, ADDRESS)"
// and nothing but blanks behind: what the regular expression
// \((\d{1,19}), +(\d+(\.\d+)?) +CPS, +([^ ()]+)\) *$ matches. Read from the
// end, it is found whatever the file name before it holds (blanks,
// parentheses) and however long the line is.
struct TransferTail {
  std::size_t open = 0;        // position of the "(" in the text searched
  std::string_view size;       // the digits of SIZE
  std::string_view rate;       // RATE
  std::string_view address;    // ADDRESS, domain included
};
// True when the text (a line's last 255 bytes, or the whole line) ends
// with such a tail; *tail then holds views into the text.
[[nodiscard]] bool findTransferTail(std::string_view text, TransferTail* tail);
