#include "text/line_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "support/buffered_lines.h"
#include "support/model_lines.h"

namespace {

// Every byte value but the three keeps a line going: NUL, high bytes,
// and the neighbours of CR, LF and Ctrl-Z in value (a comparison off by
// one or a mask one bit too wide would take them for line ends).
TEST(EndsLine, OnlyCrLfAndCtrlZ) {
  for (int value = 0; value < 256; ++value) {
    const char c = static_cast<char>(value);
    EXPECT_EQ(value == 10 || value == 13 || value == 26, endsLine(c)) << value;
  }
}

// Where a buffer's whole lines end: behind the last LF, or CR with its LF,
// before the first Ctrl-Z; a CR that is the buffer's last byte may have
// its LF in the next buffer, so its line is not yet whole. And from every
// position, the next CR, LF or Ctrl-Z.
TEST(LineBreaks, WholeLinesEndLineBreakAndTextEnd) {
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t wholeEnd;
    std::size_t textEnd;
  };
  const Case cases[] = {
      {"empty", "", 0, 0},
      {"no line end", "abc", 0, 3},
      {"lf at the end", "a\nb\n", 4, 4},
      {"a line after the last lf", "a\nbc", 2, 4},
      {"crlf at the end", "a\r\n", 3, 3},
      {"cr at the end", "a\nb\r", 2, 4},
      {"the only line end a cr at the end", "ab\r", 0, 3},
      {"cr cr at the end", "a\r\r", 2, 3},
      {"lf cr at the end", "a\n\r", 2, 3},
      {"cr before the last byte", "a\rb", 2, 3},
      {"ctrl-z: nothing behind it",
       "a\nb\n\x1a"
       "c\n",
       4, 4},
      {"ctrl-z first",
       "\x1a"
       "a\n",
       0, 0},
      {"cr right before a ctrl-z", "a\r\x1a", 2, 2},
      {"a second ctrl-z is text behind the end",
       "a\n\x1a"
       "b\n\x1a",
       2, 2},
      {"far back", "a\n" + std::string(300, 'x'), 2, 302},
      {"far back, a cr at the end", "a\n" + std::string(300, 'x') + "\r", 2, 303},
      {"neighbours of the three bytes",
       "a\nb\rc\x1a"
       "\x8a\x9a\x2a\x3a\x0b\x1b\x0d\x1a",
       4, 5},
      {"nul bytes", std::string("\0\n\0", 3), 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.textEnd, textEndIn(c.bytes));
    EXPECT_EQ(c.wholeEnd, wholeLinesEnd(c.bytes));
    EXPECT_EQ(c.wholeEnd, wholeLinesEnd(c.bytes, c.textEnd));
    for (std::size_t from = 0; from <= c.bytes.size(); ++from) {
      const std::size_t found = c.bytes.find_first_of(std::string("\r\n\x1a", 3), from);
      ASSERT_EQ(found == std::string::npos ? c.bytes.size() : found, lineBreakAt(c.bytes, from)) << from;
    }
  }
}

// Whether a line starts at p (0 < p <= size): behind a LF, or behind a
// CR whose next byte is there and is no LF. A Ctrl-Z starts nothing.
bool lineStartsAt(std::string_view bytes, std::size_t p) {
  const char before = bytes[p - 1];
  if (before == '\n') return true;
  return before == '\r' && p < bytes.size() && bytes[p] != '\n';
}

// Every text of up to 7 bytes drawn from a, CR, LF and Ctrl-Z.
std::vector<std::string> everyShortText() {
  const char alphabet[] = {'a', '\r', '\n', '\x1a'};
  std::vector<std::string> texts{""};
  for (std::size_t from = 0; texts.back().size() < 7;) {
    const std::size_t to = texts.size();
    for (std::size_t i = from; i < to; ++i) {
      for (const char c : alphabet) texts.push_back(texts[i] + c);
    }
    from = to;
  }
  return texts;
}

// The rules against the plain ones above on every short text: where the
// whole lines end, where the next line starts from each position (and
// whether the last byte leaves it undecided), and the lines themselves at
// buffer sizes that part every pair of bytes.
TEST(LineRules, EveryShortTextAsTheModelSaysIt) {
  for (const std::string& text : everyShortText()) {
    SCOPED_TRACE(testing::PrintToString(text));
    const std::size_t textEnd = std::min(text.find('\x1a'), text.size());
    std::size_t wholeEnd = 0;
    for (std::size_t p = 1; p <= textEnd; ++p) {
      if (lineStartsAt(text, p)) wholeEnd = p;
    }
    ASSERT_EQ(wholeEnd, wholeLinesEnd(text));
    for (std::size_t from = 0; from <= text.size(); ++from) {
      std::size_t start = text.size();
      for (std::size_t p = from + 1; p <= text.size(); ++p) {
        if (lineStartsAt(text, p)) {
          start = p;
          break;
        }
      }
      const bool undecided = start == text.size() && from < text.size() && text.back() == '\r';
      bool foundUndecided = !undecided;
      ASSERT_EQ(start, nextLineStart(text, from, &foundUndecided)) << "from " << from;
      ASSERT_EQ(undecided, foundUndecided) << "from " << from;
    }
    for (const std::size_t bufferSize : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{8}}) {
      ASSERT_EQ(modelReadLines(text), linesInBuffers(text, bufferSize)) << "buffer " << bufferSize;
    }
  }
}

// The calls one by one where a buffer ends: the line a buffer leaves open
// is finished by the next, the LF behind a CR that ended the last buffer
// is not a line of its own, and once a Ctrl-Z is met every call says the
// text ended, unfinishedLine too.
TEST(NextLine, AcrossBuffersAndAfterTheEnd) {
  LineCarry carry;
  TextLine line;
  std::size_t at = 0;
  EXPECT_EQ(LineStep::NeedBytes, nextLine("", &at, &carry, &line));
  EXPECT_FALSE(unfinishedLine(&carry, &line));

  const std::string first = "one\rtw";
  at = 0;
  ASSERT_EQ(LineStep::Line, nextLine(first, &at, &carry, &line));
  EXPECT_EQ("one", line.head);
  EXPECT_EQ(4u, at);
  EXPECT_EQ(LineStep::NeedBytes, nextLine(first, &at, &carry, &line));
  EXPECT_EQ(first.size(), at);

  const std::string second = "o\r";
  at = 0;
  ASSERT_EQ(LineStep::Line, nextLine(second, &at, &carry, &line));
  EXPECT_EQ("two", line.head);
  EXPECT_EQ("two", line.tail);
  EXPECT_EQ(3u, line.length);
  EXPECT_EQ(LineStep::NeedBytes, nextLine(second, &at, &carry, &line));

  // The LF first in this buffer belongs to the CR that ended the last one.
  const std::string third =
      "\nthree\x1a"
      "four\n";
  at = 0;
  ASSERT_EQ(LineStep::Line, nextLine(third, &at, &carry, &line));
  EXPECT_EQ("three", line.head);
  EXPECT_EQ(third.size(), at);
  EXPECT_EQ(LineStep::TextEnded, nextLine(third, &at, &carry, &line));
  at = 0;
  EXPECT_EQ(LineStep::TextEnded, nextLine("five\n", &at, &carry, &line));
  EXPECT_EQ(0u, at);
  EXPECT_FALSE(unfinishedLine(&carry, &line));

  // A Ctrl-Z first in a buffer ends the line the last one left open.
  LineCarry open;
  at = 0;
  ASSERT_EQ(LineStep::NeedBytes, nextLine("half", &at, &open, &line));
  at = 0;
  ASSERT_EQ(LineStep::Line, nextLine("\x1a", &at, &open, &line));
  EXPECT_EQ("half", line.head);
  EXPECT_FALSE(unfinishedLine(&open, &line));

  // A line open at the file's end is given once.
  LineCarry last;
  at = 0;
  ASSERT_EQ(LineStep::NeedBytes, nextLine("no end", &at, &last, &line));
  ASSERT_TRUE(unfinishedLine(&last, &line));
  EXPECT_EQ("no end", line.head);
  EXPECT_EQ(6u, line.length);
  EXPECT_FALSE(unfinishedLine(&last, &line));
}

// A reader that takes the whole lines of each buffer at once, as a scan
// over marked buffers does, and only the ends of each buffer line by line:
// skipCarriedLineFeed at the buffer's start, nextLine for a line the last
// buffer left open, wholeLinesEnd for the whole lines (read by the model),
// nextLine for what lies behind them.
std::vector<ReadLine> readTakingWholeLines(std::string_view text, std::size_t bufferSize) {
  std::vector<char> buffer(bufferSize);
  LineCarry carry;
  std::vector<ReadLine> lines;
  TextLine line;
  for (std::size_t offset = 0; offset < text.size() && !carry.ended;) {
    std::fill(buffer.begin(), buffer.end(), '#');
    const std::size_t size = std::min(bufferSize, text.size() - offset);
    text.copy(buffer.data(), size, offset);
    offset += size;
    const std::string_view bytes(buffer.data(), size);
    std::size_t at = 0;
    skipCarriedLineFeed(bytes, &at, &carry);
    if (carry.open) {
      if (nextLine(bytes, &at, &carry, &line) != LineStep::Line) continue;
      lines.push_back(copiedLine(line));
      if (carry.ended) break;
    }
    const std::size_t whole = wholeLinesEnd(bytes, textEndIn(bytes));
    if (whole > at) {
      // Whole lines: ended by a LF, or by a CR whose next byte is here and
      // is no LF.
      const char last = bytes[whole - 1];
      EXPECT_TRUE(last == '\n' || (last == '\r' && whole < size && bytes[whole] != '\n')) << whole;
      for (ReadLine& read : modelReadLines(bytes.substr(at, whole - at))) lines.push_back(std::move(read));
      at = whole;
    }
    while (nextLine(bytes, &at, &carry, &line) == LineStep::Line) lines.push_back(copiedLine(line));
  }
  if (unfinishedLine(&carry, &line)) lines.push_back(copiedLine(line));
  return lines;
}

struct LineCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> expected;  // the heads, or the tails
};

const std::string Long255(255, 'x');

// Lines of 1 to 150 characters ended in turn by LF, CR LF and CR, so that
// each kind of line end, and both bytes of a CR LF, fall on every fill
// boundary of the small buffers and every bit of a 64-bit word.
LineCase everyLineEndAtEveryOffset() {
  LineCase c{"every line end at every offset", "", {}};
  const char* const ends[] = {"\n", "\r\n", "\r"};
  for (std::size_t length = 1; length <= 150; ++length) {
    const std::string text = "y" + std::string(length - 1, 'x');
    c.bytes += text + ends[length % 3];
    c.expected.push_back(text);
  }
  return c;
}

// n bytes whose every position shows: a..z repeated, so a tail taken from
// the wrong offset does not match.
std::string patterned(std::size_t n) {
  std::string text(n, ' ');
  for (std::size_t i = 0; i < n; ++i) text[i] = static_cast<char>('a' + i % 26);
  return text;
}
std::string lastOf(const std::string& text, std::size_t n) { return text.substr(text.size() - n); }

std::vector<std::string> headsOf(const std::vector<ReadLine>& lines) {
  std::vector<std::string> heads;
  for (const ReadLine& line : lines) heads.push_back(line.head);
  return heads;
}
std::vector<std::string> tailsOf(const std::vector<ReadLine>& lines) {
  std::vector<std::string> tails;
  for (const ReadLine& line : lines) tails.push_back(line.tail);
  return tails;
}

// The text read in buffers of the parameter's size, both ways, is what the
// model says (heads, tails, lengths), and the case's own list of heads or
// tails. Tiny buffers on the megabyte line only cost time.
class LinesInBuffers : public testing::TestWithParam<std::size_t> {
 protected:
  void expectLines(const LineCase& c, std::vector<std::string> (*part)(const std::vector<ReadLine>&)) {
    const std::size_t bufferSize = GetParam();
    if (bufferSize < 256 && c.bytes.size() > 65536) return;
    SCOPED_TRACE(c.name);
    const std::vector<ReadLine> model = modelReadLines(c.bytes);
    const std::vector<ReadLine> lines = linesInBuffers(c.bytes, bufferSize);
    EXPECT_EQ(c.expected, part(lines));
    EXPECT_EQ(model, lines);
    EXPECT_EQ(model, readTakingWholeLines(c.bytes, bufferSize));
  }
};

TEST_P(LinesInBuffers, HeadsByLineEndsCtrlZAndLength) {
  const LineCase cases[] = {
      everyLineEndAtEveryOffset(),
      {"lf", "alpha\nbeta\n", {"alpha", "beta"}},
      {"crlf", "alpha\r\nbeta\r\n", {"alpha", "beta"}},
      {"cr", "alpha\rbeta\r", {"alpha", "beta"}},
      {"mixed", "a\rb\r\nc\nd", {"a", "b", "c", "d"}},
      {"lf then crlf is two line ends", "a\n\r\nb", {"a", "", "b"}},
      {"cr cr lf is two line ends", "a\r\r\nb", {"a", "", "b"}},
      {"lf cr is two line ends", "a\n\rb", {"a", "", "b"}},
      {"empty first line as binkd writes", "\n+ 16 Dec line\n", {"", "+ 16 Dec line"}},
      {"empty lines at the end", "a\n\n\n", {"a", "", ""}},
      {"no line end at all", "LOGFILE x", {"LOGFILE x"}},
      {"empty text", "", {}},
      {"only a line end", "\r\n", {""}},
      {"ctrl-z ends the text",
       "a\r\nb\x1a"
       "c\r\nd\r\n",
       {"a", "b"}},
      {"ctrl-z at the start",
       "\x1a"
       "a\n",
       {}},
      {"ctrl-z after the last line end", "a\r\n\x1a", {"a"}},
      {"ctrl-z behind a cr",
       "a\r\x1a"
       "b\n",
       {"a"}},
      {"nul bytes belong to the line", std::string("a\0b\n\0\n", 6), {std::string("a\0b", 3), std::string(1, '\0')}},
      {"high bytes and tabs kept", "\xdf\t\xff\n", {"\xdf\t\xff"}},
      {"255 characters kept whole", Long255 + "\nnext", {Long255, "next"}},
      {"256 characters cut to 255", Long255 + "y\nnext", {Long255, "next"}},
      {"a 1 MB line cut to 255", std::string(1 << 20, 'x') + "\r\nnext\r\n", {Long255, "next"}},
      {"a long line without a line end", std::string(1000, 'x'), {Long255}},
      {"a long line ended by ctrl-z",
       std::string(300, 'x') + "\x1a"
                               "more",
       {Long255}},
  };
  for (const LineCase& c : cases) expectLines(c, headsOf);
}

TEST_P(LinesInBuffers, TailsAreTheLinesLast255Bytes) {
  const std::string p254 = patterned(254), p255 = patterned(255), p256 = patterned(256), p509 = patterned(509),
                    p510 = patterned(510), p511 = patterned(511), p1000 = patterned(1000), p1M = patterned(1 << 20);
  const LineCase cases[] = {
      {"short lines whole", "alpha\nbeta\r\ngamma\r", {"alpha", "beta", "gamma"}},
      {"empty lines empty", "\n\r\n\r\rx\n", {"", "", "", "", "x"}},
      {"cr cr lf", "a\r\r\nb", {"a", "", "b"}},
      {"nul bytes kept", std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
      {"254 whole", p254 + "\n" + "next\n", {p254, "next"}},
      {"255 whole", p255 + "\r\n" + "next\n", {p255, "next"}},
      {"256: the last 255", p256 + "\n" + "next\n", {lastOf(p256, 255), "next"}},
      {"509", p509 + "\r\n", {lastOf(p509, 255)}},
      {"510", p510 + "\r", {lastOf(p510, 255)}},
      {"511", p511 + "\n", {lastOf(p511, 255)}},
      {"1000 then short", p1000 + "\nab\n", {lastOf(p1000, 255), "ab"}},
      {"a 1 MB line", p1M + "\r\nnext\r\n", {lastOf(p1M, 255), "next"}},
      {"long line without a line end", p1000, {lastOf(p1000, 255)}},
      {"long line ended by ctrl-z",
       p511 + "\x1a"
              "more",
       {lastOf(p511, 255)}},
      {"short line ended by ctrl-z",
       "abc\x1a"
       "more",
       {"abc"}},
      {"short line then long line", "x\n" + p256 + "\n", {"x", lastOf(p256, 255)}},
      {"long line then short line", p511 + "\nx\n", {lastOf(p511, 255), "x"}},
  };
  for (const LineCase& c : cases) expectLines(c, tailsOf);
}

// No buffer is asked for behind the one with the first Ctrl-Z: what lies
// behind it is never read (on a stalled mount it may never come).
TEST_P(LinesInBuffers, NoBufferBehindTheOneWithTheCtrlZ) {
  const std::size_t bufferSize = GetParam();
  const std::string text = "a\r\nb\x1a" + std::string(bufferSize < 256 ? 4096 : 1 << 20, 'x');
  std::size_t offset = 0;
  int fills = 0;
  const std::vector<ReadLine> lines = readLinesInBuffers(
      bufferSize,
      [&](char* buffer, std::size_t capacity) {
        const std::size_t size = std::min(capacity, text.size() - offset);
        text.copy(buffer, size, offset);
        offset += size;
        return size;
      },
      &fills);
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), headsOf(lines));
  EXPECT_EQ(static_cast<int>(4 / bufferSize + 1), fills);
}

// Random texts of the bytes that matter and a few that do not, long lines
// among them, at every buffer size: the rules and the model agree.
TEST_P(LinesInBuffers, RandomTextsAsTheModelReadsThem) {
  const std::size_t bufferSize = GetParam();
  std::mt19937 random(20240607);
  const char alphabet[] = {'a', 'b', '\r', '\n', '\0', '\xff'};
  for (int round = 0; round < 200; ++round) {
    std::string text;
    const std::size_t size = random() % 3000;
    while (text.size() < size) {
      const std::size_t pick = random() % 20;
      if (pick < 6) {
        text += alphabet[pick];
      } else if (pick == 6) {
        text.append(200 + random() % 400, 'l');
      } else {
        text += static_cast<char>('c' + pick);
      }
    }
    if (round % 4 == 3) text.insert(random() % (text.size() + 1), 1, '\x1a');
    SCOPED_TRACE(testing::Message() << "round " << round);
    const std::vector<ReadLine> model = modelReadLines(text);
    ASSERT_EQ(model, linesInBuffers(text, bufferSize));
    ASSERT_EQ(model, readTakingWholeLines(text, bufferSize));
  }
}

// Sizes that put every line end on a fill boundary somewhere, those on
// either side of a line's 255 bytes, and the log's read size.
const std::size_t BufferSizes[] = {1, 2, 3, 7, 64, 254, 255, 256, 257, 4097, 32760, 256 * 1024};
INSTANTIATE_TEST_SUITE_P(EveryFillBoundary, LinesInBuffers, testing::ValuesIn(BufferSizes),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                           return "Buffer" + std::to_string(info.param);
                         });

}  // namespace
