#include "analysis/log_statistics.h"

NodeStats nodeStatsOf(const LineFacts& facts) {
  NodeStats stats;
  stats.zone = facts.address.zone;
  stats.net = facts.address.net;
  stats.node = facts.address.node;
  stats.point = facts.address.point;
  if (facts.kind == LineKind::Address) {
    stats.sessions = 1;
    return stats;
  }
  if (facts.direction == Direction::Received) {
    stats.bytesReceived = facts.size;
  } else {
    stats.bytesSent = facts.size;
  }
  stats.transferSeconds = facts.seconds;
  return stats;
}

void countTransfer(const LineFacts& facts, TrafficTotals* totals) {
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

void countLine(const LineFacts& facts, LogStatistics* statistics) {
  switch (facts.kind) {
    case LineKind::Other:
      return;
    case LineKind::Address:
      if (facts.addressParsed) mergeNode(&statistics->nodes, nodeStatsOf(facts));
      return;
    case LineKind::Received:
    case LineKind::Sent:
      if (facts.addressParsed) mergeNode(&statistics->nodes, nodeStatsOf(facts));
      // The totals count the file even when its address does not parse.
      countTransfer(facts, &statistics->totals);
      return;
    case LineKind::SessionDone:
    case LineKind::Connection:
      if (facts.isCall && facts.addressParsed) countCall(&statistics->calls, facts.address, facts.outcome);
      return;
  }
}
