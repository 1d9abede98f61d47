#include "scan/transfer_tail.h"

#include <emmintrin.h>

#include <bit>
#include <cstring>

#include "text/real_number.h"
#include "text/text.h"

namespace {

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
           ((chunk >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32))) >>
          32;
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

TailWindow tailWindowOf(std::string_view text) {
  TailWindow window;
  window.bytes = text.data() + text.size() - 64;
  for (int part = 0; part < 4; ++part) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window.bytes + 16 * part));
    const __m128i blanks = _mm_cmpeq_epi8(chunk, _mm_set1_epi8(' '));
    const __m128i parens =
        _mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('(')), _mm_cmpeq_epi8(chunk, _mm_set1_epi8(')')));
    // Signed compares: bytes from 128 up are negative, no digit among them.
    const __m128i digits =
        _mm_and_si128(_mm_cmpgt_epi8(chunk, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(chunk, _mm_set1_epi8('9' + 1)));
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
bool transferTailInWindow(std::string_view text, QuickTail* quick) {
  TransferTail* const tail = &quick->tail;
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
  quick->numbersRead = sizeDigits <= 16 && wholeDigits + fractionDigits <= 15 && at(sizeComma) >= 16 &&
                       at(rateStart + wholeDigits) >= 16 && at(rateLast + 1) >= 16;
  if (!quick->numbersRead) return true;
  quick->sizeValue = static_cast<std::int64_t>(manyDigitsBefore(b + sizeComma, static_cast<std::size_t>(sizeDigits)));
  const std::uint64_t whole = manyDigitsBefore(b + rateStart + wholeDigits, static_cast<std::size_t>(wholeDigits));
  const std::uint64_t fraction =
      fractionDigits > 0 ? manyDigitsBefore(b + rateLast + 1, static_cast<std::size_t>(fractionDigits)) : 0;
  // As textToReal reads it: all the digits as one integer over a power of
  // ten, or the whole part alone where the fraction is zero ("1346.00").
  quick->rateValue =
      fraction == 0
          ? static_cast<double>(whole)
          : shortDecimalValue(static_cast<std::int64_t>(whole * tenToThe(fractionDigits) + fraction), fractionDigits);
  return true;
}

}  // namespace

bool findTransferTailSse2(std::string_view text, QuickTail* tail) {
  *tail = QuickTail{};
  if (text.size() >= 64 && transferTailInWindow(text, tail)) return true;
  return findTransferTail(text, &tail->tail);
}
