#include "scan/fill_marks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/log_line.h"
#include "support/scan_engines.h"

namespace {

// The marks of a buffer fill: every way of marking sets exactly the bits
// the plain tests name (candidates by markerCandidateAt, plus the stop bit;
// line stops and line ends by their bytes), and finds the first Ctrl-Z, at
// every size around the 64-byte groups and the bytes the vectors read
// ahead; and every word lineKindOf knows, behind a blank, is a candidate
// wherever it stands.
TEST(FillMarks, EveryWayMarksWhatThePlainTestsName) {
  const std::string alphabet = std::string("  acdenrs:x\n\r") + '\x1a';
  for (const VectorForm form : vectorFormsToTest()) {
    SCOPED_TRACE(formName(form));
    // The same random cases for every form.
    std::mt19937 random(17);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    for (std::size_t size = 0; size <= 700; size += size < 300 ? 1 : 37) {
      std::string bytes;
      for (std::size_t i = 0; i < size; ++i) bytes += alphabet[pick(random)];
      // Markers behind a blank at random places, cut by the end or not.
      std::vector<std::pair<std::size_t, std::string_view>> placed;
      for (int k = 0; k < 3 && size > 2; ++k) {
        const std::string_view word = LineMarkers[pick(random) % std::size(LineMarkers)].word;
        const std::size_t at = 1 + pick(random) * (size - 1) / alphabet.size();
        if (at + word.size() > size) continue;
        bytes[at - 1] = ' ';
        bytes.replace(at, word.size(), word);
        placed.emplace_back(at, word);
      }
      FillMarks marks;
      markFill(form, bytes, &marks);
      SCOPED_TRACE(bytes);
      const auto bit = [](const std::vector<std::uint64_t>& mask, std::size_t i) {
        return (mask[i / 64] >> (i % 64) & 1) != 0;
      };
      for (const std::vector<std::uint64_t>* mask : {&marks.candidates, &marks.terminated}) {
        ASSERT_EQ(size / 64 + 2, mask->size());
      }
      ASSERT_EQ(lineEndWords(size), marks.lineEnds.size());
      for (std::size_t i = 0; i < (size / 64 + 2) * 64; ++i) {
        const char c = i < size ? bytes[i] : '\0';
        ASSERT_EQ(i == size || markerCandidateAt(bytes, i), bit(marks.candidates, i)) << "candidate at " << i;
        const bool feedAfter = i + 1 < size && bytes[i + 1] == '\n';
        ASSERT_EQ(i == size || c == '\n' || c == '\r' || c == '\x1a', bit(marks.lineEnds, i)) << "break at " << i;
        ASSERT_EQ(c == '\n' || (c == '\r' && !feedAfter), bit(marks.terminated, i)) << "line end at " << i;
      }
      ASSERT_EQ(std::min(bytes.find('\x1a'), size), marks.firstFileEnd) << "first Ctrl-Z";
      for (const auto& [at, word] : placed) {
        if (bytes[at - 1] == ' ' && bytes.compare(at, word.size(), word) == 0) {
          EXPECT_TRUE(markerCandidateAt(bytes, at)) << word << " at " << at;
        }
      }
    }
  }
}

// The reader's line ends (CR, LF, Ctrl-Z and the stop bit, the last word
// clear) by every way of marking, on bytes that differ from those three in
// one bit, at every size around the groups and off the alignment by one,
// over the marks of a longer fill: the vector forms test the bytes with
// tricks such bytes would fool.
TEST(FillMarks, EveryWayMarksTheLineEndsAsTheirBytes) {
  const char alphabet[] = {'\n',   '\r',   '\x1a', '\x8a', '\x9a', '\x2a', '\x3a', '\x0e', '\x1e',
                           '\x0b', '\x1b', '\x8d', '\x1d', '\x00', '\xff', 'a',    '\x10'};
  std::mt19937 random(7);
  std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 1);
  std::string bytes(4100, ' ');
  for (char& c : bytes) c = alphabet[pick(random)];
  for (const VectorForm form : vectorFormsToTest()) {
    for (std::size_t size = 0; size <= 4097; size += size < 200 ? 1 : 181) {
      for (std::size_t offset = 0; offset < 2; ++offset) {
        SCOPED_TRACE(testing::Message() << formName(form) << ", size " << size << ", offset " << offset);
        const std::string_view run(bytes.data() + offset, size);
        // Marks are kept from fill to fill: a longer fill's bits go.
        FillMarks marks;
        markFill(form, std::string(4100, '\n'), &marks);
        markFill(form, run, &marks);
        std::vector<std::uint64_t> expected(lineEndWords(size), 0);
        for (std::size_t i = 0; i < size; ++i) {
          if (run[i] == '\n' || run[i] == '\r' || run[i] == '\x1a') expected[i / 64] |= std::uint64_t{1} << (i % 64);
        }
        expected[size / 64] |= std::uint64_t{1} << (size % 64);
        ASSERT_EQ(expected, marks.lineEnds);
      }
    }
  }
}

// The bits of a mask between two positions, counted a word at a time, are
// those a bit-by-bit count finds, for every pair of ends across the words,
// by arithmetic and, where an engine of this machine counts so, by POPCNT.
TEST(FillMarks, CountsTheMarksBetweenTwoPositions) {
  std::mt19937_64 random(37);
  const std::vector<std::uint64_t> mask = {random(), random(), 0, ~std::uint64_t{0}, random(), random()};
  for (std::size_t from = 0; from <= 64 * mask.size(); ++from) {
    for (std::size_t end = from; end <= 64 * mask.size(); ++end) {
      std::int64_t expected = 0;
      for (std::size_t i = from; i < end; ++i) expected += static_cast<std::int64_t>(mask[i / 64] >> (i % 64) & 1);
      ASSERT_EQ(expected, countMarks(false, mask, from, end)) << from << " to " << end;
      if (popcountToTest()) {
        ASSERT_EQ(expected, countMarks(true, mask, from, end)) << "POPCNT, " << from << " to " << end;
      }
    }
  }
}

// A candidate's line: where it starts (at the search's start or behind the
// last line end before the position) and where it stops (its first CR or
// LF), for every position of lines from empty to longer than two words.
TEST(FillMarks, FindsTheLineAroundAPosition) {
  std::mt19937 random(43);
  std::string bytes;
  while (bytes.size() < 3000) {
    bytes += std::string(random() % 200, 'x');
    const char* const ends[] = {"\n", "\r\n", "\r"};
    bytes += ends[random() % 3];
  }
  FillMarks marks;
  markFill(VectorForm::Plain, bytes, &marks);
  for (const std::size_t from : {std::size_t{0}, std::size_t{1}, std::size_t{130}}) {
    for (std::size_t at = from; at < bytes.size(); ++at) {
      if (bytes[at] == '\r' || bytes[at] == '\n') continue;
      std::size_t start = at;
      while (start > from && bytes[start - 1] != '\n' && bytes[start - 1] != '\r') --start;
      std::size_t stop = at;
      while (bytes[stop] != '\n' && bytes[stop] != '\r') ++stop;
      ASSERT_EQ(start, lineStartOf(marks.terminated, from, at)) << from << " " << at;
      ASSERT_EQ(stop, lineStopOf(marks.lineEnds, at)) << at;
    }
  }
}

}  // namespace
