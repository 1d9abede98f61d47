#include "scan/count_buffer.h"

#include <emmintrin.h>

#include <bit>
#include <limits>

#include "scan/fetch_ahead.h"

namespace {

using Entry = CountBuffer::Entry;

void write(const Entry& entry, LogStatistics* statistics) {
  if (entry.hasFirst && entry.hasRest) {
    countNodes(statistics, entry.first, entry.rest);
  } else if (entry.hasFirst) {
    countNode(statistics, entry.first);
  } else if (entry.hasRest) {
    countNode(statistics, entry.rest);
  }
  if (entry.hasCalls) {
    for (std::size_t outcome = 0; outcome < entry.calls.size(); ++outcome) {
      const std::int64_t calls = entry.calls[outcome];
      if (calls != 0) countCall(&statistics->calls, entry.caller, static_cast<CallOutcome>(outcome), calls);
    }
  }
}

// Makes the entry hold nothing. Only what tells what it holds is cleared:
// the templates behind a flag that is false are never read.
void clearEntry(Entry* entry) {
  entry->hasFirst = false;
  entry->hasRest = false;
  entry->hasCalls = false;
  entry->calls = {};
}

std::uint8_t tagOf(std::uint64_t key) { return static_cast<std::uint8_t>((key * 0x9E3779B97F4A7C15ull) >> 56); }

// How many places behind the one given up next the entry lies whose table
// slots are fetched: an entry gives up its place every few counted lines,
// and one step is too short a time for a slot to come from memory (the
// bench/run.sh case of 50,000 addresses is faster with 6 steps than with
// 1 or 11).
constexpr std::size_t FetchDistance = 5;

// The entry of the key, taken in when it has none: the oldest taken in
// gives up its place and is written. The table slots of an entry to give
// up some places later are fetched now, so that they are at hand when it
// goes.
Entry* entryFor(CountBuffer* buffer, std::uint64_t key, LogStatistics* statistics) {
  const std::uint8_t tag = tagOf(key);
  for (unsigned hits = buffer->entriesTagged(*buffer, tag); hits != 0; hits &= hits - 1) {
    const auto i = static_cast<std::size_t>(std::countr_zero(hits));
    if (buffer->keys[i] == key) return &buffer->entries[i];
  }
  std::size_t place = buffer->count;
  if (place < CountBuffer::Size) {
    ++buffer->count;
  } else {
    place = buffer->next;
    buffer->next = (place + 1) % CountBuffer::Size;
    write(buffer->entries[place], statistics);
    // Only the tables it has counts for: most addresses make no calls.
    const std::size_t ahead = (buffer->next + FetchDistance) % CountBuffer::Size;
    const Entry& following = buffer->entries[ahead];
    if (following.hasFirst) prefetchRecord(statistics->nodes, buffer->keys[ahead]);
    if (following.hasCalls) prefetchRecord(statistics->calls, buffer->keys[ahead]);
  }
  buffer->tags[place] = tag;
  buffer->keys[place] = key;
  Entry* const entry = &buffer->entries[place];
  clearEntry(entry);
  return entry;
}

// a + b when both are not negative and the sum does not overflow.
bool sumsExactly(std::int64_t a, std::int64_t b, std::int64_t* sum) {
  return a >= 0 && b >= 0 && !__builtin_add_overflow(a, b, sum);
}

// stats added to *rest when every counter sums exactly; *rest unchanged
// otherwise. The sums are kept apart and stored one counter at a time: a
// record written whole and read back at once waits for the stores.
bool addExactly(const NodeStats& stats, NodeStats* rest) {
  std::int64_t sessions = 0;
  std::int64_t sent = 0;
  std::int64_t received = 0;
  std::int64_t seconds = 0;
  if (!(sumsExactly(rest->sessions, stats.sessions, &sessions) &&
        sumsExactly(rest->bytesSent, stats.bytesSent, &sent) &&
        sumsExactly(rest->bytesReceived, stats.bytesReceived, &received) &&
        sumsExactly(rest->transferSeconds, stats.transferSeconds, &seconds))) {
    return false;
  }
  rest->sessions = sessions;
  rest->bytesSent = sent;
  rest->bytesReceived = received;
  rest->transferSeconds = seconds;
  return true;
}

}  // namespace

void gatherNode(const NodeStats& stats, CountBuffer* buffer, LogStatistics* statistics) {
  Entry* const entry = entryFor(buffer, packedAddress(stats), statistics);
  if (!entry->hasFirst) {
    entry->hasFirst = true;
    entry->first = stats;
    return;
  }
  if (!entry->hasRest) {
    NodeStats sum = stats;
    sum.sessions = sum.bytesSent = sum.bytesReceived = sum.transferSeconds = 0;
    if (addExactly(stats, &sum)) {
      entry->hasRest = true;
      entry->rest = sum;
      return;
    }
  } else if (addExactly(stats, &entry->rest)) {
    return;
  }
  // Merged behind what was gathered: the record exists by then, so the
  // template merges alone as the first one does.
  write(*entry, statistics);
  clearEntry(entry);
  entry->hasFirst = true;
  entry->first = stats;
}

void gatherCall(const FidoAddress& address, CallOutcome outcome, CountBuffer* buffer, LogStatistics* statistics) {
  const std::uint64_t key = packedAddress(address.zone, address.net, address.node, address.point);
  Entry* const entry = entryFor(buffer, key, statistics);
  std::int64_t& calls = entry->calls[static_cast<std::size_t>(outcome)];
  if (calls == std::numeric_limits<std::int64_t>::max()) {
    write(*entry, statistics);
    clearEntry(entry);
  }
  entry->hasCalls = true;
  entry->caller = address;
  ++entry->calls[static_cast<std::size_t>(outcome)];
}

void flushCounts(CountBuffer* buffer, LogStatistics* statistics) {
  for (std::size_t i = 0; i < buffer->count; ++i) write(buffer->entries[i], statistics);
  buffer->count = 0;
  buffer->next = 0;
}

unsigned entriesTaggedSse2(const CountBuffer& buffer, std::uint8_t tag) {
  const __m128i tags = _mm_load_si128(reinterpret_cast<const __m128i*>(buffer.tags.data()));
  const auto hits =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(tags, _mm_set1_epi8(static_cast<char>(tag)))));
  return hits & ((1u << buffer.count) - 1);
}

unsigned entriesTaggedPlain(const CountBuffer& buffer, std::uint8_t tag) {
  unsigned hits = 0;
  for (std::size_t i = 0; i < CountBuffer::Size; ++i) hits |= (buffer.tags[i] == tag ? 1u : 0u) << i;
  return hits & ((1u << buffer.count) - 1);
}
