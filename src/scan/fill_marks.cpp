#include "scan/fill_marks.h"

#include <emmintrin.h>
#include <immintrin.h>

#include <array>
#include <bit>

#include "analysis/log_line.h"

namespace {

// The candidate test, made from the markers: a marker may start where its
// first byte stands behind a blank and its last byte stands where it would
// end. Markers whose last bytes agree in place and value share one
// comparison of that byte ("addr:", "rcvd:" and "sent:" their ":").
struct CandidateGroup {
  std::size_t lastOffset = 0;  // of the last byte, from the first
  char last = 0;
  std::array<char, std::size(LineMarkers)> firsts{};
  std::size_t firstCount = 0;
};
constexpr std::size_t CandidateGroupCount = [] {
  std::size_t count = 0;
  for (std::size_t m = 0; m < std::size(LineMarkers); ++m) {
    const std::string_view word = LineMarkers[m].word;
    bool seen = false;
    for (std::size_t n = 0; n < m; ++n) {
      const std::string_view other = LineMarkers[n].word;
      seen = seen || (other.size() == word.size() && other.back() == word.back());
    }
    if (!seen) ++count;
  }
  return count;
}();
constexpr std::array<CandidateGroup, CandidateGroupCount> CandidateGroups = [] {
  std::array<CandidateGroup, CandidateGroupCount> groups{};
  std::size_t count = 0;
  for (const LineMarker& marker : LineMarkers) {
    const std::string_view word = marker.word;
    std::size_t g = 0;
    while (g < count && !(groups[g].lastOffset == word.size() - 1 && groups[g].last == word.back())) ++g;
    if (g == count) groups[count++] = CandidateGroup{.lastOffset = word.size() - 1, .last = word.back()};
    bool known = false;
    for (std::size_t f = 0; f < groups[g].firstCount; ++f) known = known || groups[g].firsts[f] == word.front();
    if (!known) groups[g].firsts[groups[g].firstCount++] = word.front();
  }
  return groups;
}();
static_assert(LongestMarker >= 1);

// Positions whose candidate test reads bytes i - 1 to i + LongestMarker - 1:
// a 64-byte group from base on is marked with vectors when all its reads
// lie in the run.
constexpr std::size_t CandidateReadBefore = 1;
constexpr std::size_t CandidateReadAfter = LongestMarker - 1;

// The marks of one 64-byte group, line feeds and returns apart until the
// group is done.
struct GroupMarks {
  std::uint64_t candidates = 0;
  std::uint64_t lineFeeds = 0;
  std::uint64_t returns = 0;
  std::uint64_t fileEnds = 0;
};

// LF, and CR that no LF follows: feedAfter tells whether the byte after the
// group is an LF.
std::uint64_t terminatedOf(const GroupMarks& group, bool feedAfter) {
  const std::uint64_t feedNext = (group.lineFeeds >> 1) | (std::uint64_t{feedAfter} << 63);
  return group.lineFeeds | (group.returns & ~feedNext);
}

GroupMarks markGroupPlain(std::string_view bytes, std::size_t base) {
  GroupMarks marks;
  const std::size_t count = bytes.size() - base < 64 ? bytes.size() - base : 64;
  for (std::size_t k = 0; k < count; ++k) {
    const std::uint64_t bit = std::uint64_t{1} << k;
    const char c = bytes[base + k];
    if (markerCandidateAt(bytes, base + k)) marks.candidates |= bit;
    if (c == '\n') marks.lineFeeds |= bit;
    if (c == '\r') marks.returns |= bit;
    if (c == 26) marks.fileEnds |= bit;
  }
  return marks;
}

std::uint64_t bitsOf16(int movemask, std::size_t at) {
  return static_cast<std::uint64_t>(static_cast<std::uint16_t>(movemask)) << at;
}
std::uint64_t bitsOf32(int movemask, std::size_t at) {
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(movemask)) << at;
}

// The candidate bits of the bytes at at, 16 (Sse2) or 32 (Avx2) at a time:
// a blank before, and one group's first and last byte. Unrolled over the
// groups and their first bytes at compile time, so that every byte
// compared with is a constant: group G's first bytes from F on, and the
// groups from G on.
template <std::size_t G, std::size_t F = 0>
__attribute__((always_inline)) inline __m128i firstsSse2(__m128i first) {
  const __m128i hit = _mm_cmpeq_epi8(first, _mm_set1_epi8(CandidateGroups[G].firsts[F]));
  if constexpr (F + 1 < CandidateGroups[G].firstCount) {
    return _mm_or_si128(hit, firstsSse2<G, F + 1>(first));
  } else {
    return hit;
  }
}
template <std::size_t G = 0>
__attribute__((always_inline)) inline __m128i groupHitsSse2(const char* at, __m128i first) {
  constexpr CandidateGroup Group = CandidateGroups[G];
  const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + Group.lastOffset));
  const __m128i hits = _mm_and_si128(firstsSse2<G>(first), _mm_cmpeq_epi8(last, _mm_set1_epi8(Group.last)));
  if constexpr (G + 1 < CandidateGroupCount) {
    return _mm_or_si128(hits, groupHitsSse2<G + 1>(at, first));
  } else {
    return hits;
  }
}
inline __m128i candidatesSse2(const char* at) {
  const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at - 1));
  return _mm_and_si128(_mm_cmpeq_epi8(before, _mm_set1_epi8(' ')), groupHitsSse2(at, first));
}

inline GroupMarks markGroupSse2(const char* group) {
  GroupMarks marks;
  for (std::size_t k = 0; k < 64; k += 16) {
    const char* const at = group + k;
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const auto equal = [first](char c) { return _mm_movemask_epi8(_mm_cmpeq_epi8(first, _mm_set1_epi8(c))); };
    marks.candidates |= bitsOf16(_mm_movemask_epi8(candidatesSse2(at)), k);
    marks.lineFeeds |= bitsOf16(equal('\n'), k);
    marks.returns |= bitsOf16(equal('\r'), k);
    marks.fileEnds |= bitsOf16(equal(26), k);
  }
  return marks;
}

// Built for AVX2 whatever the build's target, and called only where the
// processor has it.
template <std::size_t G, std::size_t F = 0>
VOQL_TARGET_AVX2 __attribute__((always_inline)) inline __m256i firstsAvx2(__m256i first) {
  const __m256i hit = _mm256_cmpeq_epi8(first, _mm256_set1_epi8(CandidateGroups[G].firsts[F]));
  if constexpr (F + 1 < CandidateGroups[G].firstCount) {
    return _mm256_or_si256(hit, firstsAvx2<G, F + 1>(first));
  } else {
    return hit;
  }
}
template <std::size_t G = 0>
VOQL_TARGET_AVX2 __attribute__((always_inline)) inline __m256i groupHitsAvx2(const char* at, __m256i first) {
  constexpr CandidateGroup Group = CandidateGroups[G];
  const __m256i last = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + Group.lastOffset));
  const __m256i hits = _mm256_and_si256(firstsAvx2<G>(first), _mm256_cmpeq_epi8(last, _mm256_set1_epi8(Group.last)));
  if constexpr (G + 1 < CandidateGroupCount) {
    return _mm256_or_si256(hits, groupHitsAvx2<G + 1>(at, first));
  } else {
    return hits;
  }
}
VOQL_TARGET_AVX2 __attribute__((always_inline)) inline __m256i candidatesAvx2(const char* at) {
  const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at - 1));
  return _mm256_and_si256(_mm256_cmpeq_epi8(before, _mm256_set1_epi8(' ')), groupHitsAvx2(at, first));
}

VOQL_TARGET_AVX2 __attribute__((always_inline)) inline GroupMarks markGroupAvx2(const char* group) {
  GroupMarks marks;
  for (std::size_t k = 0; k < 64; k += 32) {
    const char* const at = group + k;
    const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    marks.candidates |= bitsOf32(_mm256_movemask_epi8(candidatesAvx2(at)), k);
    marks.lineFeeds |= bitsOf32(_mm256_movemask_epi8(_mm256_cmpeq_epi8(first, _mm256_set1_epi8('\n'))), k);
    marks.returns |= bitsOf32(_mm256_movemask_epi8(_mm256_cmpeq_epi8(first, _mm256_set1_epi8('\r'))), k);
    marks.fileEnds |= bitsOf32(_mm256_movemask_epi8(_mm256_cmpeq_epi8(first, _mm256_set1_epi8(26))), k);
  }
  return marks;
}

// Notes the group's first Ctrl-Z where it comes before the first one noted
// (group 0 is marked last): a branch that is almost never taken.
inline void noteFileEnds(std::uint64_t fileEnds, std::size_t word, FillMarks* marks) {
  if (fileEnds != 0) {
    const std::size_t first = word * 64 + static_cast<std::size_t>(std::countr_zero(fileEnds));
    if (first < marks->firstFileEnd) marks->firstFileEnd = first;
  }
}

void storeGroup(const GroupMarks& group, bool feedAfter, std::size_t word, FillMarks* marks) {
  marks->candidates[word] = group.candidates;
  marks->lineEnds[word] = group.lineFeeds | group.returns | group.fileEnds;
  marks->terminated[word] = terminatedOf(group, feedAfter);
  noteFileEnds(group.fileEnds, word, marks);
}

// The groups from word first to word last, all in reach, in one call: a
// call per group cost more than the group.
void markGroupsSse2(const char* bytes, std::size_t first, std::size_t last, FillMarks* marks) {
  for (std::size_t word = first; word <= last; ++word) {
    storeGroup(markGroupSse2(bytes + word * 64), bytes[word * 64 + 64] == '\n', word, marks);
  }
}
// The stores are storeGroup's, written out: GCC does not inline storeGroup
// into this function of another target, and a call per group would cost
// more than the group.
VOQL_TARGET_AVX2 void markGroupsAvx2(const char* bytes, std::size_t first, std::size_t last, FillMarks* marks) {
  for (std::size_t word = first; word <= last; ++word) {
    const GroupMarks group = markGroupAvx2(bytes + word * 64);
    marks->candidates[word] = group.candidates;
    marks->lineEnds[word] = group.lineFeeds | group.returns | group.fileEnds;
    marks->terminated[word] = terminatedOf(group, bytes[word * 64 + 64] == '\n');
    noteFileEnds(group.fileEnds, word, marks);
  }
}

// std::popcount, which without a POPCNT target is a library call.
constexpr int countBits(std::uint64_t bits) {
  bits -= (bits >> 1) & 0x5555555555555555ull;
  bits = (bits & 0x3333333333333333ull) + ((bits >> 2) & 0x3333333333333333ull);
  bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<int>((bits * 0x0101010101010101ull) >> 56);
}

std::int64_t countWords(const std::uint64_t* words, std::size_t count) {
  std::int64_t total = 0;
  for (std::size_t i = 0; i < count; ++i) total += countBits(words[i]);
  return total;
}

// With the instruction, where the processor has it: a line count per fill.
VOQL_TARGET_POPCNT std::int64_t countWordsPopcnt(const std::uint64_t* words, std::size_t count) {
  std::int64_t total = 0;
  for (std::size_t i = 0; i < count; ++i) total += __builtin_popcountll(words[i]);
  return total;
}

}  // namespace

bool markerCandidateAt(std::string_view bytes, std::size_t i) {
  if (i < CandidateReadBefore || i >= bytes.size() || bytes[i - 1] != ' ') return false;
  for (const LineMarker& marker : LineMarkers) {
    const std::size_t last = i + marker.word.size() - 1;
    if (bytes[i] == marker.word.front() && last < bytes.size() && bytes[last] == marker.word.back()) return true;
  }
  return false;
}

std::int64_t countMarks(bool popcount, const std::vector<std::uint64_t>& mask, std::size_t from, std::size_t end) {
  if (from >= end) return 0;
  const std::size_t first = from / 64;
  const std::size_t last = (end - 1) / 64;
  const std::uint64_t firstBits = mask[first] & (~std::uint64_t{0} << (from % 64));
  if (first == last) return countBits(firstBits & (~std::uint64_t{0} >> (63 - (end - 1) % 64)));
  const std::uint64_t lastBits = mask[last] & (~std::uint64_t{0} >> (63 - (end - 1) % 64));
  std::int64_t middle = 0;
  if (popcount) {
    middle = countWordsPopcnt(mask.data() + first + 1, last - first - 1);
  } else {
    middle = countWords(mask.data() + first + 1, last - first - 1);
  }
  return countBits(firstBits) + middle + countBits(lastBits);
}

void markFill(VectorForm form, std::string_view bytes, FillMarks* marks) {
  const std::size_t size = bytes.size();
  // Cleared whole first: the clearing claims the masks' cache lines without
  // reading them, and the marking's stores then find them at hand
  // (bench/run.sh, the case of 10 addresses: clearing only the words the
  // marking leaves made the marking twice as slow).
  for (std::vector<std::uint64_t>* mask : {&marks->candidates, &marks->terminated}) mask->assign(size / 64 + 2, 0);
  marks->firstFileEnd = size;
  marks->lineEnds.assign(lineEndWords(size), 0);
  // Groups 1 to lastInReach have every byte their tests read in the run.
  std::size_t lastInReach = 0;
  if (size >= 64 + 64 + CandidateReadAfter) lastInReach = (size - 64 - CandidateReadAfter) / 64;
  std::size_t next = 0;  // the first group not yet marked
  if (lastInReach >= 1 && form != VectorForm::Plain) {
    if (form == VectorForm::Avx2) {
      markGroupsAvx2(bytes.data(), 1, lastInReach, marks);
    } else {
      markGroupsSse2(bytes.data(), 1, lastInReach, marks);
    }
    next = lastInReach + 1;
    storeGroup(markGroupPlain(bytes, 0), bytes[64] == '\n', 0, marks);
  }
  for (std::size_t base = next * 64; base < size; base += 64) {
    storeGroup(markGroupPlain(bytes, base), base + 64 < size && bytes[base + 64] == '\n', base / 64, marks);
  }
  marks->candidates[size / 64] |= std::uint64_t{1} << (size % 64);
  marks->lineEnds[size / 64] |= std::uint64_t{1} << (size % 64);
}

std::size_t nextMark(const std::vector<std::uint64_t>& mask, std::size_t from, std::size_t limit) {
  if (from >= limit) return limit;
  std::size_t word = from / 64;
  const std::size_t lastWord = (limit - 1) / 64;
  std::uint64_t bits = mask[word] & (~std::uint64_t{0} << (from % 64));
  while (bits == 0) {
    if (word == lastWord) return limit;
    bits = mask[++word];
  }
  const std::size_t at = word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
  return at < limit ? at : limit;
}

bool previousMark(const std::vector<std::uint64_t>& mask, std::size_t floor, std::size_t before, std::size_t* at) {
  if (before <= floor) return false;
  std::size_t word = (before - 1) / 64;
  const std::size_t floorWord = floor / 64;
  std::uint64_t bits = mask[word] & (~std::uint64_t{0} >> (63 - (before - 1) % 64));
  while (bits == 0) {
    if (word == floorWord) return false;
    bits = mask[--word];
  }
  const std::size_t found = word * 64 + 63 - static_cast<std::size_t>(std::countl_zero(bits));
  if (found < floor) return false;
  *at = found;
  return true;
}
