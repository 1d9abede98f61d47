// What the scanner left behind, in forms a test can compare: the node list
// as rows and the twelve traffic totals in their declared order.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/log_scanner.h"
#include "analysis/node_list.h"

// The list as "zone:net/node.point sessions/sent/received/seconds" rows.
inline std::vector<std::string> nodeListRows() {
  std::vector<std::string> rows;
  for (const NodeStats* r = nodeList.head; r != nullptr; r = r->next) {
    rows.push_back(std::to_string(r->zone) + ":" + std::to_string(r->net) + "/" +
                   std::to_string(r->node) + "." + std::to_string(r->point) + " " +
                   std::to_string(r->sessions) + "/" + std::to_string(r->bytesSent) + "/" +
                   std::to_string(r->bytesReceived) + "/" + std::to_string(r->transferSeconds));
  }
  return rows;
}

// The twelve totals in their declared order.
inline std::vector<std::int64_t> trafficTotalsInOrder() {
  const TrafficTotals& t = trafficTotals;
  return {t.mailSentCount,        t.mailSentBytes,        t.mailReceivedCount,
          t.mailReceivedBytes,    t.arcmailSentCount,     t.arcmailSentBytes,
          t.arcmailReceivedCount, t.arcmailReceivedBytes, t.filesSentCount,
          t.filesSentBytes,       t.filesReceivedCount,   t.filesReceivedBytes};
}
