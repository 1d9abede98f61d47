/*
 * Tallies call outcomes per remote address: countCall finds or makes the row under the address's
 * packed key, then raises the one counter the outcome picks.
 */
#include "analysis/call_table.h"

#include "analysis/node_list.h"

// Gives the same key countCall builds from the bare address.
std::uint64_t packedAddress(const CallRow& row) {
  return packedAddress(row.address.zone, row.address.net, row.address.node, row.address.point);
}

void countCall(CallTable* table, const FidoAddress& address, CallOutcome outcome, std::int64_t calls) {
  bool added = false;
  // A new row starts with zero counts, so first and later calls take the same path; added is not
  // read afterwards.
  CallRow& row = *addressRecord(
      table, packedAddress(address.zone, address.net, address.node, address.point),
      [&address] { return CallRow{.address = address, .counts = {}}; }, &added);
  std::int64_t* counter = nullptr;
  switch (outcome) {
    case CallOutcome::IncomingOk:
      counter = &row.counts.incomingOk;
      break;
    case CallOutcome::IncomingFailed:
      counter = &row.counts.incomingFailed;
      break;
    case CallOutcome::OutgoingOk:
      counter = &row.counts.outgoingOk;
      break;
    case CallOutcome::OutgoingFailed:
      counter = &row.counts.outgoingFailed;
      break;
  }
  *counter = saturatingAdd(*counter, calls);
}

std::vector<CallRow> callsInOrder(const CallTable& table) { return recordsInReportOrder(table); }
