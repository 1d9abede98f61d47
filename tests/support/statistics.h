// Statistics for tests: NodeStats built in one call, node lists built
// through mergeNode, and what a scan left behind in forms a test can
// compare (the list as rows, the twelve totals in their declared order).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/call_table.h"
#include "analysis/log_statistics.h"
#include "analysis/node_list.h"

inline NodeStats nodeStats(std::uint16_t zone, std::uint16_t net, std::uint16_t node, std::uint16_t point,
                           std::int64_t sessions = 1, std::int64_t sent = 0, std::int64_t received = 0,
                           std::int64_t seconds = 0) {
  NodeStats s;
  s.zone = zone;
  s.net = net;
  s.node = node;
  s.point = point;
  s.sessions = sessions;
  s.bytesSent = sent;
  s.bytesReceived = received;
  s.transferSeconds = seconds;
  return s;
}

// A list holding exactly these records (one per address, sessions >= 1),
// made the only way a list is made: the first merge brings the counters
// and one session, a second one the remaining sessions.
inline NodeList nodeListOf(const std::vector<NodeStats>& records) {
  NodeList list;
  for (const NodeStats& r : records) {
    mergeNode(&list, r);
    if (r.sessions > 1) mergeNode(&list, nodeStats(r.zone, r.net, r.node, r.point, r.sessions - 1));
  }
  return list;
}

inline std::string addressOf(const NodeStats& s) {
  return std::to_string(s.zone) + ":" + std::to_string(s.net) + "/" + std::to_string(s.node) + "." +
         std::to_string(s.point);
}

// The list in report order as "zone:net/node.point sessions/sent/received/seconds" rows.
inline std::vector<std::string> nodeListRows(const NodeList& list) {
  std::vector<std::string> rows;
  for (const NodeStats& r : nodesInOrder(list)) {
    rows.push_back(addressOf(r) + " " + std::to_string(r.sessions) + "/" + std::to_string(r.bytesSent) + "/" +
                   std::to_string(r.bytesReceived) + "/" + std::to_string(r.transferSeconds));
  }
  return rows;
}

// The call table in report order as "zone:net/node.point in-ok/in-failed/out-ok/out-failed" rows.
inline std::vector<std::string> callTableRows(const CallTable& table) {
  std::vector<std::string> rows;
  for (const CallRow& r : callsInOrder(table)) {
    const FidoAddress& a = r.address;
    rows.push_back(std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" + std::to_string(a.node) + "." +
                   std::to_string(a.point) + " " + std::to_string(r.counts.incomingOk) + "/" +
                   std::to_string(r.counts.incomingFailed) + "/" + std::to_string(r.counts.outgoingOk) + "/" +
                   std::to_string(r.counts.outgoingFailed));
  }
  return rows;
}

// The twelve totals in their declared order.
inline std::vector<std::int64_t> trafficTotalsInOrder(const TrafficTotals& t) {
  return {t.mailSentCount,    t.mailSentBytes,    t.mailReceivedCount,    t.mailReceivedBytes,
          t.arcmailSentCount, t.arcmailSentBytes, t.arcmailReceivedCount, t.arcmailReceivedBytes,
          t.filesSentCount,   t.filesSentBytes,   t.filesReceivedCount,   t.filesReceivedBytes};
}

// Two scans' statistics alike in everything the report shows: the node
// rows, the totals, the days, the hours, the calls, the period, the lines.
inline void expectSameStatistics(const LogStatistics& expected, const LogStatistics& got) {
  EXPECT_EQ(nodeListRows(expected.nodes), nodeListRows(got.nodes));
  EXPECT_EQ(expected.totals, got.totals);
  EXPECT_EQ(expected.days.rows, got.days.rows);
  EXPECT_EQ(expected.hours, got.hours);
  EXPECT_EQ(callTableRows(expected.calls), callTableRows(got.calls));
  EXPECT_EQ(expected.periodStart, got.periodStart);
  EXPECT_EQ(expected.periodEnd, got.periodEnd);
  EXPECT_EQ(expected.lines, got.lines);
}
