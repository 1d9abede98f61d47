#include "text/code_page.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <string>

namespace {

// Points every reader of these code pages knows: the table rules and
// blocks of the report, the first letters of the Cyrillic rows, the ends
// of the tables.
TEST(CodePage, KnownPoints) {
  struct Case {
    CharacterSet page;
    unsigned char byte;
    char32_t character;
  };
  const Case cases[] = {
      {CharacterSet::Cp437, 0x41, U'A'},   {CharacterSet::Cp437, 0x00, 0x0000},
      {CharacterSet::Cp437, 0x7F, 0x007F}, {CharacterSet::Cp437, 0x80, 0x00C7},  // Ç
      {CharacterSet::Cp437, 0x9E, 0x20A7}, {CharacterSet::Cp437, 0xB3, 0x2502},  // ₧ │
      {CharacterSet::Cp437, 0xC4, 0x2500}, {CharacterSet::Cp437, 0xDA, 0x250C},  // ─ ┌
      {CharacterSet::Cp437, 0xDB, 0x2588}, {CharacterSet::Cp437, 0xDD, 0x258C},  // █ ▌
      {CharacterSet::Cp437, 0xE1, 0x00DF}, {CharacterSet::Cp437, 0xFF, 0x00A0},  // ß, no-break space
      {CharacterSet::Cp866, 0x80, 0x0410}, {CharacterSet::Cp866, 0x9F, 0x042F},  // А Я
      {CharacterSet::Cp866, 0xA0, 0x0430}, {CharacterSet::Cp866, 0xAF, 0x043F},  // а п
      {CharacterSet::Cp866, 0xB3, 0x2502}, {CharacterSet::Cp866, 0xDB, 0x2588},  // │ █
      {CharacterSet::Cp866, 0xDD, 0x258C}, {CharacterSet::Cp866, 0xE0, 0x0440},  // ▌ р
      {CharacterSet::Cp866, 0xEF, 0x044F}, {CharacterSet::Cp866, 0xF0, 0x0401},  // я Ё
      {CharacterSet::Cp866, 0xF1, 0x0451}, {CharacterSet::Cp866, 0xFC, 0x2116},  // ё №
      {CharacterSet::Utf8, 0xB3, 0x2502},                                        // Utf8 reads bytes as CP437
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "page " << static_cast<int>(c.page) << " byte " << int{c.byte});
    EXPECT_EQ(c.character, codePageCharacter(c.page, c.byte));
    unsigned char byte = 0;
    ASSERT_TRUE(codePageByte(c.page, c.character, &byte));
    EXPECT_EQ(c.byte, byte);
  }
}

// The report's rules and blocks are one byte in both pages: a CP866 reader
// sees the same tables.
TEST(CodePage, BoxDrawingAndBlocksAreTheSameInBothPages) {
  for (unsigned byte = 0xB0; byte <= 0xDF; ++byte) {
    SCOPED_TRACE(byte);
    EXPECT_EQ(codePageCharacter(CharacterSet::Cp437, static_cast<unsigned char>(byte)),
              codePageCharacter(CharacterSet::Cp866, static_cast<unsigned char>(byte)));
  }
}

// Each byte is its own character: encoding a page's character gives the
// byte back, and a character of neither page has no byte.
TEST(CodePage, EveryByteRoundTripsAndForeignCharactersHaveNone) {
  for (const CharacterSet page : {CharacterSet::Cp437, CharacterSet::Cp866}) {
    for (unsigned value = 0; value < 256; ++value) {
      SCOPED_TRACE(value);
      const auto byte = static_cast<unsigned char>(value);
      unsigned char back = 0;
      ASSERT_TRUE(codePageByte(page, codePageCharacter(page, byte), &back));
      EXPECT_EQ(byte, back);
    }
    unsigned char unchanged = 0x55;
    for (const char32_t foreign : {char32_t{0x20AC}, char32_t{0x2713}, char32_t{0x1D11E}, char32_t{0x0100}}) {
      EXPECT_FALSE(codePageByte(page, foreign, &unchanged));
      EXPECT_EQ(0x55, unchanged);
    }
  }
  unsigned char byte = 0;
  EXPECT_FALSE(codePageByte(CharacterSet::Cp437, 0x0416, &byte));  // Ж: CP866 only
  EXPECT_FALSE(codePageByte(CharacterSet::Cp866, 0x00FC, &byte));  // ü: CP437 only
}

// The whole high half against the C library's own tables (iconv, written
// apart from ours): a typo in one of 256 entries shows here.
TEST(CodePage, HighHalfAgreesWithTheSystemConverter) {
  for (const auto& [page, name] : {std::pair{CharacterSet::Cp437, "CP437"}, std::pair{CharacterSet::Cp866, "CP866"}}) {
    SCOPED_TRACE(name);
    const iconv_t converter = iconv_open("UTF-32LE", name);
    if (converter == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "the system converter lacks " << name;
    for (unsigned value = 0x80; value < 0x100; ++value) {
      char in = static_cast<char>(value);
      unsigned char out[4] = {};
      char* inPointer = &in;
      char* outPointer = reinterpret_cast<char*>(out);
      std::size_t inLeft = 1;
      std::size_t outLeft = sizeof out;
      ASSERT_NE(static_cast<std::size_t>(-1), iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft));
      const char32_t expected = out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<char32_t>(out[3]) << 24);
      EXPECT_EQ(expected, codePageCharacter(page, static_cast<unsigned char>(value))) << "byte " << value;
    }
    iconv_close(converter);
  }
}

}  // namespace
