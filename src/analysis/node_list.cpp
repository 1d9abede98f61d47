#include "analysis/node_list.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

namespace {

// Rank of every net number in the order of its decimal text (byte-wise, a
// proper beginning first): 0, 1, 10, 100, 1000, 10000, 10001, ... 9999.
// A pre-order walk of the decimal digit tree visits the numbers in exactly
// that order, so one walk fills the table.
struct NetTextRanks {
  std::array<std::uint16_t, 65536> rank{};
  NetTextRanks() {
    unsigned next = 0;
    rank[0] = static_cast<std::uint16_t>(next++);
    for (unsigned first = 1; first <= 9; ++first) visit(first, &next);
  }
  void visit(unsigned number, unsigned* next) {
    rank[number] = static_cast<std::uint16_t>((*next)++);
    for (unsigned digit = 0; digit <= 9; ++digit) {
      const unsigned longer = number * 10 + digit;
      if (longer > 65535) return;
      visit(longer, next);
    }
  }
};

const NetTextRanks& netTextRanks() {
  static const NetTextRanks ranks;
  return ranks;
}

std::uint64_t addressKey(const NodeStats& s) {
  return (std::uint64_t{s.zone} << 48) | (std::uint64_t{s.net} << 32) |
         (std::uint64_t{s.node} << 16) | std::uint64_t{s.point};
}

std::uint64_t orderKey(const NodeStats& s) { return reportOrderKey(s.zone, s.net, s.node, s.point); }

constexpr std::uint32_t FreeSlot = 0;
constexpr std::size_t FirstTableSize = 64;

// The slot that holds the key's record, or the free slot where it belongs.
std::size_t slotFor(const NodeList& list, std::uint64_t key) {
  const std::size_t mask = list.slots.size() - 1;
  for (std::size_t i = addressHash(key, list.hashSeed) & mask;; i = (i + 1) & mask) {
    const std::uint32_t slot = list.slots[i];
    if (slot == FreeSlot || addressKey(list.records[slot - 1]) == key) return i;
  }
}

// Doubles the table (or makes the first one), placing every record anew.
void growSlots(NodeList* list) {
  const std::size_t size = list->slots.empty() ? FirstTableSize : list->slots.size() * 2;
  list->slots.assign(size, FreeSlot);
  for (std::size_t index = 0; index < list->records.size(); ++index) {
    list->slots[slotFor(*list, addressKey(list->records[index]))] =
        static_cast<std::uint32_t>(index + 1);
  }
}

}  // namespace

std::uint64_t reportOrderKey(std::uint16_t zone, std::uint16_t net, std::uint16_t node,
                             std::uint16_t point) {
  return (std::uint64_t{zone} << 48) | (std::uint64_t{netTextRanks().rank[net]} << 32) |
         (std::uint64_t{node} << 16) | std::uint64_t{point};
}

bool goesAfter(const NodeStats& a, const NodeStats& b) { return orderKey(a) > orderKey(b); }

// Addresses that differ only in a few high or low bits (nets that are
// multiples of 16, say) still spread over the whole table.
std::uint64_t addressHash(std::uint64_t key, std::uint64_t seed) {
  std::uint64_t h = key ^ seed;
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  return h;
}

const NodeStats* findNode(const NodeList& list, const NodeStats& t) {
  if (list.slots.empty()) return nullptr;
  const std::uint32_t slot = list.slots[slotFor(list, addressKey(t))];
  return slot == FreeSlot ? nullptr : &list.records[slot - 1];
}

NodeStats newNode(const NodeStats& t) {
  NodeStats n = t;
  n.sessions = 1;
  return n;
}

void mergeNode(NodeList* list, const NodeStats& t) {
  // At most half full, so every probe chain ends soon at a free slot.
  if ((list->records.size() + 1) * 2 > list->slots.size()) growSlots(list);
  const std::size_t at = slotFor(*list, addressKey(t));
  const std::uint32_t slot = list->slots[at];
  if (slot == FreeSlot) {
    // Running out of memory here ends the run through the memory handler.
    list->records.push_back(newNode(t));
    list->slots[at] = static_cast<std::uint32_t>(list->records.size());
    return;
  }
  NodeStats& r = list->records[slot - 1];
  r.bytesSent = saturatingAdd(r.bytesSent, t.bytesSent);
  r.bytesReceived = saturatingAdd(r.bytesReceived, t.bytesReceived);
  r.transferSeconds = saturatingAdd(r.transferSeconds, t.transferSeconds);
  r.sessions = saturatingAdd(r.sessions, t.sessions);
}

std::vector<NodeStats> nodesInOrder(const NodeList& list) {
  std::vector<std::pair<std::uint64_t, std::uint32_t>> keys;
  keys.reserve(list.records.size());
  for (std::size_t index = 0; index < list.records.size(); ++index) {
    keys.emplace_back(orderKey(list.records[index]), static_cast<std::uint32_t>(index));
  }
  // One record per address, so no two keys are equal.
  std::sort(keys.begin(), keys.end());
  std::vector<NodeStats> ordered;
  ordered.reserve(keys.size());
  for (const auto& [key, index] : keys) ordered.push_back(list.records[index]);
  return ordered;
}
