#include "scan/line_search.h"

#include <emmintrin.h>

#include <bit>
#include <cstdint>
#include <utility>

#include "text/text.h"

namespace {

// A line of at most 255 bytes as 4 words of 64 bits, one bit per byte.
constexpr int MaskWords = 4;
using LineMask = std::uint64_t[MaskWords];

inline void setBits(LineMask mask, std::size_t at, std::uint64_t bits) {
  mask[at >> 6] |= bits << (at & 63);
  // A 16-bit group that starts in the last 15 bits of a word spills over.
  if ((at & 63) > 48 && (at >> 6) + 1 < MaskWords) mask[(at >> 6) + 1] |= bits >> (64 - (at & 63));
}

// Words number wanted[0] < wanted[1] < ... (1-based) of the line for the
// delimiter mask, in one walk: words are maximal runs of bytes whose bit is
// clear. A word beyond the last one is empty.
void wordsOfMask(std::string_view line, const LineMask delimiters, const unsigned* wanted, int count,
                 std::string_view* words) {
  const std::size_t size = line.size();
  std::uint64_t carry = 1;  // a delimiter stands before the line
  unsigned seen = 0;        // words started so far
  int next = 0;             // index into wanted
  for (int w = 0; w < MaskWords && next < count; ++w) {
    const std::size_t base = static_cast<std::size_t>(w) * 64;
    if (base >= size) break;
    std::uint64_t inLine = ~std::uint64_t{0};
    if (size - base < 64) inLine = (std::uint64_t{1} << (size - base)) - 1;
    const std::uint64_t word = ~delimiters[w] & inLine;
    // Word starts: a word byte with a delimiter (or the line start) behind it.
    std::uint64_t starts = word & ((~word << 1) | carry);
    carry = (word >> 63) ^ 1;
    while (next < count) {
      // Skip the starts before the wanted word.
      while (starts != 0 && seen + 1 < wanted[next]) {
        starts &= starts - 1;
        ++seen;
      }
      if (starts == 0) break;  // the wanted word starts in a later mask word
      ++seen;
      const std::size_t start = base + static_cast<std::size_t>(std::countr_zero(starts));
      starts &= starts - 1;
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
      words[next++] = pieceOf(line, start, (end < size ? end : size) - start);
    }
  }
  for (; next < count; ++next) words[next] = {};
}

// The blank mask and the blank-and-parenthesis mask of the line, in one
// pass: 16 bytes at a time, a byte at a time for lines shorter than 16.
void transferMasks(std::string_view line, LineMask blanks, LineMask transfer) {
  for (int w = 0; w < MaskWords; ++w) blanks[w] = transfer[w] = 0;
  const std::size_t size = line.size();
  const char* const data = line.data();
  if (size >= 16) {
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i open = _mm_set1_epi8('(');
    const __m128i close = _mm_set1_epi8(')');
    // The last group overlaps the one before it instead of reading past the
    // line; setting a bit twice does no harm.
    for (std::size_t i = 0;; i += 16) {
      if (i + 16 > size) i = size - 16;
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
      const __m128i blanksHere = _mm_cmpeq_epi8(bytes, blank);
      const __m128i parens = _mm_or_si128(_mm_cmpeq_epi8(bytes, open), _mm_cmpeq_epi8(bytes, close));
      setBits(blanks, i, static_cast<unsigned>(_mm_movemask_epi8(blanksHere)));
      setBits(transfer, i, static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(blanksHere, parens))));
      if (i + 16 >= size) break;
    }
    return;
  }
  for (std::size_t i = 0; i < size; ++i) {
    const char c = data[i];
    const std::uint64_t bit = std::uint64_t{1} << (i & 63);
    if (c == ' ') blanks[i >> 6] |= bit;
    if (c == ' ' || c == '(' || c == ')') transfer[i >> 6] |= bit;
  }
}

// kindOfMarker, each marker told by one comparison of its first (up to 8)
// bytes as a number and of the rest, if any, in place: the list unrolled
// at compile time, so that every marker is a constant (a loop over the
// list called memcmp for every candidate line, bench/run.sh, the case of
// 10 addresses).
template <std::size_t Index>
bool isMarker(std::string_view word) {
  constexpr std::string_view Marker = LineMarkers[Index].word;
  constexpr std::size_t Head = Marker.size() < 8 ? Marker.size() : 8;
  return word.size() == Marker.size() && leadingBytes(word, Head) == leadingBytes(Marker, Head) &&
         pieceOf(word, Head, Marker.size() - Head) == Marker.substr(Head);
}
template <std::size_t... Index>
LineKind quickKindOfMarker(std::string_view word, std::index_sequence<Index...>) {
  LineKind kind = LineKind::Other;
  (void)((isMarker<Index>(word) && (kind = LineMarkers[Index].kind, true)) || ...);
  return kind;
}
LineKind quickKindOfMarker(std::string_view word) {
  return quickKindOfMarker(word, std::make_index_sequence<std::size(LineMarkers)>{});
}

}  // namespace

LineKind lineKindOfSse2(std::string_view line, std::size_t* markerEnd) {
  line = firstTextBytes(line);
  std::size_t ignored = 0;
  if (markerEnd == nullptr) markerEnd = &ignored;
  // A binkd line's sixth word starts within its first 32 bytes: one look at
  // their blanks finds it, where a walk would visit every byte before it.
  if (line.size() >= 32) {
    const __m128i blank = _mm_set1_epi8(' ');
    const auto* data = reinterpret_cast<const __m128i*>(line.data());
    const std::uint32_t blanks =
        static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(data), blank))) |
        static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(data + 1), blank))) << 16;
    const std::uint32_t words = ~blanks;
    // Word starts: a word byte at the start or behind a blank.
    std::uint32_t starts = words & ~(words << 1);
    for (int skipped = 0; skipped < 5 && starts != 0; ++skipped) starts &= starts - 1;
    if (starts != 0) {
      const auto start = static_cast<std::size_t>(std::countr_zero(starts));
      const std::uint32_t blanksAfter = start + 1 < 32 ? blanks >> (start + 1) << (start + 1) : 0;
      std::size_t end = 32;
      if (blanksAfter != 0) {
        end = static_cast<std::size_t>(std::countr_zero(blanksAfter));
      } else {
        // The word runs past the 32 bytes looked at; no marker is longer
        // than LongestMarker, so only that far is worth a look.
        const std::size_t limit = start + LongestMarker + 1 < line.size() ? start + LongestMarker + 1 : line.size();
        while (end < limit && line[end] != ' ') ++end;
      }
      *markerEnd = end;
      return quickKindOfMarker(pieceOf(line, start, end - start));
    }
  }
  return lineKindOf(line, markerEnd);
}

CallWords callWordsOfSse2(std::string_view line) {
  line = firstTextBytes(line);
  LineMask blanks;
  LineMask transfer;
  transferMasks(line, blanks, transfer);
  static constexpr unsigned CallWordNumbers[] = {7, 8, 9};
  std::string_view found[3];
  wordsOfMask(line, blanks, CallWordNumbers, 3, found);
  return CallWords{.direction = found[0], .address = found[1], .outcome = found[2]};
}
