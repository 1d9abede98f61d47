// Text moved between the report's character sets: a code page's bytes to
// UTF-8 and back, one '?' for each character the set cannot show; and
// counting, cutting and naming in a set's own characters. Pure.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "text/code_page.h"

// The one character written for each that a set cannot show.
inline constexpr char UnshownCharacter = '?';

// Every set a report can be written in, the default first.
inline constexpr CharacterSet AllCharacterSets[] = {CharacterSet::Cp437, CharacterSet::Cp866, CharacterSet::Utf8};

// "CP437", "CP866" or "UTF-8": the CHARSET value and the name in the CHRS
// kludge.
std::string_view characterSetName(CharacterSet set);
// The set of that name (upper-case, as above); false for any other name.
[[nodiscard]] bool characterSetNamed(std::string_view name, CharacterSet* set);

// The text, written in from (a code page's bytes, or UTF-8), written in to:
// each character as the same character, or as one UnshownCharacter when to
// cannot show it. A byte of UTF-8 text that starts no valid character is a
// character no set shows. Between equal sets the bytes stay as they are.
std::string textInCharacterSet(std::string_view text, CharacterSet from, CharacterSet to);
// The characters of the text (in from) that to cannot show, each once, in
// the order they first appear, as UTF-8; empty when to shows them all.
std::string unshownCharacters(std::string_view text, CharacterSet from, CharacterSet to);

// Counting and cutting in the set's characters: bytes in a code page,
// code points in UTF-8 (a cut never splits one).
std::size_t characterCount(std::string_view text, CharacterSet set);
std::string_view firstCharacters(std::string_view text, std::size_t n, CharacterSet set);
// Characters first..last (1-based, inclusive), fewer when the text is
// shorter.
std::string_view characterPiece(std::string_view text, std::size_t first, std::size_t last, CharacterSet set);
