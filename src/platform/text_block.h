// A block of a text file as its reader reads it: where its lines end, a
// bit per byte, and the work a caller may do on each block as it is read
// (see text_file.h). The rules here are the reader's own: which bytes end
// a line, how the next one is found, and which lines lie whole in a block.
#pragma once
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

// Where the lines of a block end: a bit per byte (bit i is bit i % 64 of
// word i / 64) set at each CR, LF and Ctrl-Z (26) and at the block's size,
// clear at every other byte, in lineEndWords(size) words, those behind
// the size's word clear; and the place of the first Ctrl-Z (the size when
// there is none).
struct BlockMarks {
  const std::uint64_t* lineEnds = nullptr;
  std::size_t firstFileEnd = 0;
};
// The words BlockMarks needs for a block of size bytes: two more than the
// stop bit's word, so that a search may look at three words at once.
constexpr std::size_t lineEndWords(std::size_t size) { return size / 64 + 3; }
// The marks made the plain way, byte by byte, into words
// (lineEndWords(bytes.size()) of them), as the reader makes them when it
// is given no work.
BlockMarks markLineEnds(std::string_view bytes, std::uint64_t* words);

// The first place at or after from whose bit is set in lineEnds: the
// byte that ends the line holding from, or ends the file, or the block's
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

// Whether the line end at `at` is a CR that is the block's last byte: the
// LF that may belong to it is the next block's first byte, so the line it
// ends does not lie whole in this block.
inline bool returnAtBlockEnd(std::string_view bytes, std::size_t at) {
  return at + 1 == bytes.size() && bytes[at] == '\r';
}

// Behind the last line end before the block's first Ctrl-Z whose line lies
// whole in the block (returnAtBlockEnd): the lines before lie whole in the
// block, the rest do not. 0 when there is no such line end.
std::size_t wholeLinesEnd(std::string_view bytes, const BlockMarks& marks);

// A caller's work on each block a text file reads, done as soon as the
// block is read, on the thread that read it: the bytes and the slot the
// block is held in (0 to the number of blocks held - 1), which stays the
// block's own until the reader has moved past it. The work hands back the
// block's BlockMarks, made however it likes (it may look at the bytes
// only once for its own purposes and the reader's), kept valid just as
// long. Without work the reader marks each block itself.
// callerWaits is true while the caller waits for this very block: work
// that can wait may then be left for the caller to do on its own thread.
// Where the work runs on the caller's thread it is always true.
struct BlockWork {
  BlockMarks (*mark)(void* context, std::size_t slot, std::string_view bytes,
                     const std::atomic<bool>& callerWaits) = nullptr;
  void* context = nullptr;
};
