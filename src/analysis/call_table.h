// How the calls went, per remote address: sessions that ended OK or failed,
// in each direction, as binkd's session-end and connection lines tell it.
// Kept apart from the node list: a call line must not make a node record
// (which would start with one session and shift every later count).
#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "analysis/address.h"

struct CallCounts {
  std::int64_t incomingOk = 0;
  std::int64_t incomingFailed = 0;
  std::int64_t outgoingOk = 0;
  std::int64_t outgoingFailed = 0;  // calls that never connected included

  bool operator==(const CallCounts&) const = default;
};

struct CallRow {
  FidoAddress address;
  CallCounts counts;
};

enum class CallOutcome { IncomingOk, IncomingFailed, OutgoingOk, OutgoingFailed };

// One row per address, keyed by the address's report-order key and hashed
// as the node list hashes (on every bit, with a seed drawn per run), so a
// log full of addresses written to collide stays linear.
struct AddressKeyHash {
  std::uint64_t seed = 0;
  std::size_t operator()(std::uint64_t key) const;
};
struct CallTable {
  std::unordered_map<std::uint64_t, CallRow, AddressKeyHash> rows;
};

// Adds one call of the outcome to the address's row (64-bit, saturating).
void countCall(CallTable* table, const FidoAddress& address, CallOutcome outcome);
// The rows in report order (zone, net as text, node, point), sorted once.
std::vector<CallRow> callsInOrder(const CallTable& table);
