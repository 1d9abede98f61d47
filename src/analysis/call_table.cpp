#include "analysis/call_table.h"

#include "analysis/node_list.h"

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
  std::vector<CallRow> rows;
  rows.reserve(table.rows.size());
  for (const auto& [key, row] : table.rows) rows.push_back(row);
  return rows;
}
