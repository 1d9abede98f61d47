// Per-address statistics: one record per remote address, kept in one
// singly linked list in goesAfter order at all times, so the report prints
// it from head to end. An index beside the list makes a merge O(log n).
#pragma once
#include <cstdint>
#include <limits>

// One address's counters; also the template the scanner fills per line.
// Counters are 64-bit: a week of a busy system's traffic exceeds 2 GiB.
struct NodeStats {
  std::uint16_t zone = 0;
  std::uint16_t net = 0;
  std::uint16_t node = 0;
  std::uint16_t point = 0;
  std::int64_t sessions = 0;
  std::int64_t bytesSent = 0;
  std::int64_t bytesReceived = 0;
  std::int64_t transferSeconds = 0;  // estimated, whole seconds
  NodeStats* next = nullptr;
};

// a + b, held at the int64 limit instead of overflowing: a counter that has
// reached 2^63 - 1 stays there (no wrap into a negative count). The same rule
// serves every counter of the statistics and the traffic totals.
constexpr std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
  if (b > 0 && a > std::numeric_limits<std::int64_t>::max() - b) {
    return std::numeric_limits<std::int64_t>::max();
  }
  if (b < 0 && a < std::numeric_limits<std::int64_t>::min() - b) {
    return std::numeric_limits<std::int64_t>::min();
  }
  return a + b;
}

// The run's one list. head and lastFound are the list itself; the index
// (private to node_list.cpp) only speeds up findNode and insertSorted.
struct NodeList {
  NodeStats* head = nullptr;
  NodeStats* lastFound = nullptr;  // left by findNode on the record found
};
extern NodeList nodeList;

// True when a must stand behind b: zone, then net compared as decimal text
// (10 before 9), then node, then point.
bool goesAfter(const NodeStats& a, const NodeStats& b);
// True when a record of the template's address exists; lastFound then
// designates it (nullptr otherwise). The index follows nodeList as long as
// the list changes only through these routines; when nodeList.head was set
// by other means, the index is rebuilt from the list at the next call.
bool findNode(const NodeStats& t);
// Allocated copy of the template with sessions 1 and next nullptr.
NodeStats* newNode(const NodeStats& t);
// Inserts newNode(t) before the first record it does not go after. On
// &nodeList.head the index finds the place; any other list is walked.
void insertSorted(const NodeStats& t, NodeStats** head);
// Adds the template's counters (saturatingAdd) to its address's record, or
// inserts it.
void mergeNode(const NodeStats& t);
// Empties the list (head first) and releases every record.
void clearNodeList();
