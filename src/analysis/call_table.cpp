#include "analysis/call_table.h"

#include <algorithm>

#include "analysis/node_list.h"

std::size_t AddressKeyHash::operator()(std::uint64_t key) const {
  return static_cast<std::size_t>(addressHash(key, seed));
}

void countCall(CallTable* table, const FidoAddress& address, CallOutcome outcome) {
  CallRow& row = table->rows[reportOrderKey(address.zone, address.net, address.node, address.point)];
  row.address = address;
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
  *counter = saturatingAdd(*counter, 1);
}

std::vector<CallRow> callsInOrder(const CallTable& table) {
  std::vector<std::pair<std::uint64_t, const CallRow*>> keyed;
  keyed.reserve(table.rows.size());
  for (const auto& [key, row] : table.rows) keyed.emplace_back(key, &row);
  std::sort(keyed.begin(), keyed.end());
  std::vector<CallRow> rows;
  rows.reserve(keyed.size());
  for (const auto& [key, row] : keyed) rows.push_back(*row);
  return rows;
}
