#include "analysis/line_search.h"

#include <bit>
#include <cstring>

#include "text/text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// A line of at most 255 bytes as 4 words of 64 bits, one bit per byte.
constexpr int MaskWords = 4;
using LineMask = std::uint64_t[MaskWords];

std::string_view firstTextBytes(std::string_view line) {
  return line.size() > MaxTextLength ? line.substr(0, MaxTextLength) : line;
}

// Sets bit i of mask for every byte i of the line equal to one of up to
// three characters (repeat a character to look for fewer).
void maskOf(std::string_view line, char c1, char c2, char c3, LineMask mask) {
  for (int w = 0; w < MaskWords; ++w) mask[w] = 0;
  const std::size_t size = line.size();
  const char* const data = line.data();
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i v1 = _mm_set1_epi8(c1);
  const __m128i v2 = _mm_set1_epi8(c2);
  const __m128i v3 = _mm_set1_epi8(c3);
  for (; i + 16 <= size; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, v1), _mm_cmpeq_epi8(bytes, v2)),
                                      _mm_cmpeq_epi8(bytes, v3));
    const auto bits = static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hits)));
    mask[i >> 6] |= bits << (i & 63);
  }
#endif
  for (; i < size; ++i) {
    const char c = data[i];
    if (c == c1 || c == c2 || c == c3) mask[i >> 6] |= std::uint64_t{1} << (i & 63);
  }
}

// The n-th word (1-based) of the line for the delimiter mask: words are
// maximal runs of bytes whose bit is clear.
std::string_view nthWordOfMask(unsigned n, std::string_view line, const LineMask delimiters) {
  if (n == 0) return {};
  const std::size_t size = line.size();
  std::uint64_t carry = 1;  // a delimiter stands before the line
  for (int w = 0; w < MaskWords; ++w) {
    const std::size_t base = static_cast<std::size_t>(w) * 64;
    if (base >= size) break;
    std::uint64_t inLine = ~std::uint64_t{0};
    if (size - base < 64) inLine = (std::uint64_t{1} << (size - base)) - 1;
    const std::uint64_t word = ~delimiters[w] & inLine;
    const std::uint64_t before = (~word << 1) | carry;  // delimiter or line start behind
    std::uint64_t starts = word & before;
    carry = (word >> 63) ^ 1;
    const auto count = static_cast<unsigned>(std::popcount(starts));
    if (n > count) {
      n -= count;
      continue;
    }
    for (unsigned k = 1; k < n; ++k) starts &= starts - 1;
    const std::size_t start = base + static_cast<std::size_t>(std::countr_zero(starts));
    // The word ends at the next delimiter or at the end of the line.
    std::size_t end = size;
    for (int v = w; v < MaskWords; ++v) {
      const std::size_t vBase = static_cast<std::size_t>(v) * 64;
      if (vBase >= size) break;
      std::uint64_t after = delimiters[v];
      if (v == w) after &= ~std::uint64_t{0} << (start - base);
      if (after != 0) {
        end = vBase + static_cast<std::size_t>(std::countr_zero(after));
        break;
      }
    }
    if (end > size) end = size;
    return line.substr(start, end - start);
  }
  return {};
}

std::uint32_t fourBytes(const char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

unsigned findMarkers(std::string_view line) {
  line = firstTextBytes(line);
  LineMask colons;
  maskOf(line, ':', ':', ':', colons);
  static const std::uint32_t addr = fourBytes("addr");
  static const std::uint32_t rcvd = fourBytes("rcvd");
  static const std::uint32_t sent = fourBytes("sent");
  unsigned found = 0;
  for (int w = 0; w < MaskWords; ++w) {
    std::uint64_t bits = colons[w];
    while (bits != 0) {
      const std::size_t at = static_cast<std::size_t>(w) * 64 + static_cast<std::size_t>(std::countr_zero(bits));
      bits &= bits - 1;
      if (at < 4) continue;
      const std::uint32_t before = fourBytes(line.data() + at - 4);
      if (before == addr) found |= AddressMarker;
      else if (before == rcvd) found |= ReceivedMarker;
      else if (before == sent) found |= SentMarker;
    }
  }
  return found;
}

TransferWords findTransferWords(std::string_view line) {
  line = firstTextBytes(line);
  LineMask blanks;
  LineMask transfer;
  maskOf(line, ' ', ' ', ' ', blanks);
  maskOf(line, ' ', '(', ')', transfer);
  TransferWords words;
  words.name = nthWordOfMask(7, line, blanks);
  words.sizeWord = nthWordOfMask(8, line, blanks);
  words.rate = nthWordOfMask(9, line, transfer);
  words.address = nthWordOfMask(11, line, transfer);
  return words;
}
