// The transfer tail read from the end, plainly and in its SSE2 form,
// against the regular expression that defines it, and the numbers read
// along with it against the plain readings of their texts.
#include "scan/transfer_tail.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/log_line.h"
#include "text/text.h"

namespace {

// The tail as the regular expression defines it, for comparison.
bool regexTail(const std::string& text, TransferTail* tail) {
  static const std::regex Tail(R"(\((\d{1,19}), +(\d+(\.\d+)?) +CPS, +([^ ()]+)\) *$)");
  std::smatch match;
  if (!std::regex_search(text, match, Tail)) return false;
  tail->open = static_cast<std::size_t>(match.position(0));
  tail->size = std::string_view(text).substr(static_cast<std::size_t>(match.position(1)), match.length(1));
  tail->rate = std::string_view(text).substr(static_cast<std::size_t>(match.position(2)), match.length(2));
  tail->address = std::string_view(text).substr(static_cast<std::size_t>(match.position(4)), match.length(4));
  return true;
}

void expectSameTail(const TransferTail& expected, const TransferTail& found) {
  EXPECT_EQ(expected.open, found.open);
  EXPECT_EQ(expected.size, found.size);
  EXPECT_EQ(expected.rate, found.rate);
  EXPECT_EQ(expected.address, found.address);
}

void expectSameTailAsTheRegexIn(const std::string& text) {
  TransferTail expected;
  const bool matches = regexTail(text, &expected);
  TransferTail plain;
  ASSERT_EQ(matches, findTransferTail(text, &plain)) << "plain";
  QuickTail quick;
  ASSERT_EQ(matches, findTransferTailSse2(text, &quick)) << "SSE2";
  if (!matches) return;
  expectSameTail(expected, plain);
  expectSameTail(expected, quick.tail);
  // Numbers read along with the tail are what the text says.
  if (quick.numbersRead) {
    EXPECT_EQ(transferSizeOf(quick.tail.size), quick.sizeValue);
    EXPECT_EQ(transferRateOf(quick.tail.rate), quick.rateValue);
  }
}

// The text as it is, and behind enough bytes that its tail lies in the
// last 64 of a longer text (where it is read from bit masks) or runs out
// of them.
void expectSameTailAsTheRegex(const std::string& text) {
  expectSameTailAsTheRegexIn(text);
  expectSameTailAsTheRegexIn(std::string(70, 'x') + " " + text);
  expectSameTailAsTheRegexIn(std::string(48, ' ') + text);
}

TEST(TransferTail, AgreesWithTheRegularExpressionOnChosenTexts) {
  const std::string texts[] = {
      "",
      ")",
      "(1, 2 CPS, 3:4/5)",
      "x (1346, 1346.00 CPS, 2:5020/200@fidonet)",
      "x (1346, 1346.00 CPS, 2:5020/200@fidonet)   ",
      "x (1346,   1346.00   CPS,   2:5020/200@fidonet)",
      "my file (final).pkt (100, 50.00 CPS, 2:1/1)",
      "x (1234567890123456789, 1.00 CPS, 2:1/1)",
      "x (12345678901234567890, 1.00 CPS, 2:1/1)",
      "x (1,2 CPS, 3:4/5)",
      "x (1, 2CPS, 3:4/5)",
      "x (1, 2 CPS,3:4/5)",
      "x (1, .5 CPS, 3:4/5)",
      "x (1, 5. CPS, 3:4/5)",
      "x (1, 1.2.3 CPS, 3:4/5)",
      "x (1, 2 cps, 3:4/5)",
      "x (1, 2 CPS, 3:4/5(x))",
      "x (1, 2 CPS, )",
      "x (-1, 2 CPS, 3:4/5)",
      "x (1, 2 CPS, 3:4/5)\t",
      "x (1, 2 CPS, 3:4/5) y",
      "((1, 2 CPS, 3:4/5)",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    expectSameTailAsTheRegex(text);
  }
}

// Addresses of every length up to beyond four 16-byte steps, behind each
// delimiter and behind none: the search for the address's start crosses
// every step boundary.
TEST(TransferTail, AgreesWithTheRegularExpressionOnLongAddresses) {
  for (std::size_t length = 0; length <= 70; ++length) {
    for (const std::string before : {"x (1, 2 CPS,", "x (1, 2 CPS, ", "(", ")", ""}) {
      const std::string text = before + std::string(length, 'a') + ")  ";
      SCOPED_TRACE(text);
      expectSameTailAsTheRegex(text);
      expectSameTailAsTheRegex("rcvd: " + std::string(length, 'n') + " (12, 3.5 CPS, " + std::string(length, '9') +
                               ")");
      if (HasFailure()) return;
    }
  }
}

// Sizes and rates of every length up to beyond the 16 digits read at once,
// with and without a fraction, at every place in the last 64 bytes.
TEST(TransferTail, ReadsTheNumbersAsTheTextSays) {
  std::mt19937 random(7);
  for (std::size_t sizeDigits = 1; sizeDigits <= 20; ++sizeDigits) {
    for (std::size_t wholeDigits = 1; wholeDigits <= 17; ++wholeDigits) {
      for (std::size_t fractionDigits = 0; fractionDigits <= 3; ++fractionDigits) {
        const auto digits = [&](std::size_t n) {
          std::string text;
          for (std::size_t i = 0; i < n; ++i) text += static_cast<char>('0' + random() % 10);
          return text;
        };
        std::string rate = digits(wholeDigits);
        if (fractionDigits > 0)
          rate += "." + (random() % 2 == 0 ? std::string(fractionDigits, '0') : digits(fractionDigits));
        const std::string tail = "(" + digits(sizeDigits) + ", " + rate + " CPS, 2:5020/1@fidonet)";
        for (std::size_t padding = 0; padding < 70; padding += 7) {
          const std::string text = std::string(padding, 'n') + " " + tail;
          SCOPED_TRACE(text);
          expectSameTailAsTheRegexIn(text);
          if (HasFailure()) return;
        }
      }
    }
  }
}

TEST(TransferTail, AgreesWithTheRegularExpressionOnRandomTexts) {
  const std::string alphabet = "  (),.CPS0123456789:/@x";
  std::mt19937 random(13);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  const std::string endings[] = {"", ")", " CPS, 2:1/1)", ", 1.5 CPS, 2:1/1)", " (12, 1.5 CPS, 2:1/1)"};
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const std::size_t length = pick(random) * 2;
    for (std::size_t i = 0; i < length; ++i) text += alphabet[pick(random)];
    text += endings[static_cast<std::size_t>(round) % std::size(endings)];
    SCOPED_TRACE(text);
    expectSameTailAsTheRegex(text);
    if (HasFailure()) return;
  }
}

}  // namespace
