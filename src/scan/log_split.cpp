#include "scan/log_split.h"

#include <array>
#include <string_view>

#include "text/line_rules.h"

unsigned stretchCountFor(std::uint64_t size, unsigned processors) {
  std::uint64_t count = processors < MostStretches ? processors : MostStretches;
  if (size / SmallestStretch < count) count = size / SmallestStretch;
  return count > 0 ? static_cast<unsigned>(count) : 1;
}

namespace {

// The first line start at or after from (from > 0), looked for in windows
// read from the byte before it; size when none comes before the file's end.
std::uint64_t lineStartFrom(int fd, std::uint64_t size, std::uint64_t from) {
  std::array<char, 4096> window{};
  for (std::uint64_t at = from - 1; at < size;) {
    const ByteRead got = readFileAt(fd, at, window.data(), window.size());
    if (got.size == 0) return size;
    bool undecided = false;
    const std::string_view bytes(window.data(), got.size);
    const std::size_t start = nextLineStart(bytes, 0, &undecided);
    if (start < bytes.size() || (start == bytes.size() && !undecided && start > 0 && (bytes.back() == LineFeed))) {
      return at + start;
    }
    // No line start decided in the window: go on from its last byte (a CR
    // whose next byte decides, or a byte that ends no line).
    at += got.size > 1 ? got.size - 1 : 1;
  }
  return size;
}

}  // namespace

std::uint64_t lineStartAtOrAfter(int fd, std::uint64_t size, std::uint64_t from) {
  return from == 0 ? 0 : lineStartFrom(fd, size, from);
}

std::vector<std::uint64_t> stretchStarts(int fd, std::uint64_t size, unsigned count) {
  std::vector<std::uint64_t> starts{0};
  for (unsigned i = 1; i < count; ++i) {
    const std::uint64_t nominal = size / count * i;
    const std::uint64_t start = lineStartAtOrAfter(fd, size, nominal);
    starts.push_back(start > starts.back() ? start : starts.back());
  }
  starts.push_back(size);
  return starts;
}
