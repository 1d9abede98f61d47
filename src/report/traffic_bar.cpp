#include "report/traffic_bar.h"

#include <cassert>

namespace {

// -Wpedantic knows no 128-bit type; GCC and Clang have one.
__extension__ typedef unsigned __int128 Unsigned128;

}  // namespace

unsigned trafficBarHalfCells(std::uint64_t v, std::uint64_t largest) {
  assert(v <= largest);
  if (v == 0 || largest == 0) return 0;
  // v / largest of the bar's 48 half cells, plus a half, rounded down.
  constexpr unsigned HalfCells = 2 * TrafficBarCells;
  const Unsigned128 halves = (Unsigned128{2 * HalfCells} * v + largest) / (Unsigned128{2} * largest);
  return halves == 0 ? 1 : static_cast<unsigned>(halves);
}

Text trafficBar(unsigned halfCells) {
  assert(halfCells <= 2u * TrafficBarCells);
  Text bar(halfCells / 2, FullBlock);
  if (halfCells % 2 == 1) bar += HalfBlock;
  bar.resize(TrafficBarCells, ' ');
  return bar;
}
