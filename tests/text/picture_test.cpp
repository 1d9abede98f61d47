/*
 * Checks formatPicture against tables of picture, number and expected text, then against integer
 * arithmetic over many numbers, and finally on the length of its result. The tables go through
 * expectPictures, which compares whole strings, so fill, sign, separators and overflow stars are
 * pinned to their exact columns. Two tests loop on their own: one derives the expected text from
 * an integer count of thousandths, the other combines a set of pictures with a set of values.
 */
#include "text/picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace {

struct PictureCase {
  const char* picture;
  double value;
  const char* result;
};

// Takes the half-open range [begin, end). A mismatch in whichever table is reported at the same
// EXPECT_EQ, so the trace is what identifies the row. The loop goes on after a failure.
void expectPictures(const PictureCase* begin, const PictureCase* end) {
  for (const PictureCase* c = begin; c != end; ++c) {
    SCOPED_TRACE(testing::Message() << '"' << c->picture << "\" with " << c->value);
    EXPECT_EQ(c->result, formatPicture(c->picture, c->value));
  }
}

// The last separator in the field acts as the decimal mark, be it comma or point. That leaves nine
// whole places and three decimals here, so a byte count divided by 1000 prints as the grouped
// count: 1234.567 gives 1,234,567.
constexpr const char* Bytes = "###,###,###,###";

TEST(FormatPicture, ReportPictures) {
  const PictureCase cases[] = {
      {Bytes, 0, "          0,000"},
      {"######", 0, "     0"},
      {Bytes, 1.5, "          1,500"},
      {"######", 1.5, "     2"},
      {Bytes, 999.4, "        999,400"},
      {"######", 999.4, "   999"},
      {Bytes, 1234567, "  1,234,567,000"},
      {"######", 1234567, "******"},
      {Bytes, 1234567 / 1000.0, "      1,234,567"},
      {"######", 1234567 / 1000.0, "  1235"},
      {Bytes, 2147483647 / 1000.0, "  2,147,483,647"},
      {"######", 2147483647 / 1000.0, "******"},
      {Bytes, 0.999, "          0,999"},
      {"######", 0.999, "     1"},
      {Bytes, -5, "         -5,000"},
      {"######", -5, "    -5"},
      {Bytes, 10000000000000.0, "***,***,***,***"},
      {"######", 10000000000000.0, "******"},
      {"#######", 1234567, "1234567"},
      {"#######", 12345678, "*******"},
      {"####", 9999, "9999"},
      {"####", 9999.5, "****"},
      {"####", 0.4, "   0"},
      // The largest byte count the column holds, and one byte more.
      {Bytes, 999999999999 / 1000.0, "***,***,***,***"},
      {Bytes, 99999999999 / 1000.0, " 99,999,999,999"},
      {Bytes, 999999999 / 1000.0, "    999,999,999"},
  };
  expectPictures(std::begin(cases), std::end(cases));
}

// A minus without a sign place takes a blank column before the digits, so -123456 overflows six
// places. With '*' or '@' as fill it is dropped: -12 gives "***12". The sign is that of the value
// before rounding, so -0.4 gives "-0". A sign place is filled even when the digits overflow.
TEST(FormatPicture, FieldAndSigns) {
  const PictureCase cases[] = {
      {"", 5, ""},
      {"no places", 5, "no places"},
      {"A#B", 7, "A7B"},
      // The field ends at the first other character; later picture
      // characters are text.
      {"##x##", 12, "12x##"},
      {"Total: ###.", 42, "Total:  42."},
      {"######", -123456, "******"},
      {"######", -0.4, "    -0"},
      {"######", -0.5, "    -1"},
      {"*****", -12, "***12"},
      {"@@@@@", -12, "00012"},
      {"@@@@@", 12, "00012"},
      {"+####", -12, "-  12"},
      {"+####", 12, "+  12"},
      {"####-", 12, "  12 "},
      {"####-", -12, "  12-"},
      {"+####", -123456, "-****"},
      {"####-", 123456, "**** "},
      {"-", -1, "-"},
      {",", 1, ","},
      // The last of '*' and '@' sets the fill.
      {"*@###", 12, "00012"},
      {"@*###", 12, "***12"},
      {"**,***", 1, "*1,000"},
      {"*,***,***.##", 1234.5, "****1,234.50"},
  };
  expectPictures(std::begin(cases), std::end(cases));
}

// The dollar stands directly before the first digit and a minus before the dollar, and both need a
// column: "$###" holds 500 and -50, but -500 would need five columns. A minus may use the column
// of an unneeded group comma, as in "  -123,000". The fill '@' suppresses the dollar, '*' does
// not.
TEST(FormatPicture, FloatingDollarAndMinus) {
  const PictureCase cases[] = {
      {"$###", -5, " -$5"},
      {"$###", -50, "-$50"},
      {"$###", -500, "****"},
      {"$###", 500, "$500"},
      {"$###", 5000, "****"},
      {"$$##", 5, "  $5"},
      {"@$##", 5, "0005"},
      {"$@##", 5, "0005"},
      {"*$##", 5, "**$5"},
      {"$###,###.##", 1234.5, "  $1,234.50"},
      {"$###,###.##", -1234.5, " -$1,234.50"},
      {"$###,###.##", 0.004, "      $0.00"},
      {"$###,###.##", 0.005, "      $0.01"},
      {"##,###,###", -1234, "-1,234,000"},
      {"##,###,###", -123, "  -123,000"},
      {"##,###,###", -123456, "**,***,***"},
      {"###,###.##", 123456.785, "123,456.79"},
      {"###,###.##", 12.3, "     12.30"},
  };
  expectPictures(std::begin(cases), std::end(cases));
}

// The number is cut to eleven significant digits before it is fitted, with zeros behind them. The
// last 5 of 999999999995 rounds up and carries through to 1000000000000. The same carry makes
// 999999999.999 too wide for Bytes.
TEST(FormatPicture, ElevenSignificantDigits) {
  const PictureCase cases[] = {
      {"###############", 123456789012.0, "   123456789010"},
      {"###############", 123456789015.0, "   123456789020"},
      {"###############", 99999999999.0, "    99999999999"},
      {"###############", 999999999995.0, "  1000000000000"},
      {"###############", 12345678901234.0, " 12345678901000"},
      {"#####.#####", 1234.56789, " 1234.56789"},
      {"#####.#####", 12345.678915, "12345.67892"},
      {"#####.#####", 123456.789, "*****.*****"},
      // A byte count of 100 GB and more keeps only 11 significant digits.
      {Bytes, 123456789012 / 1000.0, "123,456,789,010"},
      {Bytes, 123456789015 / 1000.0, "123,456,789,020"},
  };
  expectPictures(std::begin(cases), std::end(cases));
}

// Halves must round away from zero as the number is written, although
// binary64 holds most of them a little below or above.
TEST(FormatPicture, HalvesOfWrittenDecimals) {
  // A carry can cause an overflow: 9.95 becomes 10.0, which fits "##.#" but not "#.#".
  const PictureCase cases[] = {
      {"######", 0.5, "     1"},
      {"######", 2.5, "     3"},
      {"######", -2.5, "    -3"},
      {"######", 2499 / 1000.0, "     2"},
      {"######", 2500 / 1000.0, "     3"},
      {"######", 1234500 / 1000.0, "  1235"},
      {"######", 1234499 / 1000.0, "  1234"},
      {"#.##", 1.005, "1.01"},
      {"#.##", 1.015, "1.02"},
      {"#.##", 2.675, "2.68"},
      {"#.##", 1.004999, "1.00"},
      {"#.###", 0.0005, "0.001"},
      {"#.###", 0.0004999, "0.000"},
      {"#.###", 1.0005, "1.001"},
      {"##.#", 0.05, " 0.1"},
      {"##.#", 0.95, " 1.0"},
      {"##.#", 9.95, "10.0"},
      {"#.#", 9.95, "*.*"},
  };
  expectPictures(std::begin(cases), std::end(cases));
}

// Infinity, NaN and huge values share the overflow form, while tiny ones round to zero. -0.0 shows
// no minus although -0.4 does, so the sign bit alone must not decide.
TEST(FormatPicture, ValuesThatCannotBeShown) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const PictureCase cases[] = {
      {Bytes, inf, "***,***,***,***"},
      {"+####", -inf, "-****"},
      {"####-", inf, "**** "},
      {"######", nan, "******"},
      {"######", 1e300, "******"},
      {"######", -1e300, "******"},
      {"######", std::numeric_limits<double>::max(), "******"},
      {"######", 3e9, "******"},
      {"######", 5e-324, "     0"},
      {"######", -0.0, "     0"},
      {"#.##", 1e-300, "0.00"},
  };
  expectPictures(std::begin(cases), std::end(cases));
}

// Any whole number of thousandths below 10^11 shows exactly its digits,
// grouped by three; the whole-number picture rounds it half up.
TEST(FormatPicture, ThousandthsMatchIntegerArithmetic) {
  // Four digits are the minimum, so that 5 becomes "0005" and then "0,005". The largest count used
  // has 11 digits and 3 commas, 14 characters; a text longer than 15 would make the unsigned
  // subtraction wrap.
  const auto grouped = [](std::int64_t n) {
    std::string digits = std::to_string(n);
    while (digits.size() < 4) digits.insert(0, "0");
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
      if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
      text += digits[i];
    }
    return std::string(15 - text.size(), ' ') + text;
  };
  const auto whole = [](std::int64_t n) {
    const std::string digits = std::to_string((n + 500) / 1000);
    return digits.size() > 6 ? std::string(6, '*') : std::string(6 - digits.size(), ' ') + digits;
  };
  std::mt19937_64 random(20261216);
  std::uniform_int_distribution<std::int64_t> anyCount(0, 99999999999);
  for (int i = 0; i < 300000; ++i) {
    // The first 200000 counts go up in steps of 7 to 1399993. As 7 and 1000 share no factor, they
    // meet every remainder of a thousand, exact halves included. The others are drawn from the
    // full range with a fixed seed.
    const std::int64_t n = i < 200000 ? i * 7 : anyCount(random);
    const double value = static_cast<double>(n) / 1000.0;
    const std::string bytes = formatPicture(Bytes, value);
    const std::string rounded = formatPicture("######", value);
    if (bytes != grouped(n) || rounded != whole(n)) {
      ADD_FAILURE() << n << " gives \"" << bytes << "\" and \"" << rounded << '"';
      break;
    }
  }
}

TEST(FormatPicture, ResultHasThePictureLength) {
  const std::string pictures[] = {
      "",
      "#",
      "$",
      "@",
      "*",
      "+",
      "-",
      ",",
      ".",
      "$,",
      ".$",
      "+-+-",
      ",,,,",
      "##.##.##",
      "$$$$$$$$$$$$$$$$$$$$",
      std::string(255, '#'),
      std::string(254, '#') + ".",
      std::string(120, '#') + "." + std::string(134, '#'),
      "x" + std::string(300, '@'),
  };
  const double values[] = {0,
                           -0.0,
                           1,
                           -1,
                           0.5,
                           -0.5,
                           123.456,
                           -98765.4321,
                           1e15,
                           -1e-15,
                           1e308,
                           std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};
  for (const std::string& picture : pictures) {
    for (const double value : values) {
      SCOPED_TRACE(testing::Message() << '"' << picture << "\" with " << value);
      // Results are capped at 255 characters, so the last picture, 301 long, comes back shortened.
      EXPECT_EQ(std::min<std::size_t>(picture.size(), 255), formatPicture(picture, value).size());
    }
  }
}

}  // namespace
