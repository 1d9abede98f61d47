// UTF-8 as RFC 3629 defines it: one to four bytes a character, no overlong
// forms, no surrogates (U+D800 to U+DFFF), nothing above U+10FFFF. Pure.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// A place in bytes that come in pieces: lines end as text files end
// them (CR, LF, or CR LF), columns count bytes from 1.
struct Utf8Place {
  std::uint64_t line = 0;  // 0: no such place
  std::uint64_t column = 0;
  unsigned char byte = 0;  // the byte there
};

// A check of bytes that come in pieces (blocks of a file): a character may
// start in one piece and end in the next. It also notes where the bytes
// stop being UTF-8, so that a reader can say why a file is not.
struct Utf8Check {
  unsigned pending = 0;                   // continuation bytes the current character still needs
  unsigned char low = 0x80, high = 0xBF;  // range of the next continuation byte
  bool valid = true;                      // no byte so far broke the rules
  bool beyondAscii = false;               // some byte so far was above 0x7F
  bool multiByte = false;                 // some character of two to four bytes was whole and valid
  bool characterValid = true;             // the current character's bytes so far kept the rules
  Utf8Place here{.line = 1};              // of the byte taken last
  bool atLineStart = false;               // the byte taken last ended a line
  bool afterCr = false;                   // it was a CR, so a LF behind it belongs to that line end
  Utf8Place firstBreak;  // the first byte that broke the rules: a byte that starts no character, or the
                         // lead of a character whose continuation bytes are wrong
  Utf8Place lastLead;    // where the latest character of several bytes started
  Utf8Place firstHigh;   // the first byte above 0x7F
};
// Takes the next piece of the bytes into the check.
void checkUtf8(Utf8Check* check, std::string_view bytes);
// True when every byte so far was valid UTF-8 and no character is left
// unfinished.
[[nodiscard]] bool utf8Complete(const Utf8Check& check);

// The byte order mark U+FEFF as UTF-8, which some editors put in front.
inline constexpr std::string_view Utf8ByteOrderMark = "\xEF\xBB\xBF";

// The character at *at, and *at moved behind it. A byte that starts no
// valid character (a stray continuation byte, an overlong form, a
// surrogate, a sequence cut short) is taken alone: false, with *at moved
// by one and *character that byte's value.
[[nodiscard]] bool decodeUtf8(std::string_view text, std::size_t* at, char32_t* character);
// Appends the character (at most U+10FFFF, no surrogate) as UTF-8.
void appendUtf8(std::string* text, char32_t character);

// The bytes of the character that starts at byte at (at < text.size()),
// as decodeUtf8 steps over it: one byte when none starts there.
std::string_view utf8CharacterAt(std::string_view text, std::size_t at);
// Characters of the text, counting as decodeUtf8 steps (an invalid byte is
// one).
std::size_t utf8Length(std::string_view text);
// The first n characters (the whole text when it has fewer).
std::string_view utf8FirstCharacters(std::string_view text, std::size_t n);
// Characters first..last (1-based, inclusive), fewer when the text is
// shorter; empty when it has fewer than first.
std::string_view utf8Characters(std::string_view text, std::size_t first, std::size_t last);
// The longest start of the text of at most maxBytes bytes that ends at a
// character's end.
std::string_view utf8FirstBytes(std::string_view text, std::size_t maxBytes);
// The text without a character cut short at its end (a line cut at its
// byte limit in the middle of one).
std::string_view withoutCutUtf8End(std::string_view text);

// The text as a terminal may show it: each control character (below 0x20,
// 0x7F) and each byte that starts no valid character as \xHH, each C1
// control and each invisible or direction-changing character (a byte order
// mark, U+2028, U+2029, the zero-width and bidirectional marks) as
// \u{HHHH}; every other character as it is. So a text from a file can
// neither move the cursor, set a title or clear the screen nor hide a
// character from the reader.
std::string visibleText(std::string_view text);
