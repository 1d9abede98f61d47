#include "analysis/line_search.h"

#include <bit>
#include <cstring>

#include "text/real_number.h"
#include "text/text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// pass: 16 bytes at a time in the vector form, a byte at a time in the
// plain one and for lines shorter than 16.
template <VectorForm Form>
void transferMasks(std::string_view line, LineMask blanks, LineMask transfer) {
  for (int w = 0; w < MaskWords; ++w) blanks[w] = transfer[w] = 0;
  const std::size_t size = line.size();
  const char* const data = line.data();
#if defined(__SSE2__)
  if (Form != VectorForm::Plain && size >= 16) {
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
#endif
  for (std::size_t i = 0; i < size; ++i) {
    const char c = data[i];
    const std::uint64_t bit = std::uint64_t{1} << (i & 63);
    if (c == ' ') blanks[i >> 6] |= bit;
    if (c == ' ' || c == '(' || c == ')') transfer[i >> 6] |= bit;
  }
}

// The length of "connection", the longest word that makes a line kind.
constexpr std::size_t LongestMarker = 10;

inline LineKind kindOfMarker(std::string_view word) {
  switch (word.size()) {
    case 4:
      return leadingBytes(word, 4) == leadingBytes("done", 4) ? LineKind::SessionDone : LineKind::Other;
    case 5: {
      const std::uint64_t marker = leadingBytes(word, 5);
      if (marker == leadingBytes("addr:", 5)) return LineKind::Address;
      if (marker == leadingBytes("rcvd:", 5)) return LineKind::Received;
      if (marker == leadingBytes("sent:", 5)) return LineKind::Sent;
      return LineKind::Other;
    }
    case 10:
      return word == "connection" ? LineKind::Connection : LineKind::Other;
    default:
      return LineKind::Other;
  }
}

// Word 6 by walking the words one by one: the plain form, and the vector
// form's way for short lines and for lines whose first 32 bytes do not hold
// six word starts. Inlined into both: the ordinary entry, called for every
// log line, stays one body.
__attribute__((always_inline)) inline LineKind lineKindByWalk(std::string_view line, std::size_t* markerEnd) {
  const char* p = line.data();
  const char* const end = p + line.size();
  for (int word = 1;; ++word) {
    while (p != end && *p == ' ') ++p;
    if (p == end) return LineKind::Other;
    const char* wordEnd = p;
    while (wordEnd != end && *wordEnd != ' ') ++wordEnd;
    if (word == 6) {
      *markerEnd = static_cast<std::size_t>(wordEnd - line.data());
      return kindOfMarker(std::string_view(p, static_cast<std::size_t>(wordEnd - p)));
    }
    p = wordEnd;
  }
}

}  // namespace

LineKind lineKindOf(std::string_view line, std::size_t* markerEnd) {
  line = firstTextBytes(line);
  std::size_t ignored = 0;
  if (markerEnd == nullptr) markerEnd = &ignored;
#if defined(__SSE2__)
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
      return kindOfMarker(pieceOf(line, start, end - start));
    }
  }
#endif
  return lineKindByWalk(line, markerEnd);
}

LineKind lineKindOfWith(VectorForm form, std::string_view line, std::size_t* markerEnd) {
  if (form != VectorForm::Plain) return lineKindOf(line, markerEnd);
  std::size_t ignored = 0;
  return lineKindByWalk(firstTextBytes(line), markerEnd != nullptr ? markerEnd : &ignored);
}

namespace {

// The bodies of the searches by form, each inlined whole into its entry:
// the ordinary entries, called for every log line, stay one body each.
template <VectorForm Form>
__attribute__((always_inline)) inline TransferWords transferWordsOf(std::string_view line) {
  line = firstTextBytes(line);
  LineMask blanks;
  LineMask transfer;
  transferMasks<Form>(line, blanks, transfer);
  static constexpr unsigned BlankWords[] = {7, 8};
  static constexpr unsigned TransferWordNumbers[] = {9, 11};
  std::string_view found[2];
  TransferWords words;
  wordsOfMask(line, blanks, BlankWords, 2, found);
  words.name = found[0];
  words.sizeWord = found[1];
  wordsOfMask(line, transfer, TransferWordNumbers, 2, found);
  words.rate = found[0];
  words.address = found[1];
  return words;
}

template <VectorForm Form>
__attribute__((always_inline)) inline CallWords callWordsOf(std::string_view line) {
  line = firstTextBytes(line);
  LineMask blanks;
  LineMask transfer;
  transferMasks<Form>(line, blanks, transfer);
  static constexpr unsigned CallWordNumbers[] = {7, 8, 9};
  std::string_view found[3];
  wordsOfMask(line, blanks, CallWordNumbers, 3, found);
  return CallWords{.direction = found[0], .address = found[1], .outcome = found[2]};
}

}  // namespace

TransferWords findTransferWords(std::string_view line) { return transferWordsOf<BaselineVectorForm>(line); }

CallWords findCallWords(std::string_view line) { return callWordsOf<BaselineVectorForm>(line); }

TransferWords findTransferWordsWith(VectorForm form, std::string_view line) {
  return form == VectorForm::Plain ? transferWordsOf<VectorForm::Plain>(line) : findTransferWords(line);
}

CallWords findCallWordsWith(VectorForm form, std::string_view line) {
  return form == VectorForm::Plain ? callWordsOf<VectorForm::Plain>(line) : findCallWords(line);
}

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Moves *end back over the run of bytes the test holds for; returns how
// many there were. Inlined at each step of the tail, in every form: a call
// would cost more than the few bytes a step passes.
template <typename Test>
__attribute__((always_inline)) inline std::size_t skipBack(std::string_view text, std::size_t* end, Test test) {
  const std::size_t start = *end;
  while (*end > 0 && test(text[*end - 1])) --*end;
  return start - *end;
}

bool isBlank(char c) { return c == ' '; }
bool isTailDelimiter(char c) { return c == ' ' || c == '(' || c == ')'; }

// Where the run of bytes that are not blanks or parentheses ends that
// ends at end: behind the last such delimiter before end, or 0. An
// address runs there for about twenty bytes, so the vector form looks 16
// at a time.
template <VectorForm Form>
std::size_t afterLastTailDelimiter(std::string_view text, std::size_t end) {
#if defined(__SSE2__)
  for (; Form != VectorForm::Plain && end >= 16; end -= 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + end - 16));
    const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(' ')),
                                      _mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('(')),
                                                   _mm_cmpeq_epi8(chunk, _mm_set1_epi8(')'))));
    const auto mask = static_cast<std::uint32_t>(_mm_movemask_epi8(hits));
    if (mask != 0) return end - 16 + static_cast<std::size_t>(32 - std::countl_zero(mask));
  }
#endif
  while (end > 0 && !isTailDelimiter(text[end - 1])) --end;
  return end;
}

// The value of the count (1 to 8) digits that end right before end, the 8
// bytes before end readable: the digits at once, without a loop whose end
// the processor would guess wrong for every other number.
std::uint64_t digitsBefore(const char* end, std::size_t count) {
  std::uint64_t chunk = 0;
  std::memcpy(&chunk, end - 8, 8);
  // The bytes before the digits (the low ones) count as zeros.
  const std::uint64_t digits = ~std::uint64_t{0} << (8 * (8 - count));
  chunk = (chunk & digits) - (0x3030303030303030ull & digits);
  chunk = chunk * 10 + (chunk >> 8);
  chunk = ((chunk & 0x000000FF000000FFull) * (100 + (1000000ull << 32)) +
           ((chunk >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32))) >> 32;
  return chunk;
}

// 10^n for n from 0 to 15, as an integer.
std::uint64_t tenToThe(int n) {
  std::uint64_t power = 1;
  for (int i = 0; i < n; ++i) power *= 10;
  return power;
}

// The same for 1 to 16 digits, the 16 bytes before end readable.
std::uint64_t manyDigitsBefore(const char* end, std::size_t count) {
  if (count <= 8) return digitsBefore(end, count);
  return digitsBefore(end - 8, count - 8) * 100000000ull + digitsBefore(end, 8);
}

// A bit per byte of the text's last 64 bytes (bit i: byte size - 64 + i).
struct TailWindow {
  const char* bytes = nullptr;
  std::uint64_t blanks = 0;
  std::uint64_t digits = 0;
  std::uint64_t delimiters = 0;  // blanks and parentheses
};

#if defined(__SSE2__)
TailWindow tailWindowOf(std::string_view text) {
  TailWindow window;
  window.bytes = text.data() + text.size() - 64;
  for (int part = 0; part < 4; ++part) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window.bytes + 16 * part));
    const __m128i blanks = _mm_cmpeq_epi8(chunk, _mm_set1_epi8(' '));
    const __m128i parens = _mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('(')),
                                        _mm_cmpeq_epi8(chunk, _mm_set1_epi8(')')));
    // Signed compares: bytes from 128 up are negative, no digit among them.
    const __m128i digits = _mm_and_si128(_mm_cmpgt_epi8(chunk, _mm_set1_epi8('0' - 1)),
                                         _mm_cmplt_epi8(chunk, _mm_set1_epi8('9' + 1)));
    const auto shift = 16 * part;
    window.blanks |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(blanks))} << shift;
    window.digits |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(digits))} << shift;
    window.delimiters |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_or_si128(blanks, parens)))}
                         << shift;
  }
  return window;
}

// The highest set bit of the mask below position before, or -1.
int lastBelow(std::uint64_t mask, int before) {
  const std::uint64_t below = before >= 64 ? mask : mask & ((std::uint64_t{1} << before) - 1);
  return below == 0 ? -1 : 63 - std::countl_zero(below);
}

bool bitAt(std::uint64_t mask, int at) { return at >= 0 && ((mask >> at) & 1) != 0; }

// findTransferTail for a text of at least 64 bytes whose tail lies in its
// last 64, read from bit masks: a few steps instead of a loop over every
// byte of the tail. False when the tail is not read this way (it does not
// match, or runs out of the window): the byte-wise search then decides.
bool transferTailInWindow(std::string_view text, TransferTail* tail) {
  const TailWindow w = tailWindowOf(text);
  const std::size_t base = text.size() - 64;
  const char* const b = w.bytes;
  const int close = lastBelow(~w.blanks, 64);
  if (close < 0 || b[close] != ')') return false;
  const int addressStart = lastBelow(w.delimiters, close) + 1;
  if (addressStart <= 0 || addressStart == close || !bitAt(w.blanks, addressStart - 1)) return false;
  const int comma = lastBelow(~w.blanks, addressStart);
  if (comma < 3 || leadingBytes(std::string_view(b + comma - 3, 4), 4) != leadingBytes("CPS,", 4)) return false;
  if (!bitAt(w.blanks, comma - 4)) return false;
  const int rateLast = lastBelow(~w.blanks, comma - 3);
  if (!bitAt(w.digits, rateLast)) return false;
  int beforeDigits = lastBelow(~w.digits, rateLast);
  int point = -1;
  if (beforeDigits >= 0 && b[beforeDigits] == '.') {
    point = beforeDigits;
    beforeDigits = lastBelow(~w.digits, point);
    if (beforeDigits == point - 1) return false;
  }
  const int rateStart = beforeDigits + 1;
  if (!bitAt(w.blanks, beforeDigits)) return false;
  const int sizeComma = lastBelow(~w.blanks, rateStart);
  if (sizeComma < 0 || b[sizeComma] != ',') return false;
  const int open = lastBelow(~w.digits, sizeComma);
  const int sizeDigits = sizeComma - 1 - open;
  if (open < 0 || sizeDigits == 0 || sizeDigits > 19 || b[open] != '(') return false;

  const auto at = [&](int i) { return base + static_cast<std::size_t>(i); };
  tail->open = at(open);
  tail->size = pieceOf(text, at(open + 1), static_cast<std::size_t>(sizeDigits));
  tail->rate = pieceOf(text, at(rateStart), static_cast<std::size_t>(rateLast + 1 - rateStart));
  tail->address = pieceOf(text, at(addressStart), static_cast<std::size_t>(close - addressStart));

  // The numbers, where they are short enough and have 16 bytes before
  // their ends to read the digits with.
  const int wholeDigits = (point >= 0 ? point : rateLast + 1) - rateStart;
  const int fractionDigits = point >= 0 ? rateLast - point : 0;
  tail->numbersRead = sizeDigits <= 16 && wholeDigits + fractionDigits <= 15 && at(sizeComma) >= 16 &&
                      at(rateStart + wholeDigits) >= 16 && at(rateLast + 1) >= 16;
  if (!tail->numbersRead) return true;
  tail->sizeValue = static_cast<std::int64_t>(manyDigitsBefore(b + sizeComma, static_cast<std::size_t>(sizeDigits)));
  const std::uint64_t whole = manyDigitsBefore(b + rateStart + wholeDigits, static_cast<std::size_t>(wholeDigits));
  const std::uint64_t fraction =
      fractionDigits > 0 ? manyDigitsBefore(b + rateLast + 1, static_cast<std::size_t>(fractionDigits)) : 0;
  // As textToReal reads it: all the digits as one integer over a power of
  // ten, or the whole part alone where the fraction is zero ("1346.00").
  tail->rateValue = fraction == 0 ? static_cast<double>(whole)
                                  : shortDecimalValue(static_cast<std::int64_t>(whole * tenToThe(fractionDigits) + fraction),
                                                      fractionDigits);
  return true;
}
#endif

// The tail by one form: in the vector form the window first, in every form
// the byte-wise search where the window does not decide. Inlined whole
// into its entries, as the searches above.
template <VectorForm Form>
__attribute__((always_inline)) inline bool transferTailOf(std::string_view text, TransferTail* tail) {
  *tail = TransferTail{};
#if defined(__SSE2__)
  if (Form != VectorForm::Plain && text.size() >= 64 && transferTailInWindow(text, tail)) return true;
#endif
  std::size_t end = text.size();  // everything from end on is matched
  skipBack(text, &end, isBlank);
  if (end == 0 || text[end - 1] != ')') return false;
  --end;
  const std::size_t addressEnd = end;
  end = afterLastTailDelimiter<Form>(text, end);
  if (end == addressEnd) return false;
  const std::string_view address = pieceOf(text, end, addressEnd - end);
  if (skipBack(text, &end, isBlank) == 0) return false;
  if (end < 4 || leadingBytes(pieceOf(text, end - 4, 4), 4) != leadingBytes("CPS,", 4)) return false;
  end -= 4;
  if (skipBack(text, &end, isBlank) == 0) return false;
  // RATE: digits, or digits, a point and digits.
  const std::size_t rateEnd = end;
  if (skipBack(text, &end, isDigit) == 0) return false;
  if (end > 0 && text[end - 1] == '.') {
    --end;
    if (skipBack(text, &end, isDigit) == 0) return false;
  }
  const std::string_view rate = pieceOf(text, end, rateEnd - end);
  if (skipBack(text, &end, isBlank) == 0) return false;
  if (end == 0 || text[end - 1] != ',') return false;
  --end;
  const std::size_t sizeEnd = end;
  const std::size_t digits = skipBack(text, &end, isDigit);
  if (digits == 0 || digits > 19) return false;
  if (end == 0 || text[end - 1] != '(') return false;
  tail->open = end - 1;
  tail->size = pieceOf(text, end, sizeEnd - end);
  tail->rate = rate;
  tail->address = address;
  return true;
}

}  // namespace

bool findTransferTail(std::string_view text, TransferTail* tail) {
  return transferTailOf<BaselineVectorForm>(text, tail);
}

bool findTransferTailWith(VectorForm form, std::string_view text, TransferTail* tail) {
  return form == VectorForm::Plain ? transferTailOf<VectorForm::Plain>(text, tail) : findTransferTail(text, tail);
}
