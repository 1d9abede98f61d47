// Where a log is split into stretches that workers read at once: at line
// boundaries, so that each stretch holds whole lines and the statistics of
// the stretches append to those of the whole.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/read_file.h"

// The fewest bytes worth a stretch of their own: a few fills, or a
// worker's start and its tables cost more than its share saves.
inline constexpr std::uint64_t SmallestStretch = std::uint64_t{4} * 256 * 1024;
// The most stretches a log is split into. Each worker keeps a node list
// and a call table of its own, about 6 MB each for the bench/run.sh case of
// 50,000 addresses: with this many the run stays below 64 MB there, with
// one more it passes it (doc/performance.md has the figures per count).
inline constexpr unsigned MostStretches = 5;

// How many stretches a regular log of the size is read in by a process
// that may use the processors given: one per processor, as many as the
// size is worth, at most MostStretches, at least 1.
unsigned stretchCountFor(std::uint64_t size, unsigned processors);

// The places at which the regular file of the size is split into count
// stretches: count + 1 offsets from 0 to size, each a line's start (behind
// a LF, or behind a CR that no LF follows) near size * i / count, never
// before the one before it: a line longer than a stretch stays whole, and
// the stretch it swallowed is empty. A read that fails leaves the rest of
// the file to the stretch before (its reading meets the failure).
std::vector<std::uint64_t> stretchStarts(int fd, std::uint64_t size, unsigned count);
