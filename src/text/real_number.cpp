#include "text/real_number.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>

namespace {

bool isLeadingBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Decimal power of the leading significant digit of a syntactically valid
// real (used only to tell overflow from underflow): digits is the mantissa
// without sign, exponent the value of its exponent part.
std::int64_t decimalMagnitude(std::string_view digits, std::int64_t exponent) {
  std::int64_t integerDigits = 0;
  bool inFraction = false;
  std::int64_t index = 0;  // among the digits, the point skipped
  std::int64_t firstNonZero = -1;
  for (char c : digits) {
    if (c == '.') {
      inFraction = true;
      continue;
    }
    if (!isDigit(c)) break;
    if (!inFraction) ++integerDigits;
    if (c != '0' && firstNonZero < 0) firstNonZero = index;
    ++index;
  }
  if (firstNonZero < 0) return std::numeric_limits<std::int64_t>::min();
  return integerDigits - 1 - firstNonZero + exponent;
}

}  // namespace

bool textToReal(std::string_view text, double* value) {
  *value = 0;
  const std::size_t size = text.size();
  std::size_t i = 0;
  while (i < size && isLeadingBlank(text[i])) ++i;
  bool negative = false;
  if (i < size && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const std::size_t mantissaStart = i;
  // Digits are counted and, while there are at most 15, gathered for the
  // usual case below.
  std::size_t digits = 0;
  int fractionDigits = 0;
  std::int64_t whole = 0;
  while (i < size && isDigit(text[i])) {
    if (++digits <= 15) whole = whole * 10 + (text[i] - '0');
    ++i;
  }
  if (i < size && text[i] == '.') {
    ++i;
    while (i < size && isDigit(text[i])) {
      if (++digits <= 15) {
        whole = whole * 10 + (text[i] - '0');
        ++fractionDigits;
      }
      ++i;
    }
  }
  if (digits == 0) return false;
  const std::size_t mantissaEnd = i;
  std::int64_t exponent = 0;
  if (i < size && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negativeExponent = false;
    if (i < size && (text[i] == '+' || text[i] == '-')) {
      negativeExponent = text[i] == '-';
      ++i;
    }
    if (i >= size || !isDigit(text[i])) return false;
    while (i < size && isDigit(text[i])) {
      // Held far beyond any double's range, never overflowing.
      if (exponent < 100000000) exponent = exponent * 10 + (text[i] - '0');
      ++i;
    }
    if (negativeExponent) exponent = -exponent;
  }
  if (i != size) return false;

  double magnitude = 0;
  if (mantissaEnd == size && digits <= 15) {
    // The usual rate, such as 1346.00.
    magnitude = shortDecimalValue(whole, fractionDigits);
    *value = negative ? -magnitude : magnitude;
    return true;
  }
  const char* const first = text.data() + mantissaStart;
  const char* const last = text.data() + size;
  const std::from_chars_result result = std::from_chars(first, last, magnitude, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    const std::string_view mantissa(first, mantissaEnd - mantissaStart);
    magnitude = decimalMagnitude(mantissa, exponent) >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (result.ec != std::errc() || result.ptr != last) {
    return false;
  }
  *value = negative ? -magnitude : magnitude;
  return true;
}
