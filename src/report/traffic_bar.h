// The bar of a daily-table row: how much a day carried against the busiest
// day, in 24 cells of CP437 full and half blocks.
#pragma once
#include <cstdint>

#include "text/text.h"

inline constexpr std::uint8_t TrafficBarCells = 24;
inline constexpr char FullBlock = '\xDB';  // CP437 full block
inline constexpr char HalfBlock = '\xDD';  // CP437 left half block

// Half cells of the bar of a row carrying v bytes when the busiest row
// carries largest (v <= largest): floor((96 v + largest) / (2 largest)),
// v / largest of 48 half cells rounded half up, and at least 1 when v > 0,
// so that a day with any traffic shows. 0 when v or largest is 0. Exact
// integer arithmetic (128 bits): byte counts up to 2^64 are beyond a
// double's 53 bits, and a bar must not differ by platform.
unsigned trafficBarHalfCells(std::uint64_t v, std::uint64_t largest);

// halfCells / 2 full blocks, a half block when halfCells is odd, then
// blanks to 24 cells (at most 48 half cells).
Text trafficBar(unsigned halfCells);
