// The whole scan of a log written the simple way, for tests and fuzz
// targets to hold the product's scanLog on every engine to: lines split
// one by one, words by nthWordView, a transfer's tail by its regular
// expression, numbers by textToLongLong and textToReal, the class by the
// extension lists, addresses by their delimiters (plain_address.h), every
// line merged into the tables at once. Slow, and meant to be.
#pragma once
#include <cmath>
#include <cstdint>
#include <limits>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/address.h"
#include "analysis/log_statistics.h"
#include "support/model_lines.h"
#include "support/plain_address.h"
#include "support/plain_line_kind.h"
#include "text/real_number.h"
#include "text/text.h"

inline TrafficClass plainClass(std::string_view name) {
  const Text extension = upperCase(fileExtension(name));
  if (!extension.empty() && MailExtensions.find(extension) != std::string_view::npos) return TrafficClass::Mail;
  const Text day = extension.substr(0, 2);
  if (!day.empty() && ArcmailDays.find(day) != std::string_view::npos) return TrafficClass::Arcmail;
  return TrafficClass::Files;
}

inline std::int64_t plainSize(std::string_view text) {
  std::int64_t value = 0;
  return textToLongLong(text, &value) ? value : 0;
}
inline double plainRate(std::string_view text) {
  double value = 0;
  return textToReal(text, &value) ? value : 0;
}
inline std::int64_t plainSeconds(std::int64_t size, double rate) {
  if (!(rate > 0)) return 0;
  const double seconds = std::round(static_cast<double>(size) / rate);
  if (std::isnan(seconds)) return 0;
  if (seconds >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
  if (seconds < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(seconds);
}

inline void plainAddToTotals(TrafficClass trafficClass, bool sent, std::int64_t size, TrafficTotals* t) {
  std::int64_t* count = nullptr;
  std::int64_t* bytes = nullptr;
  if (trafficClass == TrafficClass::Mail) {
    count = sent ? &t->mailSentCount : &t->mailReceivedCount;
    bytes = sent ? &t->mailSentBytes : &t->mailReceivedBytes;
  } else if (trafficClass == TrafficClass::Arcmail) {
    count = sent ? &t->arcmailSentCount : &t->arcmailReceivedCount;
    bytes = sent ? &t->arcmailSentBytes : &t->arcmailReceivedBytes;
  } else {
    count = sent ? &t->filesSentCount : &t->filesReceivedCount;
    bytes = sent ? &t->filesSentBytes : &t->filesReceivedBytes;
  }
  *count = saturatingAdd(*count, 1);
  *bytes = saturatingAdd(*bytes, size);
}

// A transfer line: the name from word 7 to the tail binkd writes,
// "(SIZE, RATE CPS, ADDRESS)", read in the line's last 255 bytes; without
// such a tail, or when word 7 does not stand before it, the words of the
// first 255 bytes.
inline std::int64_t plainTransfer(std::string_view line, bool sent, LogStatistics* statistics) {
  static const std::regex Tail(R"(\((\d{1,19}), +(\d+(\.\d+)?) +CPS, +([^ ()]+)\) *$)");
  const std::string_view head = firstTextBytes(line);
  const std::size_t tailOffset = line.size() - firstTextBytes(line).size();
  const std::string tail(line.substr(tailOffset));
  const std::string_view word7 = nthWordView(7, head, makeCharSet(" "));
  std::string name, sizeText, rateText, addressText;
  std::smatch match;
  const std::size_t nameStart = word7.empty() ? head.size() : static_cast<std::size_t>(word7.data() - line.data());
  if (nameStart < head.size() && std::regex_search(tail, match, Tail) &&
      nameStart < tailOffset + static_cast<std::size_t>(match.position(0))) {
    const std::size_t from = nameStart > tailOffset ? nameStart - tailOffset : 0;
    name = tail.substr(from, static_cast<std::size_t>(match.position(0)) - from);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    sizeText = match[1];
    rateText = match[2];
    addressText = match[4];
  } else {
    name = nthWordView(7, head, makeCharSet(" "));
    const std::string_view sizeWord = nthWordView(8, head, makeCharSet(" "));
    if (sizeWord.size() >= 3) sizeText = sizeWord.substr(1, sizeWord.size() - 2);
    rateText = nthWordView(9, head, makeCharSet(" ()"));
    addressText = nthWordView(11, head, makeCharSet(" ()"));
  }
  const std::int64_t size = plainSize(sizeText);
  FidoAddress address;
  if (plainParseAddressBeforeDomain(addressText, &address)) {
    NodeStats stats;
    stats.zone = address.zone;
    stats.net = address.net;
    stats.node = address.node;
    stats.point = address.point;
    (sent ? stats.bytesSent : stats.bytesReceived) = size;
    stats.transferSeconds = plainSeconds(size, plainRate(rateText));
    mergeNode(&statistics->nodes, stats);
  }
  plainAddToTotals(plainClass(name), sent, size, &statistics->totals);
  return size;
}

// "done (from|to ADDRESS, OK|failed, ..." and "connection to ADDRESS failed: ...".
inline void plainCall(std::string_view head, bool sessionEnd, LogStatistics* statistics) {
  const std::string_view direction = nthWordView(7, head, makeCharSet(" "));
  std::string_view address = nthWordView(8, head, makeCharSet(" "));
  const std::string_view outcome = nthWordView(9, head, makeCharSet(" "));
  CallOutcome result = CallOutcome::OutgoingFailed;
  if (sessionEnd) {
    if (direction != "(from" && direction != "(to") return;
    const bool incoming = direction == "(from";
    if (outcome == "OK,") {
      result = incoming ? CallOutcome::IncomingOk : CallOutcome::OutgoingOk;
    } else if (outcome == "failed,") {
      result = incoming ? CallOutcome::IncomingFailed : CallOutcome::OutgoingFailed;
    } else {
      return;
    }
    if (!address.empty() && address.back() == ',') address.remove_suffix(1);
  } else if (direction != "to" || outcome != "failed:") {
    return;
  }
  FidoAddress parsed;
  if (plainParseAddressBeforeDomain(address, &parsed)) countCall(&statistics->calls, parsed, result);
}

// A line of a kind adds to its day, characters 3 to 8, unless it is
// shorter or all six are of code 0 to 32; rows by first appearance.
inline void plainCountDay(std::string_view line, std::int64_t sessions, std::int64_t received, std::int64_t sent,
                          LogStatistics* statistics) {
  if (line.size() < 8) return;
  const std::string day(line.substr(2, 6));
  bool stamped = false;
  for (const char c : day) stamped = stamped || static_cast<unsigned char>(c) > 32;
  if (!stamped) return;
  std::vector<DayTraffic>& rows = statistics->days.rows;
  std::size_t row = 0;
  while (row < rows.size() && rows[row].day != day) ++row;
  if (row == rows.size()) rows.push_back(DayTraffic{.day = day, .sessions = 0, .bytesReceived = 0, .bytesSent = 0});
  rows[row].sessions = saturatingAdd(rows[row].sessions, sessions);
  rows[row].bytesReceived = saturatingAdd(rows[row].bytesReceived, received);
  rows[row].bytesSent = saturatingAdd(rows[row].bytesSent, sent);
}

// What one whole line adds to the statistics.
inline void plainCountLine(std::string_view line, LogStatistics* statistics) {
  const std::string_view head = firstTextBytes(line);
  switch (plainLineKind(line)) {
    case LineKind::Other:
      return;
    case LineKind::Address: {
      FidoAddress address;
      const bool parsed = plainParseAddressBeforeDomain(nthWordView(7, head, makeCharSet(" ")), &address);
      plainCountDay(line, parsed ? 1 : 0, 0, 0, statistics);
      if (parsed) {
        NodeStats stats;
        stats.zone = address.zone;
        stats.net = address.net;
        stats.node = address.node;
        stats.point = address.point;
        stats.sessions = 1;
        mergeNode(&statistics->nodes, stats);
      }
      return;
    }
    case LineKind::Received:
      plainCountDay(line, 0, plainTransfer(line, false, statistics), 0, statistics);
      return;
    case LineKind::Sent:
      plainCountDay(line, 0, 0, plainTransfer(line, true, statistics), statistics);
      return;
    case LineKind::SessionDone:
      plainCountDay(line, 0, 0, 0, statistics);
      plainCall(head, true, statistics);
      return;
    case LineKind::Connection:
      plainCountDay(line, 0, 0, 0, statistics);
      plainCall(head, false, statistics);
      return;
  }
}

// The statistics scanLog gives for a log of these bytes.
inline LogStatistics plainScan(std::string_view bytes) {
  LogStatistics statistics;
  const std::vector<std::string> lines = modelWholeLines(bytes);
  for (const std::string& line : lines) plainCountLine(line, &statistics);
  const ModelPeriod period = modelPeriod(lines);
  statistics.periodStart = period.start;
  statistics.periodEnd = period.end;
  statistics.lines = static_cast<std::int64_t>(lines.empty() ? 1 : lines.size());
  return statistics;
}
