// How the calls went, per remote address: sessions that ended OK or failed,
// in each direction, as binkd's session-end and connection lines tell it.
// Kept apart from the node list: a call line must not make a node record
// (which would start with one session and shift every later count).
#pragma once
#include <cstdint>
#include <vector>

#include "analysis/address.h"
#include "analysis/address_table.h"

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

  bool operator==(const CallRow&) const = default;
};

enum class CallOutcome : std::uint8_t { IncomingOk, IncomingFailed, OutgoingOk, OutgoingFailed };

std::uint64_t packedAddress(const CallRow& row);

// One row per address, hashed as the node list is (on every bit, with a
// seed drawn per run), so a log full of addresses written to collide stays
// linear.
using CallTable = AddressTable<CallRow>;

// Adds calls (one unless given) of the outcome to the address's row
// (64-bit, saturating). Change the table only through countCall.
void countCall(CallTable* table, const FidoAddress& address, CallOutcome outcome, std::int64_t calls = 1);
// How many addresses the table holds.
inline std::size_t callCount(const CallTable& table) { return table.used; }
// The rows in report order (zone, net as text, node, point), sorted once.
std::vector<CallRow> callsInOrder(const CallTable& table);
