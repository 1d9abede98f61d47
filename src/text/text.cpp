// Text routines: every argument is taken as at most 255 bytes (the longest
// text there is), every result is cut to 255, and every routine walks its
// text once.
#include "text/text.h"

#include <cstdint>
#include <limits>

#include "platform/platform.h"

namespace {

constexpr bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// The value of a hexadecimal digit in either case, or -1.
constexpr int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The rules the number conversions share, over an unsigned 64-bit
// accumulator that cannot overflow: decimal reading stops before a digit
// once the value so far reaches decimalStop (so the value stays below
// decimalStop * 10), hex reading once it reaches hexStop (the top nibble of
// the target width is taken). maxPositive is the largest value a positive
// number may have; a negative one may be one more.
struct NumberLimits {
  std::uint64_t decimalStop;
  std::uint64_t hexStop;
  std::uint64_t maxPositive;
};

struct NumberReading {
  bool ok = false;
  std::uint64_t bits = 0;      // the value's bit pattern (two's complement)
  std::uint32_t failedAt = 0;  // 1-based position of the rejected character
};

NumberReading readNumber(std::string_view text, const NumberLimits& limits) {
  NumberReading reading;
  text = firstTextBytes(text);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  const std::size_t length = text.size();
  std::size_t p = 0;
  // Positions are 1-based; p is 0-based, so a failure at p reports p + 1.
  const auto failAt = [&reading](std::size_t index) {
    reading.failedAt = static_cast<std::uint32_t>(index + 1);
    return reading;
  };

  while (p < length && text[p] == ' ') ++p;
  bool negative = false;
  if (p < length && (text[p] == '-' || text[p] == '+')) {
    if (text[p] == '+' && !PlatformAcceptsPlusSign) return failAt(p);
    negative = text[p] == '-';
    ++p;
  }
  if (p >= length) return failAt(length);

  std::uint64_t magnitude = 0;
  if (text[p] == '$') {
    ++p;
    if (p >= length) return failAt(length);
    for (; p < length; ++p) {
      const int digit = hexDigitValue(text[p]);
      if (digit < 0 || magnitude >= limits.hexStop) return failAt(p);
      magnitude = magnitude << 4 | static_cast<std::uint64_t>(digit);
    }
    // Hex is a bit pattern: all bits count and the minus negates it.
    reading.bits = negative ? 0 - magnitude : magnitude;
  } else {
    if (!isDecimalDigit(text[p])) return failAt(p);
    for (; p < length; ++p) {
      if (!isDecimalDigit(text[p]) || magnitude >= limits.decimalStop) return failAt(p);
      magnitude = magnitude * 10 + static_cast<std::uint64_t>(text[p] - '0');
    }
    const std::uint64_t allowed = negative ? limits.maxPositive + 1 : limits.maxPositive;
    if (magnitude > allowed) return failAt(length);
    reading.bits = negative ? 0 - magnitude : magnitude;
  }
  reading.ok = true;
  return reading;
}

constexpr NumberLimits LongLimits{
    .decimalStop = 268435456,  // 2^28
    .hexStop = std::uint64_t{1} << 28,
    .maxPositive = std::numeric_limits<std::int32_t>::max(),
};

constexpr NumberLimits LongLongLimits{
    .decimalStop = std::uint64_t{1} << 60,
    .hexStop = std::uint64_t{1} << 60,
    .maxPositive = std::numeric_limits<std::int64_t>::max(),
};

// Decimal digits of a magnitude, no sign.
Text unsignedToText(std::uint64_t magnitude, bool negative) {
  char digits[24];
  std::size_t start = sizeof digits;
  do {
    digits[--start] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) digits[--start] = '-';
  return Text(digits + start, sizeof digits - start);
}

bool isExtensionBreaker(char c) { return c == '\\' || c == '/'; }

constexpr std::size_t MaxFileNameLength = 64;

}  // namespace

Text cutText(std::string_view text, std::size_t max) { return Text(text.substr(0, max)); }

std::string_view nthWordView(std::uint8_t n, std::string_view text, const CharSet& delimiters) {
  text = firstTextBytes(text);
  const std::size_t length = text.size();
  std::size_t p = 0;
  unsigned count = 0;
  while (p < length && count != n) {
    while (p < length && inSet(delimiters, text[p])) ++p;
    if (p >= length) break;
    ++count;
    const std::size_t start = p;
    while (p < length && !inSet(delimiters, text[p])) ++p;
    if (count == n) return text.substr(start, p - start);
  }
  return {};
}

Text nthWord(std::uint8_t n, std::string_view text, const CharSet& delimiters) {
  return Text(nthWordView(n, text, delimiters));
}

Text upperCase(std::string_view text) {
  Text result(firstTextBytes(text));
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return result;
}

Text trimBlanks(std::string_view text) {
  text = firstTextBytes(text);
  const auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  return Text(text);
}

Text padLeft(std::string_view text, char fill, std::uint8_t width) {
  text = firstTextBytes(text);
  if (text.size() >= width) return Text(text);
  Text result(width - text.size(), fill);
  result.append(text);
  return result;
}

Text padRight(std::string_view text, char fill, std::uint8_t width) {
  text = firstTextBytes(text);
  Text result(text);
  if (result.size() < width) result.append(width - result.size(), fill);
  return result;
}

Text padLeftBlanks(std::string_view text, std::uint8_t width) { return padLeft(text, ' ', width); }

Text padRightBlanks(std::string_view text, std::uint8_t width) { return padRight(text, ' ', width); }

Text repeatChar(char c, std::uint8_t n) { return Text(n, c); }

Text longToText(std::int32_t value) { return longLongToText(value); }

Text longLongToText(std::int64_t value) {
  // Negate in unsigned arithmetic: the lowest value has no positive twin.
  const bool negative = value < 0;
  const auto bits = static_cast<std::uint64_t>(value);
  return unsignedToText(negative ? 0 - bits : bits, negative);
}

bool textToLong(std::string_view text, std::int32_t* value) {
  const NumberReading reading = readNumber(text, LongLimits);
  if (!reading.ok) {
    *value = static_cast<std::int32_t>(reading.failedAt);
    return false;
  }
  *value = static_cast<std::int32_t>(static_cast<std::uint32_t>(reading.bits));
  return true;
}

bool textToWord(std::string_view text, std::uint16_t* value) {
  std::int32_t wide = 0;
  const bool ok = textToLong(text, &wide);
  *value = static_cast<std::uint16_t>(static_cast<std::uint32_t>(wide));
  return ok;
}

bool textToLongLong(std::string_view text, std::int64_t* value) {
  const NumberReading reading = readNumber(text, LongLongLimits);
  if (!reading.ok) {
    *value = reading.failedAt;
    return false;
  }
  *value = static_cast<std::int64_t>(reading.bits);
  return true;
}

Text hexWord(std::uint16_t value) {
  Text result(4, '0');
  for (int i = 3; i >= 0; --i) {
    result[static_cast<std::size_t>(i)] = HexDigits[value & 0xF];
    value = static_cast<std::uint16_t>(value >> 4);
  }
  return result;
}

Text hexLong(std::uint32_t value) {
  return hexWord(static_cast<std::uint16_t>(value >> 16)) + hexWord(static_cast<std::uint16_t>(value & 0xFFFF));
}

Text addBackslash(std::string_view dir) {
  dir = firstTextBytes(dir);
  // An empty text stays empty, so a missing directory stays "here" rather
  // than becoming the root.
  if (dir.empty() || inSet(DirectorySeparators, dir.back())) return Text(dir);
  Text result(dir);
  if (result.size() < MaxTextLength) result.push_back('\\');
  return result;
}

Text fileNamePart(std::string_view path) {
  path = firstTextBytes(path);
  std::size_t start = path.size();
  while (start > 0 && !inSet(PathDelimiters, path[start - 1])) --start;
  return Text(path.substr(start, MaxFileNameLength));
}

bool hasExtension(std::string_view name, std::uint16_t* dotPos) {
  name = firstTextBytes(name);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) {
    *dotPos = 0;
    return false;
  }
  *dotPos = static_cast<std::uint16_t>(dot + 1);
  // A dot in a directory part is no extension of the file.
  for (char c : name.substr(dot + 1, MaxFileNameLength)) {
    if (isExtensionBreaker(c)) return false;
  }
  return true;
}

Text fileExtension(std::string_view name) {
  std::uint16_t dotPos = 0;
  if (!hasExtension(name, &dotPos)) return {};
  return Text(firstTextBytes(name).substr(dotPos, 3));
}
