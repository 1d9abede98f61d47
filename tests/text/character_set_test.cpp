/*
 * Checks conversion between UTF-8 and the code pages CP437 and CP866, the listing of characters
 * the target cannot show, the names of the sets, and the counting and cutting of text by
 * characters. The same bytes give different results by the set they are read in: a code page takes
 * each byte as one character, UTF-8 takes a whole sequence as one.
 */
#include "text/character_set.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Bytes derived from the code pages' tables: П р и в е т are U+041F
// U+0440 U+0438 U+0432 U+0435 U+0442, in CP866 8F E0 A8 A2 A5 E2; ü and ß
// are CP437 81 and E1; ✓ (U+2713) and the G clef (U+1D11E) are in
// neither page.
TEST(TextInCharacterSet, EachCharacterOrOneQuestionMark) {
  struct Case {
    const char* name;
    std::string text;
    CharacterSet from;
    CharacterSet to;
    std::string written;
  };
  // Literals are split where a letter behind an escape is a hex digit, as e behind \x9F, or it
  // would join the escape. A valid character the target lacks gives one mark whatever its length,
  // but C0 80 is not valid UTF-8 and gives a mark for each byte, even from UTF-8 to UTF-8. Strings
  // with a NUL are given a length, or they would end at it.
  const Case cases[] = {
      {"Cyrillic UTF-8 to CP866", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", CharacterSet::Utf8,
       CharacterSet::Cp866, "\x8F\xE0\xA8\xA2\xA5\xE2"},
      {"Cyrillic UTF-8 to CP437", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", CharacterSet::Utf8,
       CharacterSet::Cp437, "??????"},
      {"German UTF-8 to CP437",
       "Gr\xC3\xBC\xC3\x9F"
       "e \xE2\x9C\x93",
       CharacterSet::Utf8, CharacterSet::Cp437,
       "Gr\x81\xE1"
       "e ?"},
      {"German UTF-8 to CP866",
       "Gr\xC3\xBC\xC3\x9F"
       "e",
       CharacterSet::Utf8, CharacterSet::Cp866, "Gr??e"},
      {"four-byte character, one mark",
       "a\xF0\x9D\x84\x9E"
       "b",
       CharacterSet::Utf8, CharacterSet::Cp437, "a?b"},
      {"UTF-8 stays UTF-8", "\xD0\x96 \xE2\x9C\x93", CharacterSet::Utf8, CharacterSet::Utf8, "\xD0\x96 \xE2\x9C\x93"},
      {"a byte that starts no character",
       "a\xC0\x80"
       "b",
       CharacterSet::Utf8, CharacterSet::Utf8, "a??b"},
      {"CP866 to UTF-8", "\x8F\xE0 \xF0", CharacterSet::Cp866, CharacterSet::Utf8, "\xD0\x9F\xD1\x80 \xD0\x81"},
      {"CP437 rules and blocks to UTF-8", "\xB3\xC4\xDB\xDD", CharacterSet::Cp437, CharacterSet::Utf8,
       "\xE2\x94\x82\xE2\x94\x80\xE2\x96\x88\xE2\x96\x8C"},
      {"CP437 controls stay", std::string("\x01\0\r", 3), CharacterSet::Cp437, CharacterSet::Utf8,
       std::string("\x01\0\r", 3)},
      {"CP437 stays CP437, every byte", std::string("\0\x7F\x80\xFF", 4), CharacterSet::Cp437, CharacterSet::Cp437,
       std::string("\0\x7F\x80\xFF", 4)},
      {"CP437 accented letters to CP866", "\x81\xB3", CharacterSet::Cp437, CharacterSet::Cp866, "?\xB3"},
      {"empty", "", CharacterSet::Utf8, CharacterSet::Cp437, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.written, textInCharacterSet(c.text, c.from, c.to));
  }
}

TEST(UnshownCharacters, EachOnceInOrder) {
  // П п ✓ П ü: CP437 shows ü only; CP866 the Cyrillic letters only.
  const std::string text = "\xD0\x9F\xD0\xBF \xE2\x9C\x93\xD0\x9F\xC3\xBC";
  // The second П is not listed again, and the space is in both pages. The list itself is UTF-8.
  EXPECT_EQ("\xD0\x9F\xD0\xBF\xE2\x9C\x93", unshownCharacters(text, CharacterSet::Utf8, CharacterSet::Cp437));
  EXPECT_EQ("\xE2\x9C\x93\xC3\xBC", unshownCharacters(text, CharacterSet::Utf8, CharacterSet::Cp866));
  EXPECT_EQ("", unshownCharacters(text, CharacterSet::Utf8, CharacterSet::Utf8));
  EXPECT_EQ("", unshownCharacters("\x8F\xB3", CharacterSet::Cp866, CharacterSet::Utf8));
  // FF starts no UTF-8 character, so it is listed as U+FFFD, bytes EF BF BD, even when the target
  // is UTF-8.
  EXPECT_EQ("\xEF\xBF\xBD", unshownCharacters("a\xFF", CharacterSet::Utf8, CharacterSet::Utf8));
}

TEST(CharacterSetName, NamesAndBack) {
  for (const CharacterSet set : {CharacterSet::Cp437, CharacterSet::Cp866, CharacterSet::Utf8}) {
    CharacterSet named = CharacterSet::Cp437;
    ASSERT_TRUE(characterSetNamed(characterSetName(set), &named));
    EXPECT_EQ(set, named);
  }
  EXPECT_EQ("UTF-8", characterSetName(CharacterSet::Utf8));
  CharacterSet unchanged = CharacterSet::Cp866;
  // A name must match in full, by case and hyphen, and a failed lookup leaves the output as it
  // was.
  for (const char* other : {"UTF8", "cp437", "KOI8-R", "", "CP4370"}) {
    EXPECT_FALSE(characterSetNamed(other, &unchanged)) << other;
    EXPECT_EQ(CharacterSet::Cp866, unchanged);
  }
}

// A code page counts bytes, UTF-8 code points.
TEST(CharacterCount, BytesOrCodePoints) {
  const std::string zhe = "\xD0\x96\xD0\x96z";  // ЖЖz
  EXPECT_EQ(5u, characterCount(zhe, CharacterSet::Cp437));
  EXPECT_EQ(3u, characterCount(zhe, CharacterSet::Utf8));
  EXPECT_EQ("\xD0\x96", firstCharacters(zhe, 2, CharacterSet::Cp866));
  EXPECT_EQ("\xD0\x96\xD0\x96", firstCharacters(zhe, 2, CharacterSet::Utf8));
  // Positions count from 1 and both ends are included: 2 to 3 are the bytes 96 D0 in a code page,
  // but Ж and z in UTF-8.
  EXPECT_EQ("\x96\xD0", characterPiece(zhe, 2, 3, CharacterSet::Cp437));
  EXPECT_EQ("\xD0\x96z", characterPiece(zhe, 2, 3, CharacterSet::Utf8));
  // A start past the last character, 6 of 5 bytes or 4 of 3 code points, gives an empty text.
  EXPECT_EQ("", characterPiece(zhe, 6, 9, CharacterSet::Cp437));
  EXPECT_EQ("", characterPiece(zhe, 4, 9, CharacterSet::Utf8));
}

}  // namespace
