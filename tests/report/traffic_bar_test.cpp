// The daily table's bar: half cells by exact integer rounding (the cases of
// the table's description, the rounding edge, the 64-bit limits where a
// double would round wrongly) and the cells it makes.
#include "report/traffic_bar.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/golden_report.h"

namespace {

// Twice the int64 maximum, so Largest / 2 is exact and the half-way row comes to 24 half cells
// with no rounding. Multiplying it by 48 no longer fits 64 bits, which is what the rows using it
// put to the test.
constexpr std::uint64_t Largest = 0xFFFFFFFFFFFFFFFEull;  // 2^64 - 2: two int64 maxima

TEST(TrafficBarHalfCells, RoundedHalfUpAtLeastOne) {
  struct Case {
    const char* name;
    std::uint64_t v;
    std::uint64_t largest;
    unsigned halfCells;
  };
  // A row expects 48 * v / largest rounded to the nearest whole number, halves up, then raised to
  // 1 if v is above zero. 3 of 96 is 1.5 and gives 2; 500 of 15000 is 1.6 and gives 2; 1 of 1000
  // is 0.048, rounds to 0 and is raised to 1. A largest of zero leaves nothing to divide by and
  // gives 0.
  const Case cases[] = {
      {.name = "21 of 48: ten and a half", .v = 21, .largest = 48, .halfCells = 21},
      {.name = "1 of 1000: raised to a half", .v = 1, .largest = 1000, .halfCells = 1},
      {.name = "3 of 96: one", .v = 3, .largest = 96, .halfCells = 2},
      {.name = "5 of 96: one and a half", .v = 5, .largest = 96, .halfCells = 3},
      {.name = "worked example, 07 Dec", .v = 5000, .largest = 15000, .halfCells = 16},
      {.name = "worked example, 11 Dec", .v = 500, .largest = 15000, .halfCells = 2},
      {.name = "the busiest day fills the bar", .v = 15000, .largest = 15000, .halfCells = 48},
      {.name = "4.5 half cells round up", .v = 3, .largest = 32, .halfCells = 5},
      {.name = "just below 4.5 rounds down", .v = 2999, .largest = 32000, .halfCells = 4},
      {.name = "nothing carried", .v = 0, .largest = 15000, .halfCells = 0},
      {.name = "no day carried anything", .v = 0, .largest = 0, .halfCells = 0},
      {.name = "the largest sum", .v = Largest, .largest = Largest, .halfCells = 48},
      {.name = "one below the largest sum", .v = Largest - 1, .largest = Largest, .halfCells = 48},
      {.name = "half the largest sum", .v = Largest / 2, .largest = Largest, .halfCells = 24},
      {.name = "one byte of the largest sum", .v = 1, .largest = Largest, .halfCells = 1},
      // 96 v + M is one short of 23 times 2 M: a double rounds it up to 24.
      {.name = "below an edge beyond a double's precision",
       .v = ((std::uint64_t{1} << 57) - 1) * 47 - 1,
       .largest = ((std::uint64_t{1} << 57) - 1) * 96,
       .halfCells = 23},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.halfCells, trafficBarHalfCells(c.v, c.largest));
  }
}

TEST(TrafficBar, FullBlocksHalfBlockBlanks) {
  struct Case {
    unsigned halfCells;
    const char* bar;  // full block as '#', half block as '>'
  };
  // Two half cells make a full block, an odd one left over makes a half block, and blanks fill the
  // rest of 24 cells: 21 is ten full blocks, one half block and thirteen blanks.
  const Case cases[] = {
      {.halfCells = 0, .bar = "                        "},  {.halfCells = 1, .bar = ">                       "},
      {.halfCells = 2, .bar = "#                       "},  {.halfCells = 3, .bar = "#>                      "},
      {.halfCells = 16, .bar = "########                "}, {.halfCells = 21, .bar = "##########>             "},
      {.halfCells = 47, .bar = "#######################>"}, {.halfCells = 48, .bar = "########################"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.halfCells);
    std::string expected = c.bar;
    for (char& cell : expected) {
      // The placeholders become CP437 block bytes in place, one byte a cell, so the expected bar
      // keeps its 24 bytes.
      if (cell == '#') cell = '\xDB';
      if (cell == '>') cell = '\xDD';
    }
    const Text bar = trafficBar(c.halfCells);
    EXPECT_EQ(24u, bar.size());
    EXPECT_EQ(expected, bar) << showReportBytes(bar);
  }
}

}  // namespace
