#include "analysis/call_table.h"

#include <algorithm>

#include "analysis/node_list.h"

std::uint64_t packedAddress(const CallRow& row) {
  return packedAddress(row.address.zone, row.address.net, row.address.node, row.address.point);
}

void countCall(CallTable* table, const FidoAddress& address, CallOutcome outcome) {
  bool added = false;
  CallRow& row = *addressRecord(table, packedAddress(address.zone, address.net, address.node, address.point),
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
  *counter = saturatingAdd(*counter, 1);
}

std::vector<CallRow> callsInOrder(const CallTable& table) {
  std::vector<std::pair<std::uint64_t, CallRow>> keyed;
  keyed.reserve(table.used);
  for (const CallRow& row : allRecords(table)) {
    keyed.emplace_back(reportOrderKey(row.address.zone, row.address.net, row.address.node, row.address.point), row);
  }
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<CallRow> rows;
  rows.reserve(keyed.size());
  for (const auto& [key, row] : keyed) rows.push_back(row);
  return rows;
}
