// The character sets a report can be written in, and the two DOS code
// pages among them as tables of Unicode characters. Pure, no state.
#pragma once
#include <cstdint>

// CP437 is the tables' own code page (the default); CP866 has the same box
// drawing and blocks at the same bytes, with Cyrillic letters where CP437
// has its accented letters and Greek; UTF-8 writes every character as its
// Unicode character.
enum class CharacterSet : std::uint8_t { Cp437, Cp866, Utf8 };

// The Unicode character of a byte of the code page (Cp437 or Cp866; Utf8
// reads as Cp437 here): bytes 0x00 to 0x7F are ASCII, 0x80 to 0xFF follow
// the code page's published table.
char32_t codePageCharacter(CharacterSet page, unsigned char byte);

// The byte of the code page (Cp437 or Cp866; Utf8 as Cp437) that shows the
// character: false, with *byte unchanged, when the page has none.
[[nodiscard]] bool codePageByte(CharacterSet page, char32_t character, unsigned char* byte);
