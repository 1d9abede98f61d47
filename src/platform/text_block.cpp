#include "platform/text_block.h"

namespace {

constexpr char EndOfFileMark = 26;  // Ctrl-Z

// True for the three bytes that end a line or the file. Every other byte,
// NUL included, is part of the line.
bool endsLine(char c) { return c == '\n' || c == '\r' || c == EndOfFileMark; }

// The last set bit of lineEnds below before, in *at; false when there is
// none.
bool previousLineBreak(const std::uint64_t* lineEnds, std::size_t before, std::size_t* at) {
  if (before == 0) return false;
  std::size_t word = (before - 1) / 64;
  std::uint64_t bits = lineEnds[word] & (~std::uint64_t{0} >> (63 - (before - 1) % 64));
  while (bits == 0) {
    if (word == 0) return false;
    bits = lineEnds[--word];
  }
  *at = word * 64 + 63 - static_cast<std::size_t>(std::countl_zero(bits));
  return true;
}

}  // namespace

BlockMarks markLineEnds(std::string_view bytes, std::uint64_t* words) {
  const std::size_t size = bytes.size();
  std::size_t firstFileEnd = size;
  for (std::size_t i = 0; i < size; i += 64) {
    std::uint64_t word = 0;
    const std::size_t count = size - i < 64 ? size - i : 64;
    for (std::size_t k = 0; k < count; ++k) {
      if (endsLine(bytes[i + k])) word |= std::uint64_t{1} << k;
      if (bytes[i + k] == EndOfFileMark && firstFileEnd == size) firstFileEnd = i + k;
    }
    words[i / 64] = word;
  }
  // The stop bit, then clear words up to the last one nextLineBreak reads.
  const std::size_t stopWord = size / 64;
  const std::uint64_t stop = std::uint64_t{1} << (size % 64);
  words[stopWord] = size % 64 == 0 ? stop : words[stopWord] | stop;
  for (std::size_t w = stopWord + 1; w < lineEndWords(size); ++w) words[w] = 0;
  return BlockMarks{.lineEnds = words, .firstFileEnd = firstFileEnd};
}

std::size_t wholeLinesEnd(std::string_view bytes, const BlockMarks& marks) {
  // Below the first Ctrl-Z every bit is a CR or an LF. The last one is an
  // LF, or a CR that no LF follows: the LF would be a later bit.
  std::size_t at = 0;
  for (std::size_t before = marks.firstFileEnd; previousLineBreak(marks.lineEnds, before, &at); before = at) {
    if (!returnAtBlockEnd(bytes, at)) return at + 1;
  }
  return 0;
}
