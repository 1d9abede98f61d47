/*
 * Checks UTF-8 validation, decoding, encoding, cutting and the escaping of text for a terminal
 * against literal bytes. Most tests walk a table and name the current case with SCOPED_TRACE, so a
 * failed expectation tells which row it belongs to. The validation tests feed bytes to checkUtf8
 * through a Utf8Check that carries its state from one call to the next, so every run starts with a
 * fresh one. The verdict on a whole text is asked of utf8Complete after the last piece.
 */
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// RFC 3629's rules, at their edges: the shortest and longest of each
// length, overlong forms, surrogates, the end of Unicode, stray and
// missing continuation bytes.
struct ValidityCase {
  const char* name;
  // A std::string, so that a NUL can be part of the input; such a row must pass its length, as a
  // plain literal would end at the NUL.
  std::string bytes;
  bool valid;
};
// The invalid rows sit one step beyond a limit: E0 9F BF would decode to U+07FF, which fits in two
// bytes, and F4 90 80 80 to U+110000. Literals are split before a letter such as b or A because a
// \x escape takes in every hex digit that follows, so "\x80b" would not be two bytes.
const ValidityCase ValidityCases[] = {
    {"empty", "", true},
    {"ASCII, controls included", std::string("a\x01\x7F\r\n\0z", 7), true},
    {"two bytes, lowest U+0080", "\xC2\x80", true},
    {"Cyrillic Zhe U+0416", "\xD0\x96", true},
    {"three bytes, lowest U+0800", "\xE0\xA0\x80", true},
    {"last before the surrogates U+D7FF", "\xED\x9F\xBF", true},
    {"first behind them U+E000", "\xEE\x80\x80", true},
    {"euro sign U+20AC", "\xE2\x82\xAC", true},
    {"byte order mark U+FEFF", "\xEF\xBB\xBF", true},
    {"four bytes, lowest U+10000", "\xF0\x90\x80\x80", true},
    {"last character U+10FFFF", "\xF4\x8F\xBF\xBF", true},
    {"overlong NUL C0 80", "\xC0\x80", false},
    {"overlong C1 BF", "\xC1\xBF", false},
    {"overlong three bytes U+07FF", "\xE0\x9F\xBF", false},
    {"overlong four bytes U+FFFF", "\xF0\x8F\xBF\xBF", false},
    {"surrogate U+D800", "\xED\xA0\x80", false},
    {"surrogate U+DFFF", "\xED\xBF\xBF", false},
    {"beyond Unicode U+110000", "\xF4\x90\x80\x80", false},
    {"lead byte F5", "\xF5\x80\x80\x80", false},
    {"byte FF", "\xFF", false},
    {"stray continuation byte",
     "a\x80"
     "b",
     false},
    {"continuation missing inside",
     "\xD0"
     "A",
     false},
    {"cut short at the end", "ab\xE2\x82", false},
    {"CP437 box byte", "\xB3", false},
    {"CP866 letters", "\x8F\xE0\xA8\xA2\xA5\xE2", false},
};

TEST(Utf8Check, Rfc3629Validity) {
  for (const ValidityCase& c : ValidityCases) {
    SCOPED_TRACE(c.name);
    Utf8Check whole;
    checkUtf8(&whole, c.bytes);
    // The valid field alone would not do here: a text that ends inside a character, such as "ab"
    // E2 82, has no break yet and is still not complete.
    EXPECT_EQ(c.valid, utf8Complete(whole));
  }
}

// The bytes come in blocks; a character split between two blocks is the
// same character.
TEST(Utf8Check, PiecesGiveTheSameAnswerAsTheWhole) {
  for (const ValidityCase& c : ValidityCases) {
    // The cut runs from 0 up to and including the size, so either piece may be empty. The three
    // bytes of the euro sign give four runs, and cuts 1 and 2 fall inside the character.
    for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
      SCOPED_TRACE(testing::Message() << c.name << ", cut at " << cut);
      Utf8Check pieces;
      checkUtf8(&pieces, std::string_view(c.bytes).substr(0, cut));
      checkUtf8(&pieces, std::string_view(c.bytes).substr(cut));
      EXPECT_EQ(c.valid, utf8Complete(pieces));
    }
  }
}

TEST(Utf8Check, TellsWhetherAByteWasBeyondAscii) {
  Utf8Check ascii;
  checkUtf8(&ascii, "LOGFILE binkd.log\r\n");
  // CR and LF are below 0x80 as well, so line ends do not set the flag.
  EXPECT_FALSE(ascii.beyondAscii);
  Utf8Check cyrillic;
  checkUtf8(&cyrillic, "SYSOP \xD0\x96");
  EXPECT_TRUE(cyrillic.beyondAscii);
}

// Where the check saw the bytes stop being UTF-8: lines end at CR, LF or
// CR LF (the LF of a pair on no line of its own), columns count bytes from
// 1, line 0 is no place at all. The break of a character whose
// continuation is wrong is its lead; the same places whatever the pieces.
struct PlaceCase {
  const char* name;
  std::string bytes;
  // True once a character of two or more bytes was seen whole. A lead alone is not enough: "a" E2
  // " x" expects false although its lead is recorded.
  bool multiByte;
  Utf8Place firstBreak, lastLead, firstHigh;
};
const PlaceCase PlaceCases[] = {
    {"ASCII alone", "LOGFILE x\r\nSYSOP y\n", false, {}, {}, {}},
    {"a character on line 2", "ab\r\nc\xD0\x96", true, {}, {2, 2, 0xD0}, {2, 2, 0xD0}},
    {"CR LF, LF and CR each end one line", "x\r\ny\nz\rw\xD0\x96", true, {}, {4, 2, 0xD0}, {4, 2, 0xD0}},
    {"two CRs end two lines", "\r\r\xD0\x96", true, {}, {3, 1, 0xD0}, {3, 1, 0xD0}},
    {"columns count bytes", "\xD0\x96\xD0\x96\xFF", true, {1, 5, 0xFF}, {1, 3, 0xD0}, {1, 1, 0xD0}},
    {"a CP866 byte behind a UTF-8 character", "; \xD0\x96\n; \x8E\n", true, {2, 3, 0x8E}, {1, 3, 0xD0}, {1, 3, 0xD0}},
    {"a lead whose continuation is a blank", "a\xE2 x", false, {1, 2, 0xE2}, {1, 2, 0xE2}, {1, 2, 0xE2}},
    {"an overlong form breaks at its lead", "\n\xE0\x9F\xBF", false, {2, 1, 0xE0}, {2, 1, 0xE0}, {2, 1, 0xE0}},
    {"the first break stays the first", "\xFF\n\xFE", false, {1, 1, 0xFF}, {}, {1, 1, 0xFF}},
    {"a character cut short at the end is no break", "ab\xE2\x82", false, {}, {1, 3, 0xE2}, {1, 3, 0xE2}},
};

void expectPlace(const Utf8Place& expected, const Utf8Place& place, const char* which) {
  // Adds to the trace of the caller, so a failure names the case, the cut and which of the three
  // places differs.
  SCOPED_TRACE(which);
  EXPECT_EQ(expected.line, place.line);
  EXPECT_EQ(expected.column, place.column);
  EXPECT_EQ(expected.byte, place.byte);
}

TEST(Utf8Check, PlacesInAnyPieces) {
  for (const PlaceCase& c : PlaceCases) {
    // Some cuts fall between CR and LF: the second call must then still know that a CR came last,
    // or the LF would count as a further line.
    for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
      SCOPED_TRACE(testing::Message() << c.name << ", cut at " << cut);
      Utf8Check check;
      checkUtf8(&check, std::string_view(c.bytes).substr(0, cut));
      checkUtf8(&check, std::string_view(c.bytes).substr(cut));
      EXPECT_EQ(c.multiByte, check.multiByte);
      // A character left unfinished at the end keeps valid true; only a recorded break clears it.
      EXPECT_EQ(c.firstBreak.line == 0, check.valid);
      expectPlace(c.firstBreak, check.firstBreak, "first break");
      expectPlace(c.lastLead, check.lastLead, "last lead");
      expectPlace(c.firstHigh, check.firstHigh, "first high byte");
    }
  }
}

// What a terminal is given of a text: controls, C1 controls, invisible
// and direction-changing characters and bytes that start no character
// escaped; every other character, Cyrillic and emoji too, as it is.
TEST(VisibleText, EscapesWhatATerminalWouldObeyOrHide) {
  struct Case {
    const char* name;
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"empty", "", ""},
      {"ASCII", "LOGFILE binkd.log", "LOGFILE binkd.log"},
      {"ESC and a CSI", "\x1b[2J", "\\x1b[2J"},
      {"an OSC ended by BEL", "\x1b]0;pwned\x07", "\\x1b]0;pwned\\x07"},
      {"tab, CR, LF, DEL", "\t\r\n\x7F", "\\x09\\x0d\\x0a\\x7f"},
      {"NUL", std::string("a\0b", 3), "a\\x00b"},
      {"a blank and a tilde stay", " ~", " ~"},
      {"Cyrillic", "\xD0\x9F\xD1\x80\xD0\xB8", "\xD0\x9F\xD1\x80\xD0\xB8"},
      {"an emoji", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"C1 controls U+0080, U+0085, U+009F", "\xC2\x80\xC2\x85\xC2\x9F", "\\u{0080}\\u{0085}\\u{009f}"},
      {"no-break space U+00A0 stays", "\xC2\xA0", "\xC2\xA0"},
      {"soft hyphen U+00AD", "\xC2\xAD", "\\u{00ad}"},
      {"byte order mark U+FEFF", "x\xEF\xBB\xBFy", "x\\u{feff}y"},
      {"line and paragraph separators", "\xE2\x80\xA8\xE2\x80\xA9", "\\u{2028}\\u{2029}"},
      {"zero width space, right-to-left override", "\xE2\x80\x8B\xE2\x80\xAE", "\\u{200b}\\u{202e}"},
      {"word joiner U+2060, isolate end U+2069", "\xE2\x81\xA0\xE2\x81\xA9", "\\u{2060}\\u{2069}"},
      {"per mille U+2030 stays", "\xE2\x80\xB0", "\xE2\x80\xB0"},
      {"a CP866 byte", "\x8E", "\\x8e"},
      {"a lead cut short at the end", "a\xD0", "a\\xd0"},
      {"a lead with a wrong continuation",
       "\xD0"
       "A",
       "\\xd0A"},
      {"an overlong NUL", "\xC0\x80", "\\xc0\\x80"},
      {"a surrogate", "\xED\xA0\x80", "\\xed\\xa0\\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.shown, visibleText(c.text));
  }
}

TEST(Utf8Decode, CharactersAndBytesThatStartNone) {
  struct Case {
    const char* name;
    std::string bytes;
    bool valid;
    // For bytes that start no character this is the value of the first byte itself, and the length
    // is 1. A caller thus always moves on: C0 80 yields C0 first and leaves 80 for the next call.
    char32_t character;
    std::size_t length;
  };
  const Case cases[] = {
      {"ASCII", "A", true, U'A', 1},
      {"Zhe", "\xD0\x96", true, 0x0416, 2},
      {"box rule", "\xE2\x94\x82", true, 0x2502, 3},
      {"G clef", "\xF0\x9D\x84\x9E", true, 0x1D11E, 4},
      {"last character", "\xF4\x8F\xBF\xBF", true, 0x10FFFF, 4},
      {"overlong taken alone", "\xC0\x80", false, 0xC0, 1},
      {"surrogate taken alone", "\xED\xA0\x80", false, 0xED, 1},
      {"cut short taken alone", "\xE2\x94", false, 0xE2, 1},
      {"stray continuation", "\x80", false, 0x80, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Goes in as the offset to read from and comes back just behind what was taken.
    std::size_t at = 0;
    char32_t character = 0;
    EXPECT_EQ(c.valid, decodeUtf8(c.bytes, &at, &character));
    EXPECT_EQ(c.character, character);
    EXPECT_EQ(c.length, at);
  }
}

TEST(Utf8Encode, EachLengthAndBackAgain) {
  // The values lie on both sides of the points where the length grows: 7F and 80, 7FF and 800,
  // FFFD and 10000.
  for (const char32_t c :
       {char32_t{0x41}, char32_t{0x7F}, char32_t{0x80}, char32_t{0x416}, char32_t{0x7FF}, char32_t{0x800},
        char32_t{0x2502}, char32_t{0xFFFD}, char32_t{0x10000}, char32_t{0x10FFFF}}) {
    SCOPED_TRACE(static_cast<unsigned>(c));
    std::string bytes;
    appendUtf8(&bytes, c);
    Utf8Check check;
    checkUtf8(&check, bytes);
    EXPECT_TRUE(utf8Complete(check));
    std::size_t at = 0;
    char32_t back = 0;
    EXPECT_TRUE(decodeUtf8(bytes, &at, &back));
    EXPECT_EQ(c, back);
    EXPECT_EQ(bytes.size(), at);
  }
  // Compares with fixed bytes, which the round trip above does not do: 0x416 splits into 10000 and
  // 010110, giving D0 and 96.
  std::string zhe;
  appendUtf8(&zhe, 0x0416);
  EXPECT_EQ("\xD0\x96", zhe);
}

// Cuts count characters and never split one; a byte cut stops at the
// last character that fits whole.
TEST(Utf8Cut, CharactersAndBytes) {
  const std::string zhe3 = "\xD0\x96\xD0\x96\xD0\x96";  // ЖЖЖ
  EXPECT_EQ(3u, utf8Length(zhe3));
  EXPECT_EQ(4u, utf8Length("a\xE2\x82\xAC"
                           "b\xF0\x9D\x84\x9E"));
  EXPECT_EQ(2u, utf8Length("\xC0\x80"));  // two bytes that start nothing: two
  // The position is a byte offset, not a character number: offset 2 is the lead of the second
  // character.
  EXPECT_EQ("\xD0\x96", utf8CharacterAt(zhe3, 2));
  EXPECT_EQ("\x96", utf8CharacterAt(zhe3, 1));  // starts no character: one byte
  EXPECT_EQ("\xF0\x9D\x84\x9E", utf8CharacterAt("a\xF0\x9D\x84\x9E", 1));
  EXPECT_EQ("\xF0", utf8CharacterAt("a\xF0\x9D\x84", 1));  // cut short: one byte
  EXPECT_EQ("\xD0\x96\xD0\x96", utf8FirstCharacters(zhe3, 2));
  // Asking for more characters than there are gives the whole text.
  EXPECT_EQ(zhe3, utf8FirstCharacters(zhe3, 9));
  EXPECT_EQ("", utf8FirstCharacters(zhe3, 0));
  // Two characters take four bytes; the fifth would only hold a lead and is left out.
  EXPECT_EQ("\xD0\x96\xD0\x96", utf8FirstBytes(zhe3, 5));
  EXPECT_EQ("\xD0\x96\xD0\x96", utf8FirstBytes(zhe3, 4));
  EXPECT_EQ("", utf8FirstBytes(zhe3, 1));
  EXPECT_EQ("a", utf8FirstBytes("a\xF0\x9D\x84\x9E", 4));
  EXPECT_EQ("a\xF0\x9D\x84\x9E", utf8FirstBytes("a\xF0\x9D\x84\x9E", 5));
  // Positions count characters from 1 and both ends are included: a is 1, Zhe 2, b 3 and c 4, so 2
  // to 3 gives Zhe and b. An end beyond the text is cut back to it.
  EXPECT_EQ(
      "\xD0\x96"
      "b",
      utf8Characters("a\xD0\x96"
                     "bc",
                     2, 3));
  EXPECT_EQ("c", utf8Characters("a\xD0\x96"
                                "bc",
                                4, 9));
  EXPECT_EQ("", utf8Characters("a\xD0\x96"
                               "bc",
                               5, 9));
  // There is no position 0, and a range starting there gives nothing rather than "ab".
  EXPECT_EQ("", utf8Characters("abc", 0, 2));
}

TEST(Utf8Cut, CharacterCutShortAtTheEndIsDropped) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string kept;
  };
  // The whole unfinished character goes, not just its last byte: E2 announces three bytes, so with
  // E2 82 both are dropped. A finished character at the end stays.
  const Case cases[] = {
      {"whole text", "a\xD0\x96", "a\xD0\x96"},
      {"two-byte lead alone", "a\xD0", "a"},
      {"three bytes, one missing", "a\xE2\x82", "a"},
      {"three bytes, two missing", "a\xE2", "a"},
      {"four bytes, one missing", "a\xF0\x9D\x84", "a"},
      {"whole four bytes", "a\xF0\x9D\x84\x9E", "a\xF0\x9D\x84\x9E"},
      {"ASCII", "abc", "abc"},
      {"empty", "", ""},
      {"lead alone, nothing before", "\xD0", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.kept, withoutCutUtf8End(c.bytes));
  }
}

}  // namespace
