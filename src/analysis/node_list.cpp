#include "analysis/node_list.h"

#include <array>
#include <cstddef>
#include <iterator>
#include <map>
#include <vector>

NodeList nodeList;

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

// goesAfter as one number: a goes after b exactly when its key is greater.
std::uint64_t orderKey(const NodeStats& s) {
  return (std::uint64_t{s.zone} << 48) | (std::uint64_t{netTextRanks().rank[s.net]} << 32) |
         (std::uint64_t{s.node} << 16) | std::uint64_t{s.point};
}

// The index beside nodeList: an open-addressing hash table from the address
// to its first record in list order (what the linear search would find),
// and an ordered map from the goesAfter key to the records, which gives the
// predecessor of a new record. Equal keys only arise when insertSorted is
// called directly for an address that exists; the multimap keeps them in
// list order.
struct NodeIndex {
  struct Slot {
    std::uint64_t key = 0;
    NodeStats* record = nullptr;  // nullptr: free slot
  };
  std::vector<Slot> slots;
  std::size_t used = 0;
  std::multimap<std::uint64_t, NodeStats*> byOrder;
  NodeStats* indexedHead = nullptr;  // the head the index describes
  // The last few records found: a hub's log interleaves a handful of
  // sessions at a time, so most lookups hit here and never touch the big
  // table (which, with tens of thousands of addresses, is not in cache).
  static constexpr std::size_t RecentSize = 8;
  std::uint64_t recentKeys[RecentSize] = {};
  NodeStats* recent[RecentSize] = {};
  std::size_t recentNext = 0;
};
NodeIndex nodeIndex;

std::size_t slotOf(std::uint64_t key, std::size_t mask) {
  // Fibonacci hashing spreads the packed address over the table.
  return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 17) & mask;
}

NodeStats* hashFind(std::uint64_t key) {
  if (nodeIndex.slots.empty()) return nullptr;
  const std::size_t mask = nodeIndex.slots.size() - 1;
  for (std::size_t i = slotOf(key, mask);; i = (i + 1) & mask) {
    const NodeIndex::Slot& slot = nodeIndex.slots[i];
    if (slot.record == nullptr) return nullptr;
    if (slot.key == key) return slot.record;
  }
}

void hashStore(std::uint64_t key, NodeStats* record, std::vector<NodeIndex::Slot>* slots) {
  const std::size_t mask = slots->size() - 1;
  for (std::size_t i = slotOf(key, mask);; i = (i + 1) & mask) {
    NodeIndex::Slot& slot = (*slots)[i];
    if (slot.record == nullptr || slot.key == key) {
      slot.key = key;
      slot.record = record;
      return;
    }
  }
}

// Sets the record of the key (replacing an earlier one), growing the table
// so that it stays at most half full.
void hashPut(std::uint64_t key, NodeStats* record) {
  if ((nodeIndex.used + 1) * 2 > nodeIndex.slots.size()) {
    std::vector<NodeIndex::Slot> bigger(nodeIndex.slots.empty() ? 64 : nodeIndex.slots.size() * 2);
    for (const NodeIndex::Slot& slot : nodeIndex.slots) {
      if (slot.record != nullptr) hashStore(slot.key, slot.record, &bigger);
    }
    nodeIndex.slots.swap(bigger);
  }
  if (hashFind(key) == nullptr) ++nodeIndex.used;
  hashStore(key, record, &nodeIndex.slots);
}

void forgetRecent() {
  for (NodeStats*& r : nodeIndex.recent) r = nullptr;
  nodeIndex.recentNext = 0;
}

NodeStats* recentFind(std::uint64_t key) {
  for (std::size_t i = 0; i < NodeIndex::RecentSize; ++i) {
    if (nodeIndex.recent[i] != nullptr && nodeIndex.recentKeys[i] == key) return nodeIndex.recent[i];
  }
  return nullptr;
}

void rememberRecent(std::uint64_t key, NodeStats* record) {
  nodeIndex.recentKeys[nodeIndex.recentNext] = key;
  nodeIndex.recent[nodeIndex.recentNext] = record;
  nodeIndex.recentNext = (nodeIndex.recentNext + 1) % NodeIndex::RecentSize;
}

void dropIndex() {
  std::vector<NodeIndex::Slot>().swap(nodeIndex.slots);
  nodeIndex.used = 0;
  nodeIndex.byOrder.clear();
  nodeIndex.indexedHead = nullptr;
  forgetRecent();
}

// Rebuilds the index when nodeList.head was changed behind its back (for
// example a list built by hand, or a head simply set to nullptr).
void syncIndex() {
  if (nodeList.head == nodeIndex.indexedHead) return;
  dropIndex();
  for (NodeStats* r = nodeList.head; r != nullptr; r = r->next) {
    const std::uint64_t key = addressKey(*r);
    if (hashFind(key) == nullptr) hashPut(key, r);
    nodeIndex.byOrder.emplace(orderKey(*r), r);
  }
  nodeIndex.indexedHead = nodeList.head;
}

void linkAfter(NodeStats* prev, NodeStats* n, NodeStats** head) {
  if (prev == nullptr) {
    n->next = *head;
    *head = n;
  } else {
    n->next = prev->next;
    prev->next = n;
  }
}

}  // namespace

bool goesAfter(const NodeStats& a, const NodeStats& b) { return orderKey(a) > orderKey(b); }

bool findNode(const NodeStats& t) {
  syncIndex();
  const std::uint64_t key = addressKey(t);
  NodeStats* hit = recentFind(key);
  if (hit == nullptr) {
    hit = hashFind(key);
    if (hit != nullptr) rememberRecent(key, hit);
  }
  nodeList.lastFound = hit;
  return hit != nullptr;
}

NodeStats* newNode(const NodeStats& t) {
  // Running out of memory here ends the run through the memory handler.
  auto* n = new NodeStats;
  n->zone = t.zone;
  n->net = t.net;
  n->node = t.node;
  n->point = t.point;
  n->sessions = 1;
  n->bytesSent = t.bytesSent;
  n->bytesReceived = t.bytesReceived;
  n->transferSeconds = t.transferSeconds;
  n->next = nullptr;
  return n;
}

void insertSorted(const NodeStats& t, NodeStats** head) {
  NodeStats* n = newNode(t);
  if (head != &nodeList.head) {
    NodeStats* prev = nullptr;
    NodeStats* cur = *head;
    while (cur != nullptr && goesAfter(*n, *cur)) {
      prev = cur;
      cur = cur->next;
    }
    linkAfter(prev, n, head);
    return;
  }
  syncIndex();
  const std::uint64_t key = orderKey(*n);
  // The first record that n does not go after; n goes right before it.
  const auto place = nodeIndex.byOrder.lower_bound(key);
  NodeStats* prev = place == nodeIndex.byOrder.begin() ? nullptr : std::prev(place)->second;
  linkAfter(prev, n, head);
  nodeIndex.byOrder.emplace_hint(place, key, n);
  // n now stands before any equal record, so it is the one findNode finds.
  hashPut(addressKey(*n), n);
  forgetRecent();  // n may now be the first record of its address
  nodeIndex.indexedHead = nodeList.head;
}

void mergeNode(const NodeStats& t) {
  if (findNode(t)) {
    NodeStats& r = *nodeList.lastFound;
    r.bytesSent = saturatingAdd(r.bytesSent, t.bytesSent);
    r.bytesReceived = saturatingAdd(r.bytesReceived, t.bytesReceived);
    r.transferSeconds = saturatingAdd(r.transferSeconds, t.transferSeconds);
    r.sessions = saturatingAdd(r.sessions, t.sessions);
  } else {
    insertSorted(t, &nodeList.head);
  }
}

void clearNodeList() {
  NodeStats* r = nodeList.head;
  while (r != nullptr) {
    NodeStats* next = r->next;
    delete r;
    r = next;
  }
  nodeList.head = nullptr;
  nodeList.lastFound = nullptr;
  dropIndex();
}
