/*
 * Converts text by two routes: textInCharacterSet turns a code page into UTF-8 through ready-made
 * tables, and takes other conversions through eachCharacter, which decodes one character at a time
 * and tells its callback whether the target can show it. unshownCharacters runs the same loop, so
 * both judge an unshown character alike. Counting and cutting go by bytes in a code page and are
 * left to the UTF-8 helpers otherwise.
 */
#include "text/character_set.h"

#include <array>

#include "text/utf8.h"

namespace {

constexpr char32_t ReplacementCharacter = 0xFFFD;

// A code page's high half as UTF-8, made once: a report's tables are
// mostly box drawing, turned into UTF-8 byte by byte.
struct Utf8OfByte {
  // UTF-8 needs at most three bytes up to U+FFFF, and both pages stay below that. utf8HighHalf
  // copies with no bound of its own, so a page with higher characters would need a larger array.
  std::array<char, 3> bytes{};
  unsigned char size = 0;
};
std::array<Utf8OfByte, 128> utf8HighHalf(CharacterSet page) {
  std::array<Utf8OfByte, 128> table{};
  for (unsigned i = 0; i < 128; ++i) {
    std::string bytes;
    appendUtf8(&bytes, codePageCharacter(page, static_cast<unsigned char>(0x80 + i)));
    for (std::size_t k = 0; k < bytes.size(); ++k) table[i].bytes[k] = bytes[k];
    table[i].size = static_cast<unsigned char>(bytes.size());
  }
  return table;
}

std::string codePageToUtf8(std::string_view text, CharacterSet page) {
  // Both tables are filled on the first call, whichever page it asks for; the language makes this
  // happen once even when several threads arrive together.
  static const std::array<Utf8OfByte, 128> Cp437Table = utf8HighHalf(CharacterSet::Cp437);
  static const std::array<Utf8OfByte, 128> Cp866Table = utf8HighHalf(CharacterSet::Cp866);
  const std::array<Utf8OfByte, 128>& table = page == CharacterSet::Cp866 ? Cp866Table : Cp437Table;
  std::string result;
  // Only a starting size: box drawing takes three bytes a character, so a text full of it makes
  // the string grow further.
  result.reserve(text.size() + text.size() / 2);
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      result.push_back(c);
    } else {
      const Utf8OfByte& utf8 = table[byte - 0x80];
      result.append(utf8.bytes.data(), utf8.size);
    }
  }
  return result;
}

// Calls each(character, shown, byte) for each character of the text in
// from: shown tells whether to can show it, byte is its byte when to is a
// code page. A byte of UTF-8 text that starts no valid character comes as
// U+FFFD, never shown.
template <typename Each>
void eachCharacter(std::string_view text, CharacterSet from, CharacterSet to, Each each) {
  std::size_t at = 0;
  while (at < text.size()) {
    char32_t character = 0;
    bool known = true;
    if (from == CharacterSet::Utf8) {
      // The loop relies on at moving forward here even when decoding fails; otherwise a bad byte
      // would be read forever.
      known = decodeUtf8(text, &at, &character);
      if (!known) character = ReplacementCharacter;
    } else {
      character = codePageCharacter(from, static_cast<unsigned char>(text[at++]));
    }
    unsigned char byte = 0;
    // known is tested first, so the U+FFFD put in for a bad byte is unshown even in UTF-8, while
    // one really written in the text can be shown. With UTF-8 as the target codePageByte is not
    // called and byte stays 0.
    const bool shown = known && (to == CharacterSet::Utf8 || codePageByte(to, character, &byte));
    each(character, shown, byte);
  }
}

}  // namespace

std::string_view characterSetName(CharacterSet set) {
  switch (set) {
    case CharacterSet::Cp866:
      return "CP866";
    case CharacterSet::Utf8:
      return "UTF-8";
    case CharacterSet::Cp437:
      break;
  }
  // Reached for Cp437 and for a value outside the enumeration, so a name is returned in either
  // case.
  return "CP437";
}

bool characterSetNamed(std::string_view name, CharacterSet* set) {
  for (const CharacterSet candidate : AllCharacterSets) {
    if (name == characterSetName(candidate)) {
      *set = candidate;
      return true;
    }
  }
  return false;
}

std::string textInCharacterSet(std::string_view text, CharacterSet from, CharacterSet to) {
  // UTF-8 to UTF-8 is not copied here but goes through the loop below, which replaces bad bytes:
  // "a" and a stray 0xFF become "a?".
  if (from == to && from != CharacterSet::Utf8) return std::string(text);
  if (to == CharacterSet::Utf8 && from != CharacterSet::Utf8) return codePageToUtf8(text, from);
  std::string result;
  result.reserve(text.size());
  eachCharacter(text, from, to, [&](char32_t character, bool shown, unsigned char byte) {
    if (!shown) {
      result.push_back(UnshownCharacter);
    } else if (to == CharacterSet::Utf8) {
      appendUtf8(&result, character);
    } else {
      result.push_back(static_cast<char>(byte));
    }
  });
  return result;
}

std::string unshownCharacters(std::string_view text, CharacterSet from, CharacterSet to) {
  std::u32string seen;
  std::string result;
  eachCharacter(text, from, to, [&](char32_t character, bool shown, unsigned char) {
    // Compares whole code points. Bad bytes all arrive as U+FFFD, so however many there are they
    // add one entry.
    if (shown || seen.find(character) != std::u32string::npos) return;
    seen.push_back(character);
    appendUtf8(&result, character);
  });
  return result;
}

std::size_t characterCount(std::string_view text, CharacterSet set) {
  return set == CharacterSet::Utf8 ? utf8Length(text) : text.size();
}

std::string_view firstCharacters(std::string_view text, std::size_t n, CharacterSet set) {
  if (set == CharacterSet::Utf8) return utf8FirstCharacters(text, n);
  return text.substr(0, n < text.size() ? n : text.size());
}

std::string_view characterPiece(std::string_view text, std::size_t first, std::size_t last, CharacterSet set) {
  if (set == CharacterSet::Utf8) return utf8Characters(text, first, last);
  // Keeps substr from throwing on a start beyond the text, and first - 1 from wrapping at 0. For
  // "abcdef", 3 to 4 gives substr(2, 2), "cd"; a last beyond the end is cut by substr.
  if (first == 0 || last < first || text.size() < first) return {};
  return text.substr(first - 1, last - first + 1);
}
