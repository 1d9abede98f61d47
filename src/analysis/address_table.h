// Records found by their FidoNet address while the log is scanned: the node
// list and the call table. Open addressing with the records in the slots
// themselves, so that finding a record costs one look into memory, not a
// look at an index and then one at the record: with tens of thousands of
// addresses that look is a cache miss, taken for every fourth log line.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/platform.h"

// The four numbers of an address as one key: zone, net, node, point.
constexpr std::uint64_t packedAddress(std::uint16_t zone, std::uint16_t net, std::uint16_t node, std::uint16_t point) {
  return (std::uint64_t{zone} << 48) | (std::uint64_t{net} << 32) | (std::uint64_t{node} << 16) | std::uint64_t{point};
}

// A hash of a 64-bit key in which every bit of the key and of the seed
// reaches every bit of the result: addresses that differ only in a few high
// or low bits (nets that are multiples of 16, say) still spread over the
// whole table.
constexpr std::uint64_t addressHash(std::uint64_t key, std::uint64_t seed) {
  std::uint64_t h = key ^ seed;
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  return h;
}

// The table's memory comes from allocateTableMemory.
template <typename T>
struct TableAllocator {
  using value_type = T;
  TableAllocator() = default;
  template <typename U>
  explicit TableAllocator(const TableAllocator<U>&) {}
  T* allocate(std::size_t n) { return static_cast<T*>(allocateTableMemory(n * sizeof(T))); }
  void deallocate(T* memory, std::size_t n) { releaseTableMemory(memory, n * sizeof(T)); }
  template <typename U>
  bool operator==(const TableAllocator<U>&) const {
    return true;
  }
};

// Record must have a function packedAddress(const Record&) that gives its
// key. Change the table only through addressRecord.
template <typename Record>
struct AddressTable {
  struct Slot {
    Record record{};
    bool used = false;
  };
  // A power of two long and at most three quarters used: with a hash that
  // spreads every key, a probe still ends within a few slots (which lie
  // side by side in memory) at a free one. Never empty: the slot for a key
  // can be computed (and fetched ahead) without a test.
  static constexpr std::size_t FirstSize = 64;
  std::vector<Slot, TableAllocator<Slot>> slots = std::vector<Slot, TableAllocator<Slot>>(FirstSize);
  std::size_t used = 0;
  // Mixed into every hash, so that no set of addresses written into a log
  // in advance can make the probe chains long. Any value gives the same
  // records; the scanner draws one per run.
  std::uint64_t hashSeed = 0;
};

namespace address_table_detail {

// The slot that holds the key's record, or the free slot where it belongs.
template <typename Record>
std::size_t slotOf(const AddressTable<Record>& table, std::uint64_t key) {
  const std::size_t mask = table.slots.size() - 1;
  for (std::size_t i = addressHash(key, table.hashSeed) & mask;; i = (i + 1) & mask) {
    const auto& slot = table.slots[i];
    if (!slot.used || packedAddress(slot.record) == key) return i;
  }
}

// Doubles the table, placing every record anew.
template <typename Record>
void grow(AddressTable<Record>* table) {
  decltype(table->slots) old(table->slots.size() * 2);
  old.swap(table->slots);
  for (const auto& slot : old) {
    if (slot.used) table->slots[slotOf(*table, packedAddress(slot.record))] = slot;
  }
}

}  // namespace address_table_detail

// The record of the key, or nullptr. Valid until the next addressRecord.
template <typename Record>
const Record* findRecord(const AddressTable<Record>& table, std::uint64_t key) {
  const auto& slot = table.slots[address_table_detail::slotOf(table, key)];
  return slot.used ? &slot.record : nullptr;
}

// The record of the key; when there is none, a new one is made of
// fresh() and *added set. Valid until the next call. Running out of memory
// here ends the run through the memory handler.
template <typename Record, typename Fresh>
Record* addressRecord(AddressTable<Record>* table, std::uint64_t key, Fresh fresh, bool* added) {
  if ((table->used + 1) * 4 > table->slots.size() * 3) address_table_detail::grow(table);
  auto& slot = table->slots[address_table_detail::slotOf(*table, key)];
  *added = !slot.used;
  if (!slot.used) {
    slot.record = fresh();
    slot.used = true;
    ++table->used;
  }
  return &slot.record;
}

// Every record, in no particular order.
template <typename Record>
std::vector<Record> allRecords(const AddressTable<Record>& table) {
  std::vector<Record> records;
  records.reserve(table.used);
  for (const auto& slot : table.slots) {
    if (slot.used) records.push_back(slot.record);
  }
  return records;
}
