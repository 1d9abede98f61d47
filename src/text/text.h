// Text routines every stage uses: pure, no state, no output. A Text is a
// byte string of 0 to 255 bytes (any byte value); every routine returns a
// new text cut to 255 bytes.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

using Text = std::string;
constexpr std::size_t MaxTextLength = 255;

// A set of 8-bit characters: bit k of byte j stands for code 8*j + k.
struct CharSet {
  std::array<std::uint8_t, 32> bits{};
};

// Builds a set from the characters of the text (NUL included when the view
// holds one).
constexpr CharSet makeCharSet(std::string_view characters) {
  CharSet set{};
  for (char c : characters) {
    const auto code = static_cast<unsigned char>(c);
    set.bits[code >> 3] = static_cast<std::uint8_t>(set.bits[code >> 3] | (1u << (code & 7)));
  }
  return set;
}

constexpr bool inSet(const CharSet& set, char c) {
  const auto code = static_cast<unsigned char>(c);
  return (set.bits[code >> 3] >> (code & 7)) & 1u;
}

// Path delimiters: NUL, ':' and '\', and on this host also '/'; they end
// the directory part of a path (fileNamePart).
inline constexpr CharSet PathDelimiters = makeCharSet(std::string_view("\0:\\/", 4));
// What a directory text may end in and need no separator: '\', and on this
// host also '/'. A ':' is an ordinary character here, since this host has
// no drive letters: "in:" is a directory of that name.
inline constexpr CharSet DirectorySeparators = makeCharSet("\\/");

inline constexpr char HexDigits[] = "0123456789ABCDEF";

// The first 255 bytes of the bytes: as much of a longer line as counts.
// Inline, and without substr's range check: the scanner cuts every line it
// looks at.
inline std::string_view firstTextBytes(std::string_view text) {
  return {text.data(), text.size() < MaxTextLength ? text.size() : MaxTextLength};
}
// The first n (at most 8, and at most the text's size) bytes as one
// number, for comparing short words without a library call.
constexpr std::uint64_t leadingBytes(std::string_view text, std::size_t n) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < n; ++i) value |= std::uint64_t{static_cast<unsigned char>(text[i])} << (8 * i);
  return value;
}
// text.substr(start, length) for a piece known to lie in the text, without
// the range check and its exception path, which keep substr out of line.
inline std::string_view pieceOf(std::string_view text, std::size_t start, std::size_t length) {
  return {text.data() + start, length};
}
// The text cut to at most max bytes.
Text cutText(std::string_view text, std::size_t max = MaxTextLength);

// The n-th word (1-based) of the text, words being maximal runs of
// characters outside the delimiter set; empty for n = 0 or n beyond the
// last word. The word counter is 8-bit like n. The view variant returns the
// word as a view into the text (a word is always one contiguous piece).
std::string_view nthWordView(std::uint8_t n, std::string_view text, const CharSet& delimiters);
Text nthWord(std::uint8_t n, std::string_view text, const CharSet& delimiters);

// a..z to A..Z; every other byte, codes from 128 up included, unchanged.
Text upperCase(std::string_view text);
// Drops characters of code 0 to 32 from the end, then from the start.
Text trimBlanks(std::string_view text);
// Right-aligns in width with fill on the left; longer text is not cut.
Text padLeft(std::string_view text, char fill, std::uint8_t width);
// Left-aligns in width with fill on the right; longer text is not cut.
Text padRight(std::string_view text, char fill, std::uint8_t width);
Text padLeftBlanks(std::string_view text, std::uint8_t width);
Text padRightBlanks(std::string_view text, std::uint8_t width);
// n copies of the character.
Text repeatChar(char c, std::uint8_t n);
// Shortest decimal text: no leading zeros, no plus, '-' for negatives.
Text longToText(std::int32_t value);
// The same for the 64-bit counters of the statistics.
Text longLongToText(std::int64_t value);

// Decimal or "$"-hexadecimal text to a signed 32-bit value: trailing and
// leading blanks (code 32 only) skipped, an optional sign (a plus only where
// PlatformAcceptsPlusSign), then digits, or '$' and hex digits, and nothing
// else. On failure returns false and sets *value to the 1-based position,
// in the text after its trailing blanks are removed, of the first rejected
// character (behind the last character when the text ran out); callers
// that want zero set it themselves. Decimal reading stops with failure at
// the first digit reached while the value so far is 268435456 or more; a
// number read to its end but outside the signed 32-bit range fails with the
// position behind its last digit.
[[nodiscard]] bool textToLong(std::string_view text, std::int32_t* value);
// textToLong, then the low 16 bits with no range check (70000 gives 4464,
// -1 gives 65535). Same failure positions.
[[nodiscard]] bool textToWord(std::string_view text, std::uint16_t* value);
// textToLong's rules over the signed 64-bit decimal range (hex over all 64
// bits); used for file sizes in the log, which can exceed 2 GiB. Decimal
// reading stops with failure at the first digit reached while the value
// so far is 2^60 or more.
[[nodiscard]] bool textToLongLong(std::string_view text, std::int64_t* value);

// Exactly 4 / 8 upper-case hex digits, most significant first.
Text hexWord(std::uint16_t value);
Text hexLong(std::uint32_t value);

// The directory text with a backslash appended unless it ends in one of
// the DirectorySeparators; an empty text stays empty; a 255-byte text
// stays as it is.
Text addBackslash(std::string_view dir);
// The part behind the last path delimiter (whole text when there is none),
// cut to 64 characters.
Text fileNamePart(std::string_view path);
// *dotPos := 1-based position of the last dot (0 when none). True when there
// is a dot and the up to 64 characters behind it hold no backslash (nor,
// on this host, a slash).
[[nodiscard]] bool hasExtension(std::string_view name, std::uint16_t* dotPos);
// Up to 3 characters behind the last dot when hasExtension; else empty.
Text fileExtension(std::string_view name);
