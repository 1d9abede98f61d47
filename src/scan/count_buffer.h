// Counting a line's facts with the node list and the call table kept at a
// distance: the lines of one binkd session (its "addr:", its transfers, its
// end) name the same address, a handful of sessions run at a time, and
// with tens of thousands of addresses every look into a table is a cache
// miss. An address's counts are summed here and handed to mergeNode and
// countCall when a newer address needs the place; the table slots of an
// address due to go a few places later are fetched ahead, so they are at
// hand by then. The bench/run.sh case at 50,000 addresses shows the gain.
//
// What reaches the tables is what countLine gives line by line: an
// address's first node template is merged on its own (countNode) (a new record starts
// with one session, newNode), the later ones summed, and counts that are
// never negative, added with saturatingAdd, end the same whichever way they
// are grouped as long as their sum does not overflow. A template with a
// negative count (only a damaged line gives one), or one that would make a
// sum overflow, is merged behind what was gathered for its address.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "analysis/log_statistics.h"

struct CountBuffer;
unsigned entriesTaggedPlain(const CountBuffer& buffer, std::uint8_t tag);

struct CountBuffer {
  static constexpr std::size_t Size = 16;
  // The body that finds the entries of a tag: the run's engine's.
  unsigned (*entriesTagged)(const CountBuffer& buffer, std::uint8_t tag) = entriesTaggedPlain;
  struct Entry {
    bool hasFirst = false;
    NodeStats first;  // the address's first template, merged alone
    bool hasRest = false;
    NodeStats rest;  // the sum of the later ones
    bool hasCalls = false;
    FidoAddress caller;
    std::array<std::int64_t, 4> calls{};  // per CallOutcome, in its order
  };
  // A byte of each entry's key hash, so that one compare of all finds the
  // few entries worth comparing in full.
  alignas(16) std::array<std::uint8_t, Size> tags{};
  std::array<std::uint64_t, Size> keys{};  // packedAddress of each entry
  std::array<Entry, Size> entries{};
  std::size_t count = 0;
  std::size_t next = 0;  // the entry to give up next, once all are in use
};

// A node template, or a call, gathered for its address.
void gatherNode(const NodeStats& stats, CountBuffer* buffer, LogStatistics* statistics);
void gatherCall(const FidoAddress& address, CallOutcome outcome, CountBuffer* buffer, LogStatistics* statistics);
// countLine, with the node list's and the call table's share gathered in
// the buffer (the days and the totals are counted at once). Inline: see
// readLineOfKindQuick.
inline void countLineBuffered(const LineFacts& facts, CountBuffer* buffer, LogStatistics* statistics) {
  countLineWith(
      facts, statistics, [&](const NodeStats& stats) { gatherNode(stats, buffer, statistics); },
      [&](const FidoAddress& address, CallOutcome outcome) { gatherCall(address, outcome, buffer, statistics); });
}
// Hands everything gathered to the tables and empties the buffer.
void flushCounts(CountBuffer* buffer, LogStatistics* statistics);

// The entries in use (the first buffer.count) whose tag is the one given,
// bit i for entry i: in one SSE2 compare of all 16 tags, and its plain
// twin, a tag at a time, that the tests hold it to.
unsigned entriesTaggedSse2(const CountBuffer& buffer, std::uint8_t tag);
