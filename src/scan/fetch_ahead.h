// Hints to the processor to fetch memory some steps before the vector
// engines use it: a log line's bytes, a table's slot.
#pragma once
#include <cstdint>

#include "analysis/address_table.h"

// Asks the processor to fetch the cache line of the byte, for a use some
// steps later: a hint, with no other effect. On x86-64 the instruction is
// written out: GCC 12 drops a __builtin_prefetch in most of the forms the
// callers take (templates, lambdas).
inline void fetchAhead(const void* byte) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(byte)));
#else
  __builtin_prefetch(byte);
#endif
}

// Fetches the slot a search for the key looks at first, for an
// addressRecord some steps later: both its ends, since a slot may span two
// cache lines.
template <typename Record>
void prefetchRecord(const AddressTable<Record>& table, std::uint64_t key) {
  const auto& slot = table.slots[addressHash(key, table.hashSeed) & (table.slots.size() - 1)];
  fetchAhead(&slot);
  fetchAhead(reinterpret_cast<const char*>(&slot) + sizeof slot - 1);
}
