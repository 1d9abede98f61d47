/*
 * Turns a line's facts into counts. An address or transfer line becomes a node template, which is
 * merged into the node list, and a transfer also goes into the traffic totals. countLine ties
 * these together by handing countLineWith the two callbacks that write straight to the tables.
 */
#include "analysis/log_statistics.h"

NodeStats nodeStatsOf(const LineFacts& facts) {
  // Every field given: a record zeroed first and then filled in cost a
  // string store for every line (bench/run.sh, the case of 10 addresses).
  const bool session = facts.kind == LineKind::Address;
  // Direction counts only for a transfer, so an address line leaves both flags false and adds no
  // bytes.
  const bool sent = !session && facts.direction == Direction::Sent;
  const bool received = !session && facts.direction == Direction::Received;
  return NodeStats{.zone = facts.address.zone,
                   .net = facts.address.net,
                   .node = facts.address.node,
                   .point = facts.address.point,
                   .sessions = session ? 1 : 0,
                   .bytesSent = sent ? facts.size : 0,
                   .bytesReceived = received ? facts.size : 0,
                   .transferSeconds = session ? 0 : facts.seconds};
}

void countTransfer(const LineFacts& facts, TrafficTotals* totals) {
  // Each class below must set both pointers, because they are dereferenced after the switch
  // without a test.
  std::int64_t* count = nullptr;
  std::int64_t* bytes = nullptr;
  TrafficTotals& t = *totals;
  const bool sent = facts.direction == Direction::Sent;
  switch (facts.trafficClass) {
    case TrafficClass::Mail:
      count = sent ? &t.mailSentCount : &t.mailReceivedCount;
      bytes = sent ? &t.mailSentBytes : &t.mailReceivedBytes;
      break;
    case TrafficClass::Arcmail:
      count = sent ? &t.arcmailSentCount : &t.arcmailReceivedCount;
      bytes = sent ? &t.arcmailSentBytes : &t.arcmailReceivedBytes;
      break;
    case TrafficClass::Files:
      count = sent ? &t.filesSentCount : &t.filesReceivedCount;
      bytes = sent ? &t.filesSentBytes : &t.filesReceivedBytes;
      break;
  }
  *count = saturatingAdd(*count, 1);
  *bytes = saturatingAdd(*bytes, facts.size);
}

void countNode(LogStatistics* statistics, const NodeStats& t) {
  // The merge stands first in the condition because it must run for every template. Zero sessions
  // mark a transfer's template: its new record starts with one session that no address line gave,
  // which a later append has to know.
  if (mergeNode(&statistics->nodes, t) && t.sessions == 0)
    statistics->nodesFirstMetInTransfers.push_back(packedAddress(t));
}

void countNodes(LogStatistics* statistics, const NodeStats& first, const NodeStats& then) {
  // Only first can create the record, so then's sessions play no part in the test.
  if (mergeNodes(&statistics->nodes, first, then) && first.sessions == 0) {
    statistics->nodesFirstMetInTransfers.push_back(packedAddress(first));
  }
}

void countLine(const LineFacts& facts, LogStatistics* statistics) {
  countLineWith(
      facts, statistics, [&](const NodeStats& stats) { countNode(statistics, stats); },
      [&](const FidoAddress& address, CallOutcome outcome) { countCall(&statistics->calls, address, outcome); });
}
