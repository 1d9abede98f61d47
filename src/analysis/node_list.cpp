/*
 * Keeps one record per address and defines the order of the report's rows. Merging looks the
 * packed address up and either creates a record or adds to the one found. Sorting uses a single
 * 64-bit key, in which the net number is replaced by its rank as decimal text, taken from a table
 * built once.
 */
#include "analysis/node_list.h"

#include <array>
#include <cstddef>

namespace {

// Rank of every net number in the order of its decimal text (byte-wise, a
// proper beginning first): 0, 1, 10, 100, 1000, 10000, 10001, ... 9999.
// A pre-order walk of the decimal digit tree visits the numbers in exactly
// that order, so one walk fills the table.
struct NetTextRanks {
  std::array<std::uint16_t, 65536> rank{};
  NetTextRanks() {
    unsigned next = 0;
    // 0 is ranked outside the walk, since no other net number's text begins with 0.
    rank[0] = static_cast<std::uint16_t>(next++);
    for (unsigned first = 1; first <= 9; ++first) visit(first, &next);
  }
  // Ranks the number before all longer ones that begin with it. From 1 the walk goes to 10, 100,
  // 1000 and 10000, giving them ranks 1 to 5.
  void visit(unsigned number, unsigned* next) {
    rank[number] = static_cast<std::uint16_t>((*next)++);
    for (unsigned digit = 0; digit <= 9; ++digit) {
      const unsigned longer = number * 10 + digit;
      // Further digits only make the number larger, so the loop can end here: 6553 still reaches
      // 65535, but 65536 stops it.
      if (longer > 65535) return;
      visit(longer, next);
    }
  }
};

const NetTextRanks& netTextRanks() {
  static const NetTextRanks ranks;
  return ranks;
}

std::uint64_t orderKey(const NodeStats& s) { return reportOrderKey(s.zone, s.net, s.node, s.point); }

}  // namespace

// Zone takes the top 16 bits, then net rank, node and point, so comparing keys compares the fields
// in that order. Net 10 has rank 2 and net 2 has rank 11112, which puts 10 first.
std::uint64_t reportOrderKey(std::uint16_t zone, std::uint16_t net, std::uint16_t node, std::uint16_t point) {
  return (std::uint64_t{zone} << 48) | (std::uint64_t{netTextRanks().rank[net]} << 32) | (std::uint64_t{node} << 16) |
         std::uint64_t{point};
}

std::uint64_t reportOrderKey(std::uint64_t packed) {
  return reportOrderKey(static_cast<std::uint16_t>(packed >> 48), static_cast<std::uint16_t>(packed >> 32),
                        static_cast<std::uint16_t>(packed >> 16), static_cast<std::uint16_t>(packed));
}

bool goesAfter(const NodeStats& a, const NodeStats& b) { return orderKey(a) > orderKey(b); }

std::uint64_t packedAddress(const NodeStats& s) { return packedAddress(s.zone, s.net, s.node, s.point); }

const NodeStats* findNode(const NodeList& list, const NodeStats& t) { return findRecord(list, packedAddress(t)); }

NodeStats newNode(const NodeStats& t) {
  NodeStats n = t;
  n.sessions = 1;
  return n;
}

namespace {

void addCounters(NodeStats* r, const NodeStats& t) {
  r->bytesSent = saturatingAdd(r->bytesSent, t.bytesSent);
  r->bytesReceived = saturatingAdd(r->bytesReceived, t.bytesReceived);
  r->transferSeconds = saturatingAdd(r->transferSeconds, t.transferSeconds);
  r->sessions = saturatingAdd(r->sessions, t.sessions);
}

}  // namespace

bool mergeNode(NodeList* list, const NodeStats& t) {
  bool added = false;
  NodeStats* const r = addressRecord(
      list, packedAddress(t), [&t] { return newNode(t); }, &added);
  // A new record already holds the template's counters; adding them again would count the line
  // twice.
  if (!added) addCounters(r, t);
  return added;
}

bool mergeNodes(NodeList* list, const NodeStats& first, const NodeStats& then) {
  bool added = false;
  NodeStats* const r = addressRecord(
      list, packedAddress(first), [&first] { return newNode(first); }, &added);
  if (!added) addCounters(r, first);
  // Added whether or not the record is new. If first is a transfer that creates the record and
  // then carries 2 sessions, the record ends with 3.
  addCounters(r, then);
  return added;
}

std::vector<NodeStats> nodesInOrder(const NodeList& list) { return recordsInReportOrder(list); }
