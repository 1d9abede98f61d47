#include "scan/fill_marks.h"

#include <bit>

#include "platform/vector_form.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(VOQL_HAS_AVX2)
#include <immintrin.h>
#endif

namespace {

// Positions whose candidate test reads bytes i - 1 to i + 9: a 64-byte
// group from base on is marked with vectors when all its reads lie in the
// run.
constexpr std::size_t CandidateReadBefore = 1;
constexpr std::size_t CandidateReadAfter = 9;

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

#if defined(__SSE2__)
inline GroupMarks markGroupSse2(const char* group) {
  GroupMarks marks;
  for (std::size_t k = 0; k < 64; k += 16) {
    const char* const at = group + k;
    const auto load = [at](std::ptrdiff_t offset) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + offset));
    };
    const auto equal = [](__m128i bytes, char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
    const __m128i first = load(0);
    const __m128i colon = _mm_and_si128(
        equal(load(4), ':'), _mm_or_si128(_mm_or_si128(equal(first, 'a'), equal(first, 'r')), equal(first, 's')));
    const __m128i done = _mm_and_si128(equal(first, 'd'), equal(load(3), 'e'));
    const __m128i connection = _mm_and_si128(equal(first, 'c'), equal(load(9), 'n'));
    const __m128i hits =
        _mm_and_si128(equal(load(-1), ' '), _mm_or_si128(_mm_or_si128(colon, done), connection));
    marks.candidates |= bitsOf16(_mm_movemask_epi8(hits), k);
    marks.lineFeeds |= bitsOf16(_mm_movemask_epi8(equal(first, '\n')), k);
    marks.returns |= bitsOf16(_mm_movemask_epi8(equal(first, '\r')), k);
    marks.fileEnds |= bitsOf16(_mm_movemask_epi8(equal(first, 26)), k);
  }
  return marks;
}
#endif

#if defined(VOQL_HAS_AVX2)
// Built for AVX2 whatever the build's target, and called only where the
// processor has it.
VOQL_TARGET_AVX2 __attribute__((always_inline)) inline GroupMarks markGroupAvx2(const char* group) {
  GroupMarks marks;
  for (std::size_t k = 0; k < 64; k += 32) {
    const char* const at = group + k;
    const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at - 1));
    const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i third = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 3));
    const __m256i fourth = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 4));
    const __m256i ninth = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 9));
    const __m256i colonWord =
        _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(first, _mm256_set1_epi8('a')),
                                        _mm256_cmpeq_epi8(first, _mm256_set1_epi8('r'))),
                        _mm256_cmpeq_epi8(first, _mm256_set1_epi8('s')));
    const __m256i colon = _mm256_and_si256(colonWord, _mm256_cmpeq_epi8(fourth, _mm256_set1_epi8(':')));
    const __m256i done = _mm256_and_si256(_mm256_cmpeq_epi8(first, _mm256_set1_epi8('d')),
                                          _mm256_cmpeq_epi8(third, _mm256_set1_epi8('e')));
    const __m256i connection = _mm256_and_si256(_mm256_cmpeq_epi8(first, _mm256_set1_epi8('c')),
                                                _mm256_cmpeq_epi8(ninth, _mm256_set1_epi8('n')));
    const __m256i hits = _mm256_and_si256(_mm256_cmpeq_epi8(before, _mm256_set1_epi8(' ')),
                                          _mm256_or_si256(_mm256_or_si256(colon, done), connection));
    marks.candidates |= bitsOf32(_mm256_movemask_epi8(hits), k);
    marks.lineFeeds |= bitsOf32(_mm256_movemask_epi8(_mm256_cmpeq_epi8(first, _mm256_set1_epi8('\n'))), k);
    marks.returns |= bitsOf32(_mm256_movemask_epi8(_mm256_cmpeq_epi8(first, _mm256_set1_epi8('\r'))), k);
    marks.fileEnds |= bitsOf32(_mm256_movemask_epi8(_mm256_cmpeq_epi8(first, _mm256_set1_epi8(26))), k);
  }
  return marks;
}
#endif

void storeGroup(const GroupMarks& group, bool feedAfter, std::size_t word, FillMarks* marks) {
  marks->candidates[word] = group.candidates;
  marks->lineEnds[word] = group.lineFeeds | group.returns | group.fileEnds;
  marks->terminated[word] = terminatedOf(group, feedAfter);
  marks->fileEnds[word] = group.fileEnds;
}

// The groups from word first to word last, all in reach, in one call: a
// call per group cost more than the group.
#if defined(__SSE2__)
void markGroupsSse2(const char* bytes, std::size_t first, std::size_t last, FillMarks* marks) {
  for (std::size_t word = first; word <= last; ++word) {
    storeGroup(markGroupSse2(bytes + word * 64), bytes[word * 64 + 64] == '\n', word, marks);
  }
}
#endif
#if defined(VOQL_HAS_AVX2)
VOQL_TARGET_AVX2 void markGroupsAvx2(const char* bytes, std::size_t first, std::size_t last, FillMarks* marks) {
  for (std::size_t word = first; word <= last; ++word) {
    const GroupMarks group = markGroupAvx2(bytes + word * 64);
    marks->candidates[word] = group.candidates;
    marks->lineEnds[word] = group.lineFeeds | group.returns | group.fileEnds;
    marks->terminated[word] = terminatedOf(group, bytes[word * 64 + 64] == '\n');
    marks->fileEnds[word] = group.fileEnds;
  }
}
#endif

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

#if defined(VOQL_HAS_POPCNT)
// With the instruction, where the processor has it: a line count per fill.
VOQL_TARGET_POPCNT std::int64_t countWordsPopcnt(const std::uint64_t* words, std::size_t count) {
  std::int64_t total = 0;
  for (std::size_t i = 0; i < count; ++i) total += __builtin_popcountll(words[i]);
  return total;
}
#endif

}  // namespace

bool markerCandidateAt(std::string_view bytes, std::size_t i) {
  const auto is = [bytes, i](std::size_t offset, char c) {
    return i + offset < bytes.size() && bytes[i + offset] == c;
  };
  if (i < CandidateReadBefore || i >= bytes.size() || bytes[i - 1] != ' ') return false;
  switch (bytes[i]) {
    case 'a':
    case 'r':
    case 's':
      return is(4, ':');
    case 'd':
      return is(3, 'e');
    case 'c':
      return is(9, 'n');
    default:
      return false;
  }
}

std::int64_t countMarksWith(BitCountForm form, const std::vector<std::uint64_t>& mask, std::size_t from,
                            std::size_t end) {
  if (from >= end) return 0;
  const std::size_t first = from / 64;
  const std::size_t last = (end - 1) / 64;
  const std::uint64_t firstBits = mask[first] & (~std::uint64_t{0} << (from % 64));
  if (first == last) return countBits(firstBits & (~std::uint64_t{0} >> (63 - (end - 1) % 64)));
  const std::uint64_t lastBits = mask[last] & (~std::uint64_t{0} >> (63 - (end - 1) % 64));
  std::int64_t middle = 0;
#if defined(VOQL_HAS_POPCNT)
  if (form == BitCountForm::Popcnt) {
    middle = countWordsPopcnt(mask.data() + first + 1, last - first - 1);
  } else {
    middle = countWords(mask.data() + first + 1, last - first - 1);
  }
#else
  (void)form;
  middle = countWords(mask.data() + first + 1, last - first - 1);
#endif
  return countBits(firstBits) + middle + countBits(lastBits);
}

std::int64_t countMarks(const std::vector<std::uint64_t>& mask, std::size_t from, std::size_t end) {
  return countMarksWith(fastestBitCountForm(), mask, from, end);
}

void markFillWith(VectorForm form, std::string_view bytes, FillMarks* marks) {
  const std::size_t size = bytes.size();
  // Cleared whole first: the clearing claims the masks' cache lines without
  // reading them, and the marking's stores then find them at hand
  // (bench/run.sh, the case of 10 addresses: clearing only the words the
  // marking leaves made the marking twice as slow).
  for (std::vector<std::uint64_t>* mask : {&marks->candidates, &marks->terminated, &marks->fileEnds}) {
    mask->assign(size / 64 + 2, 0);
  }
  marks->lineEnds.assign(lineEndWords(size), 0);
  // Groups 1 to lastInReach have every byte their tests read in the run.
  std::size_t lastInReach = 0;
  if (size >= 64 + 64 + CandidateReadAfter) lastInReach = (size - 64 - CandidateReadAfter) / 64;
  std::size_t next = 0;  // the first group not yet marked
  if (lastInReach >= 1) {
#if defined(VOQL_HAS_AVX2)
    if (form == VectorForm::Avx2) {
      markGroupsAvx2(bytes.data(), 1, lastInReach, marks);
      next = lastInReach + 1;
    }
#endif
#if defined(__SSE2__)
    if (form == VectorForm::Sse2) {
      markGroupsSse2(bytes.data(), 1, lastInReach, marks);
      next = lastInReach + 1;
    }
#endif
    if (next > 0) storeGroup(markGroupPlain(bytes, 0), bytes[64] == '\n', 0, marks);
  }
  for (std::size_t base = next * 64; base < size; base += 64) {
    storeGroup(markGroupPlain(bytes, base), base + 64 < size && bytes[base + 64] == '\n', base / 64, marks);
  }
  marks->candidates[size / 64] |= std::uint64_t{1} << (size % 64);
  marks->lineEnds[size / 64] |= std::uint64_t{1} << (size % 64);
}

void markFill(std::string_view bytes, FillMarks* marks) { markFillWith(fastestVectorForm(), bytes, marks); }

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

bool previousMark(const std::vector<std::uint64_t>& mask, std::size_t floor, std::size_t before,
                  std::size_t* at) {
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
