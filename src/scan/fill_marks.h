// What the scanner knows of each buffer fill before it looks at a line: a
// bit per byte for the line breaks, the line ends and the places where a
// word that makes a line count may start, and the first Ctrl-Z, made in one
// vector pass (the reader takes its lines by the same bits); and the
// searches over those bits.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "scan/scan_engine.h"

// The words a mask of line ends needs for size bytes: two more than the
// stop bit's word, so that a search may look at three words at once.
constexpr std::size_t lineEndWords(std::size_t size) { return size / 64 + 3; }

// The first place at or after from whose bit is set in lineEnds: the
// byte that ends the line holding from, or ends the text, or the fill's
// size. A line of up to 128 bytes ends in the word where it starts or in
// one of the next two: the three are looked at without a branch (a branch
// here went wrong for about every other line), longer lines take the
// loop. The words read beyond the stop bit's are allocated and never
// chosen.
inline std::size_t nextLineBreak(const std::uint64_t* lineEnds, std::size_t from) {
  std::size_t word = from / 64;
  const auto first = static_cast<std::size_t>(std::countr_zero(lineEnds[word] & (~std::uint64_t{0} << (from % 64))));
  const auto second = static_cast<std::size_t>(std::countr_zero(lineEnds[word + 1]));
  const auto third = static_cast<std::size_t>(std::countr_zero(lineEnds[word + 2]));
  std::size_t at = first < 64 ? first : second < 64 ? 64 + second : 128 + third;
  if (at == 192) {
    word += 3;
    while (lineEnds[word] == 0) ++word;
    at = (word - from / 64) * 64 + static_cast<std::size_t>(std::countr_zero(lineEnds[word]));
  }
  return (from / 64) * 64 + at;
}

// What the scanner needs to know of a run of bytes (a buffer of log lines),
// a bit per byte: bit i of a mask is word i / 64, bit i % 64. Each mask has
// bytes.size() / 64 + 2 words (lineEnds one more), the bits past the run
// clear but one.
struct FillMarks {
  // Every position whose byte before is a blank and whose bytes from there
  // on begin with a word lineKindOf knows, and few others
  // (markerCandidateAt tells which), so a line with none in its first 255
  // bytes is of kind Other. The bit at bytes.size() is set too: every
  // search for the next candidate stops there.
  std::vector<std::uint64_t> candidates;
  // CR, LF or Ctrl-Z: where a line stops. The bit at bytes.size() is set
  // too, and there are lineEndWords(bytes.size()) words (nextLineBreak).
  std::vector<std::uint64_t> lineEnds;
  std::vector<std::uint64_t> terminated;  // LF, and CR that no LF follows:
                                          // where each line end ends
  // The first Ctrl-Z, or bytes.size(): a place, not a mask, since a log
  // seldom holds one and less is written per fill (bench/run.sh, the case
  // of 10 addresses).
  std::size_t firstFileEnd = 0;
};
// Marks the bytes in the form given (formsOf the run's engine; the plain
// form is the reference the tests hold the others to).
void markFill(VectorForm form, std::string_view bytes, FillMarks* marks);
// The test for a candidate at one position, made from LineMarkers: a
// blank before it, and a marker's first byte at it and that marker's last
// byte where the marker would end ("a", "r" or "s" with ":" 4 bytes on,
// "d" with "e" 3 bytes on, "c" with "n" 9 bytes on). Bytes outside the run
// fail their test.
bool markerCandidateAt(std::string_view bytes, std::size_t i);
// How many bits of the mask are set at positions from to end - 1, by
// POPCNT (popcount, formsOf the run's engine: where the processor has it)
// or by arithmetic on the words.
std::int64_t countMarks(bool popcount, const std::vector<std::uint64_t>& mask, std::size_t from, std::size_t end);

// The first set bit of the mask at or after from and below limit; limit
// when there is none.
std::size_t nextMark(const std::vector<std::uint64_t>& mask, std::size_t from, std::size_t limit);
// The last set bit of the mask below before and at or after floor, in *at;
// false when there is none.
bool previousMark(const std::vector<std::uint64_t>& mask, std::size_t floor, std::size_t before, std::size_t* at);

// The start of the line that holds position at, given the terminated mask
// and a position from where a line is known to start (at >= from): from,
// or the byte behind the last line end before at. Inline, as the next one:
// both run for every candidate line. The words of at and the one before
// are looked at without a branch: a log line is seldom longer.
inline std::size_t lineStartOf(const std::vector<std::uint64_t>& terminated, std::size_t from, std::size_t at) {
  const std::size_t word = at / 64;
  const std::uint64_t here = terminated[word] & ((std::uint64_t{1} << (at % 64)) - 1);
  const std::uint64_t before = word > 0 ? terminated[word - 1] : 0;
  std::size_t start = from;
  if (here != 0) {
    start = word * 64 + 64 - static_cast<std::size_t>(std::countl_zero(here));
  } else if (before != 0) {
    start = word * 64 - static_cast<std::size_t>(std::countl_zero(before));
  } else {
    std::size_t previous = 0;
    if (previousMark(terminated, from, at, &previous)) start = previous + 1;
  }
  return start > from ? start : from;
}

// Where the line that holds position at stops: its first CR, LF or
// Ctrl-Z, found as the reader finds it.
inline std::size_t lineStopOf(const std::vector<std::uint64_t>& lineEnds, std::size_t at) {
  return nextLineBreak(lineEnds.data(), at);
}
