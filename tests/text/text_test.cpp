/*
 * Pins the text helpers with tables of inputs and exact results: picking words by delimiter set,
 * case, trimming, padding, number conversion both ways and path parts. The integer parsers return
 * a flag and write either the number or the failing position to the same output, so one table
 * column carries both meanings. Positions count from 1, and text results are held to 255
 * characters. One test branches on the platform label, since a leading plus is read in just one of
 * the two builds.
 */
#include "text/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace {

using namespace std::string_literals;

// Table rows below keep pointers to these sets, so they must outlive the tables.
const CharSet Comma = makeCharSet(",");
const CharSet CommaBlank = makeCharSet(", ");

TEST(CharSet, MembershipByBit) {
  // The length is given because the literal starts with a NUL, which would otherwise end the text
  // at once. '\xFF' is negative where char is signed; finding it in bit 7 of byte 31 (255 = 8 * 31
  // + 7) shows that the unsigned code is used.
  const CharSet set = makeCharSet(std::string_view("\0:\xFF", 3));
  EXPECT_TRUE(inSet(set, '\0'));
  EXPECT_TRUE(inSet(set, ':'));
  EXPECT_TRUE(inSet(set, '\xFF'));
  EXPECT_FALSE(inSet(set, ';'));
  EXPECT_FALSE(inSet(set, '\xFE'));
  EXPECT_EQ(0x04, set.bits[7]);  // ':' is code 58 = 8 * 7 + 2
  EXPECT_EQ(0x80, set.bits[31]);
}

TEST(NthWord, WordsBetweenDelimiterRuns) {
  struct Case {
    std::uint8_t n;
    std::string text;
    const CharSet* delimiters;
    std::string word;
  };
  // A run of delimiters separates like a single one and leading ones are skipped, so "alpha" is
  // word 1 of ",,alpha,,beta,gamma". Word 0 and numbers past the last word give an empty result
  // rather than an error.
  const Case cases[] = {
      {.n = 2, .text = ",,alpha,,beta,gamma", .delimiters = &Comma, .word = "beta"},
      {.n = 1, .text = ",,alpha,,beta,gamma", .delimiters = &Comma, .word = "alpha"},
      {.n = 3, .text = ",,alpha,,beta,gamma", .delimiters = &Comma, .word = "gamma"},
      {.n = 4, .text = ",,alpha,,beta,gamma", .delimiters = &Comma, .word = ""},
      {.n = 0, .text = ",,alpha,,beta,gamma", .delimiters = &Comma, .word = ""},
      {.n = 255, .text = ",,alpha,,beta,gamma", .delimiters = &Comma, .word = ""},
      {.n = 1, .text = "", .delimiters = &Comma, .word = ""},
      {.n = 0, .text = "", .delimiters = &Comma, .word = ""},
      {.n = 1, .text = ",,,", .delimiters = &Comma, .word = ""},
      {.n = 1, .text = "whole text", .delimiters = &Comma, .word = "whole text"},
      {.n = 2, .text = "a, ,b ,,c", .delimiters = &CommaBlank, .word = "b"},
      {.n = 3, .text = "a, ,b ,,c,", .delimiters = &CommaBlank, .word = "c"},
      // A NUL byte is an ordinary character unless it is in the set.
      {.n = 2, .text = "x,\0y"s, .delimiters = &Comma, .word = "\0y"s},
      {.n = 2, .text = "x\0y"s, .delimiters = &PathDelimiters, .word = "y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "n=" << int{c.n} << " text=" << c.text);
    EXPECT_EQ(c.word, nthWord(c.n, c.text, *c.delimiters));
    EXPECT_EQ(c.word, nthWordView(c.n, c.text, *c.delimiters));
  }
}

TEST(NthWord, ViewPointsIntoTheText) {
  const std::string line = "12 Jan 10:00:00 [123] rcvd: 0000abcd.pkt";
  const std::string_view word = nthWordView(5, line, makeCharSet(" "));
  EXPECT_EQ("rcvd:", word);
  // The four words before this one take 3 + 4 + 9 + 6 = 22 characters with their blanks. Equal
  // addresses show that the view refers to line itself, so it is valid only while line lives
  // unchanged; the delimiter set may be a temporary.
  EXPECT_EQ(line.data() + 22, word.data());
}

TEST(NthWord, ManyWordsCountPastAnyLimit) {
  // 128 one-letter words in 255 bytes: the counter reaches the last one.
  std::string text;
  for (int i = 0; i < 128; ++i) {
    if (i > 0) text += ',';
    text += static_cast<char>('a' + i % 26);
  }
  // 128 letters and 127 commas. Word 128 lies past the 127 of a signed byte, so a counter of that
  // type would fail here.
  ASSERT_EQ(255u, text.size());
  EXPECT_EQ("x", nthWord(128, text, Comma));  // (127 % 26) = 23 -> 'x'
  EXPECT_EQ("", nthWord(129, text, Comma));
}

// '@', '[', '`' and '{' are the direct neighbours of the letter ranges and catch a bound that is
// off by one. Codes from 128 up pass unchanged, so national letters are not converted.
TEST(UpperCase, OnlyAsciiLetters) {
  EXPECT_EQ("ABC XYZ 09 ,.@[`{ ~", upperCase("abc xyz 09 ,.@[`{ ~"));
  EXPECT_EQ("\x80\x84\xE1\xFF"s, upperCase("\x80\x84\xE1\xFF"s));
  EXPECT_EQ("MIXED", upperCase("MiXeD"));
  EXPECT_EQ("", upperCase(""));
}

// Codes 0 to 32 go from both ends, while inner blanks stay. The high bytes catch a signed
// comparison, in which 0xFF would be -1 and count as a blank.
TEST(TrimBlanks, ControlCharactersCountAsBlanks) {
  struct Case {
    std::string text;
    std::string trimmed;
  };
  const Case cases[] = {
      {.text = "\t  x\r", .trimmed = "x"},
      {.text = "  a b  ", .trimmed = "a b"},
      {.text = "\0 \x1F\x20"s, .trimmed = ""},
      {.text = "", .trimmed = ""},
      {.text = "\x21", .trimmed = "\x21"},
      // Bytes from 128 up are characters, not blanks.
      {.text = "\xFF x \xA0", .trimmed = "\xFF x \xA0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.trimmed, trimBlanks(c.text));
  }
}

TEST(Pad, FillUpToWidthNeverCut) {
  EXPECT_EQ("07", padLeft("7", '0', 2));
  EXPECT_EQ("123", padLeft("123", '0', 2));
  EXPECT_EQ("xxx", padLeft("", 'x', 3));
  EXPECT_EQ("abc", padLeft("abc", '0', 0));
  EXPECT_EQ("AB   ", padRight("AB", ' ', 5));
  EXPECT_EQ("ABCDEF", padRight("ABCDEF", ' ', 5));
  EXPECT_EQ("", padRight("", ' ', 0));
  EXPECT_EQ("   42", padLeftBlanks("42", 5));
  EXPECT_EQ("42   ", padRightBlanks("42", 5));
  EXPECT_EQ(255u, padLeftBlanks("", 255).size());
}

TEST(RepeatChar, Copies) {
  EXPECT_EQ("", repeatChar('-', 0));
  EXPECT_EQ("---", repeatChar('-', 3));
  EXPECT_EQ(std::string(255, '\xC4'), repeatChar('\xC4', 255));
}

// The lowest value of either width has no positive counterpart, so negating it before taking its
// digits would overflow.
TEST(LongToText, WholeSignedRange) {
  struct Case {
    std::int64_t value;
    const char* text;
  };
  const Case cases[] = {
      {.value = 0, .text = "0"},
      {.value = -5, .text = "-5"},
      {.value = 10, .text = "10"},
      {.value = 2147483647, .text = "2147483647"},
      {.value = -2147483648LL, .text = "-2147483648"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The table stays within 32 bits, so this cast loses nothing and both functions must give the
    // same text.
    EXPECT_EQ(c.text, longToText(static_cast<std::int32_t>(c.value)));
    EXPECT_EQ(c.text, longLongToText(c.value));
  }
  EXPECT_EQ("9223372036854775807", longLongToText(INT64_MAX));
  EXPECT_EQ("-9223372036854775808", longLongToText(INT64_MIN));
  EXPECT_EQ("10000000000000", longLongToText(10000000000000));
}

// Conversions that give the same answer in both builds.
TEST(TextToLong, ValueOrFailingPosition) {
  struct Case {
    const char* text;
    bool ok;
    // The number when ok, otherwise the position of the character that stopped the reading. When
    // the text ends too early, that is one past its end: "-" gives 2.
    std::int32_t value;
  };
  // Trailing blanks do not count as text, so five blanks fail at 1 like an empty text. 268435456
  // is 2^28: one more hexadecimal digit would multiply it by 16 and leave 32 bits. From 268435455
  // a further decimal digit gives at most 2684354559, which still fits unsigned, so the signed
  // range can be checked at the end. A minus negates the finished bit pattern, which makes
  // "-$FFFFFFFF" 1.
  const Case cases[] = {
      {.text = "1234  ", .ok = true, .value = 1234},
      {.text = "  -17", .ok = true, .value = -17},
      {.text = "0", .ok = true, .value = 0},
      {.text = "-0", .ok = true, .value = 0},
      {.text = "000000000000000000042", .ok = true, .value = 42},
      {.text = "12x", .ok = false, .value = 3},
      {.text = "", .ok = false, .value = 1},
      {.text = "     ", .ok = false, .value = 1},
      {.text = "-", .ok = false, .value = 2},
      {.text = "  -  ", .ok = false, .value = 4},
      {.text = "$", .ok = false, .value = 2},
      {.text = "-$", .ok = false, .value = 3},
      {.text = "- 5", .ok = false, .value = 2},
      {.text = "5 5", .ok = false, .value = 2},
      {.text = "x", .ok = false, .value = 1},
      {.text = "--5", .ok = false, .value = 2},
      {.text = "1.5", .ok = false, .value = 2},
      // Only the blank is skipped: other control characters are rejected.
      {.text = "\t5", .ok = false, .value = 1},
      {.text = "5\r", .ok = false, .value = 2},
      {.text = "12  x  ", .ok = false, .value = 3},
      // The signed 32-bit range, read to the end and checked after.
      {.text = "2147483647", .ok = true, .value = 2147483647},
      {.text = "2147483648", .ok = false, .value = 11},
      {.text = "-2147483648", .ok = true, .value = INT32_MIN},
      {.text = "-2147483649", .ok = false, .value = 12},
      {.text = "2684354559", .ok = false, .value = 11},
      {.text = "2147483648x", .ok = false, .value = 11},
      // Reading stops at a digit reached with 268435456 or more taken.
      {.text = "26843545", .ok = true, .value = 26843545},
      {.text = "268435456", .ok = true, .value = 268435456},
      {.text = "2684354560", .ok = false, .value = 10},
      {.text = "26843545600", .ok = false, .value = 10},
      {.text = "  99999999999 ", .ok = false, .value = 12},
      {.text = "-99999999999", .ok = false, .value = 11},
      // Hexadecimal: a bit pattern over all 32 bits, either case.
      {.text = "$FFFFFFFF", .ok = true, .value = -1},
      {.text = "$ff", .ok = true, .value = 255},
      {.text = "$7fffFFFF", .ok = true, .value = 2147483647},
      {.text = "$80000000", .ok = true, .value = INT32_MIN},
      {.text = "-$FFFFFFFF", .ok = true, .value = 1},
      {.text = "-$80000000", .ok = true, .value = INT32_MIN},
      {.text = "-$10", .ok = true, .value = -16},
      {.text = "$00000000000A", .ok = true, .value = 10},
      {.text = "$100000000", .ok = false, .value = 10},
      {.text = "$FG", .ok = false, .value = 3},
      {.text = "$ 1", .ok = false, .value = 2},
      {.text = "1$", .ok = false, .value = 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << '"');
    std::int32_t value = 0;
    EXPECT_EQ(c.ok, textToLong(c.text, &value));
    EXPECT_EQ(c.value, value);
  }
}

TEST(TextToLong, LeadingPlusByFlavour) {
  // The DOS build reads a plus sign, the OS/2 build rejects it where it stands.
  const bool dos = std::string_view(PlatformLabel) == "DOS";
  // A third label would run through the OS/2 branches below unnoticed, so the test stops here
  // instead.
  ASSERT_TRUE(dos || std::string_view(PlatformLabel) == "OS/2");
  EXPECT_EQ(dos, PlatformAcceptsPlusSign);

  struct Case {
    const char* text;
    std::int32_t withPlus;      // value when the plus is read
    std::int32_t failsWithout;  // failing position when it is not
    // When false, withPlus holds a failing position, not a value: "+" alone fails at 2, and
    // "+2147483648" is read to its end and fails at 12.
    bool okWithPlus;
  };
  const Case cases[] = {
      {.text = "+5", .withPlus = 5, .failsWithout = 1, .okWithPlus = true},
      {.text = "   +2147483647 ", .withPlus = 2147483647, .failsWithout = 4, .okWithPlus = true},
      {.text = "+$FF", .withPlus = 255, .failsWithout = 1, .okWithPlus = true},
      {.text = "+", .withPlus = 2, .failsWithout = 1, .okWithPlus = false},
      {.text = "+2147483648", .withPlus = 12, .failsWithout = 1, .okWithPlus = false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << PlatformLabel << " \"" << c.text << '"');
    std::int32_t value = 0;
    if (dos) {
      EXPECT_EQ(c.okWithPlus, textToLong(c.text, &value));
      EXPECT_EQ(c.withPlus, value);
    } else {
      EXPECT_FALSE(textToLong(c.text, &value));
      EXPECT_EQ(c.failsWithout, value);
    }
  }
  std::int64_t longValue = 0;
  EXPECT_EQ(dos, textToLongLong(" +3000000000", &longValue));
  // One blank precedes the plus, hence position 2. The number needs more than 32 bits.
  EXPECT_EQ(dos ? 3000000000 : 2, longValue);
}

// The text is read as a signed 32-bit number, of which the low 16 bits are kept: 70000 - 65536 =
// 4464, and -1 becomes 65535. Values beyond 16 bits therefore succeed, and a caller that must
// refuse them needs its own range check. 2147483648 fails because it leaves the 32-bit range.
TEST(TextToWord, LowSixteenBits) {
  struct Case {
    const char* text;
    bool ok;
    std::uint16_t value;
  };
  const Case cases[] = {
      {.text = "70000", .ok = true, .value = 4464},     {.text = "-1", .ok = true, .value = 65535},
      {.text = "65535", .ok = true, .value = 65535},    {.text = "65536", .ok = true, .value = 0},
      {.text = "123", .ok = true, .value = 123},        {.text = "$12345", .ok = true, .value = 0x2345},
      {.text = "123@fidonet", .ok = false, .value = 4}, {.text = "", .ok = false, .value = 1},
      {.text = "2147483648", .ok = false, .value = 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::uint16_t value = 0;
    EXPECT_EQ(c.ok, textToWord(c.text, &value));
    EXPECT_EQ(c.value, value);
  }
}

TEST(TextToLongLong, SixtyFourBitRange) {
  struct Case {
    const char* text;
    bool ok;
    std::int64_t value;
  };
  // The stop moves to 2^60, since a further hexadecimal digit would reach 2^64. "$FFFFFFFF" is
  // 4294967295 here, but -1 in textToLong, where it fills the whole pattern.
  const Case cases[] = {
      {.text = "1234  ", .ok = true, .value = 1234},
      {.text = "3000000000", .ok = true, .value = 3000000000},
      {.text = "10000000000000", .ok = true, .value = 10000000000000},
      {.text = "9223372036854775807", .ok = true, .value = INT64_MAX},
      {.text = "-9223372036854775808", .ok = true, .value = INT64_MIN},
      {.text = "9223372036854775808", .ok = false, .value = 20},
      {.text = "-9223372036854775809", .ok = false, .value = 21},
      // 2^60 = 1152921504606846976: one more digit behind it stops there.
      {.text = "1152921504606846975", .ok = true, .value = 1152921504606846975},
      {.text = "11529215046068469760", .ok = false, .value = 20},
      {.text = "99999999999999999999", .ok = false, .value = 20},
      {.text = "999999999999999999999", .ok = false, .value = 20},
      {.text = "12x", .ok = false, .value = 3},
      {.text = "", .ok = false, .value = 1},
      {.text = "-", .ok = false, .value = 2},
      {.text = "$FFFFFFFFFFFFFFFF", .ok = true, .value = -1},
      {.text = "$FFFFFFFF", .ok = true, .value = 0xFFFFFFFF},
      {.text = "$8000000000000000", .ok = true, .value = INT64_MIN},
      {.text = "-$8000000000000000", .ok = true, .value = INT64_MIN},
      {.text = "$10000000000000000", .ok = false, .value = 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::int64_t value = 0;
    EXPECT_EQ(c.ok, textToLongLong(c.text, &value));
    EXPECT_EQ(c.value, value);
  }
}

TEST(TextToNumber, HostileInputNeverPassesItsEnd) {
  const std::string texts[] = {
      std::string(255, '9'),  std::string(1000, '9'),
      std::string(1000, ' '), "-" + std::string(300, '0') + "1",
      std::string(300, '\0'), "\xFF\xFE$",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.size());
    std::int32_t value = 0;
    std::int64_t longValue = 0;
    if (!textToLong(text, &value)) {
      EXPECT_GE(value, 1);
      // 256 is one past the end of a 255-character text, and the inputs of 300 and 1000 bytes have
      // to stay within it too. A successful result is not bounded, as it is a number and not a
      // position.
      EXPECT_LE(value, 256);
    }
    if (!textToLongLong(text, &longValue)) {
      EXPECT_GE(longValue, 1);
      EXPECT_LE(longValue, 256);
    }
  }
}

// The function fixes the width, not the value: 2748 is 0xABC and gets a leading zero. The cast of
// -1 wraps to 2^32 - 1, which sets all 32 bits.
TEST(Hex, FixedWidthUpperCase) {
  EXPECT_EQ("0ABC", hexWord(2748));
  EXPECT_EQ("0000", hexWord(0));
  EXPECT_EQ("FFFF", hexWord(65535));
  EXPECT_EQ("0001E240", hexLong(123456));
  EXPECT_EQ("FFFFFFFF", hexLong(static_cast<std::uint32_t>(-1)));
  EXPECT_EQ("DEADBEEF", hexLong(0xDEADBEEF));
}

TEST(AddBackslash, OnlyWhenNoSeparatorEnds) {
  struct Case {
    std::string dir;
    std::string result;
  };
  // An empty directory stays empty, because a lone backslash would name the root. With 255
  // characters there is no room left and the text comes back as it is, so a caller cannot rely on
  // a separator at the end; 254 is the longest that still gets one.
  const Case cases[] = {
      {.dir = "", .result = ""},
      // On this host a colon is an ordinary character: no drive letters.
      {.dir = "C:", .result = "C:\\"},
      {.dir = "in:", .result = "in:\\"},
      {.dir = ":", .result = ":\\"},
      {.dir = "C:\\", .result = "C:\\"},
      {.dir = "C:\\FIDO\\OUT", .result = "C:\\FIDO\\OUT\\"},
      {.dir = "C:\\FIDO\\OUT\\", .result = "C:\\FIDO\\OUT\\"},
      {.dir = "OUT", .result = "OUT\\"},
      // On this host the slash ends a directory too.
      {.dir = "/var/spool/fido/", .result = "/var/spool/fido/"},
      {.dir = "/var/spool/fido", .result = "/var/spool/fido\\"},
      {.dir = std::string(255, 'd'), .result = std::string(255, 'd')},
      {.dir = std::string(254, 'd'), .result = std::string(254, 'd') + "\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir);
    EXPECT_EQ(c.result, addBackslash(c.dir));
  }
}

TEST(FileNamePart, BehindTheLastDelimiter) {
  struct Case {
    std::string path;
    std::string name;
  };
  // Colon, backslash and slash all end the directory part, whereas addBackslash takes the colon as
  // an ordinary character. The name is cut to 64 characters.
  const Case cases[] = {
      {.path = "C:VOQL.CFG", .name = "VOQL.CFG"},
      {.path = "VOQL.CFG", .name = "VOQL.CFG"},
      {.path = "C:\\FIDO\\VOQL.CFG", .name = "VOQL.CFG"},
      {.path = "C:\\FIDO\\", .name = ""},
      {.path = "C:", .name = ""},
      {.path = "", .name = ""},
      {.path = "/etc/fido/week.cfg", .name = "week.cfg"},
      {.path = "fido/conf\\week.cfg", .name = "week.cfg"},
      {.path = "A:" + std::string(70, 'n'), .name = std::string(64, 'n')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.name, fileNamePart(c.path));
  }
}

TEST(FileExtension, UpToThreeBehindTheLastDot) {
  struct Case {
    std::string name;
    bool has;
    // Position of the last dot, or 0 without one. It is set even when has is false: in
    // "C:\R50.SUP\README" the dot at 7 belongs to a directory.
    std::uint16_t dotPos;
    std::string extension;
  };
  // Behind 63 letters the backslash is the 64th character after the dot and rules the extension
  // out; behind 64 letters it is the 65th and goes unseen. "NAME." and "README" both give an empty
  // extension, so only the flag tells them apart.
  const Case cases[] = {
      {.name = "ARC.TAR.GZIP", .has = true, .dotPos = 8, .extension = "GZI"},
      {.name = "0000abcd.pkt", .has = true, .dotPos = 9, .extension = "pkt"},
      {.name = "00001234.su0", .has = true, .dotPos = 9, .extension = "su0"},
      {.name = "C:\\R50.SUP\\README", .has = false, .dotPos = 7, .extension = ""},
      {.name = "/srv/R50.SUPPORT/README", .has = false, .dotPos = 9, .extension = ""},
      {.name = "NAME.", .has = true, .dotPos = 5, .extension = ""},
      {.name = "README", .has = false, .dotPos = 0, .extension = ""},
      {.name = "", .has = false, .dotPos = 0, .extension = ""},
      {.name = ".profile", .has = true, .dotPos = 1, .extension = "pro"},
      // Only the 64 characters behind the dot are looked at.
      {.name = "A." + std::string(64, 'x') + "\\y", .has = true, .dotPos = 2, .extension = "xxx"},
      {.name = "A." + std::string(63, 'x') + "\\y", .has = false, .dotPos = 2, .extension = ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No row expects 99, so the position must be written when there is no extension as well.
    std::uint16_t dotPos = 99;
    EXPECT_EQ(c.has, hasExtension(c.name, &dotPos));
    EXPECT_EQ(c.dotPos, dotPos);
    EXPECT_EQ(c.extension, fileExtension(c.name));
  }
}

TEST(TextLength, ResultsNeverExceed255) {
  // Longer than the limit, so each call has to cut. Padding to 10 does not shorten the text to 10,
  // yet the 255 limit still applies.
  const std::string longText(400, 'a');
  EXPECT_EQ(255u, upperCase(longText).size());
  EXPECT_EQ(255u, trimBlanks(longText).size());
  EXPECT_EQ(255u, padLeft(longText, ' ', 10).size());
  EXPECT_EQ(255u, padRight(longText, ' ', 10).size());
  EXPECT_EQ(255u, nthWord(1, longText, Comma).size());
  EXPECT_EQ(255u, addBackslash(longText).size());
  EXPECT_EQ(255u, cutText(longText).size());
  EXPECT_EQ(8u, cutText(longText, 8).size());
}

}  // namespace
