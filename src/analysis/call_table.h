// How the calls went, per remote address: sessions that ended OK or failed,
// in each direction, as binkd's session-end and connection lines tell it.
// Kept apart from the node list: a call line must not make a node record
// (which would start with one session and shift every later count).
#pragma once
#include <cstdint>
#include <map>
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

// One row per address, keyed in report order (the node list's order).
// Call lines are few (one or two per session), so an ordered map serves.
struct CallTable {
  std::map<std::uint64_t, CallRow> rows;
};

// Adds one call of the outcome to the address's row (64-bit, saturating).
void countCall(CallTable* table, const FidoAddress& address, CallOutcome outcome);
// The rows in report order: zone, net as text, node, point.
std::vector<CallRow> callsInOrder(const CallTable& table);
