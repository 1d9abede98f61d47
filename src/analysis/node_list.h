// Per-address statistics: one record per remote address, found by a hash
// of the address while the log is scanned, and put in report order
// (goesAfter) once, when the report asks for them.
#pragma once
#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "analysis/address_table.h"

// One address's counters; also the template a line gives (nodeStatsOf).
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

  bool operator==(const NodeStats&) const = default;
};

// a + b, held at the int64 limit instead of overflowing: a counter that has
// reached 2^63 - 1 stays there (no wrap into a negative count). The same rule
// serves every counter of the statistics and the traffic totals.
constexpr std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
  // One add and a test of its overflow flag: it runs several times for
  // every line that counts.
  std::int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

std::uint64_t packedAddress(const NodeStats& s);

// The records of one run, one per address. Change it only through
// mergeNode (or mergeNodes).
using NodeList = AddressTable<NodeStats>;

// True when a must stand behind b: zone, then net compared as decimal text
// (10 before 9), then node, then point.
bool goesAfter(const NodeStats& a, const NodeStats& b);
// That order as one number: a goes after b exactly when its key is greater.
std::uint64_t reportOrderKey(std::uint16_t zone, std::uint16_t net, std::uint16_t node, std::uint16_t point);
// The same for an address as packedAddress packs it.
std::uint64_t reportOrderKey(std::uint64_t packed);
// The table's records in report order (by reportOrderKey of their address),
// sorted once: the node list's rows and the call table's.
template <typename Record>
std::vector<Record> recordsInReportOrder(const AddressTable<Record>& table) {
  std::vector<std::pair<std::uint64_t, Record>> keyed;
  keyed.reserve(table.used);
  for (const Record& record : allRecords(table)) keyed.emplace_back(reportOrderKey(packedAddress(record)), record);
  // One record per address, so no two keys are equal.
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Record> ordered;
  ordered.reserve(keyed.size());
  for (const auto& [key, record] : keyed) ordered.push_back(record);
  return ordered;
}
// How many addresses the list holds.
inline std::size_t nodeCount(const NodeList& list) { return list.used; }
// The record of the template's address, or nullptr. Valid until the next
// merge.
const NodeStats* findNode(const NodeList& list, const NodeStats& t);
// A copy of the template with sessions 1: an address first met in a
// transfer line (whose template carries 0 sessions) starts with one session.
NodeStats newNode(const NodeStats& t);
// Adds the template's counters (saturatingAdd) to its address's record, or
// adds newNode(t) as a new record; true then.
bool mergeNode(NodeList* list, const NodeStats& t);
// mergeNode(first), then mergeNode(then) of the same address, with one look
// into the table (a summed run of an address's counts meets the list so);
// true when the record was made.
bool mergeNodes(NodeList* list, const NodeStats& first, const NodeStats& then);
// Every record, in goesAfter order: the order of the report's rows.
std::vector<NodeStats> nodesInOrder(const NodeList& list);
