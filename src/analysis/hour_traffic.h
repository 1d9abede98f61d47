// Traffic per hour of day: the sessions and the bytes received and sent in
// each of the 24 hours the log's stamps name, for the hourly table. An
// hour is characters 10 and 11 of a line, the stamp's "00".."23".
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "analysis/log_line.h"
#include "analysis/node_list.h"

inline constexpr std::size_t HourStart = 9;
inline constexpr std::size_t HoursOfDay = 24;

struct HourTraffic {
  std::int64_t sessions = 0;
  std::int64_t bytesReceived = 0;  // as read: a damaged line may make it negative
  std::int64_t bytesSent = 0;

  bool operator==(const HourTraffic&) const = default;
};

// The hours of one log, 00 to 23. Change it only through countHour and
// appendHours.
struct HourTable {
  std::array<HourTraffic, HoursOfDay> hours{};
  // True only for a run whose report shows the hours: a scan that is not
  // asked for them leaves the table as it is, and its lines cost nothing.
  bool kept = false;

  bool operator==(const HourTable&) const = default;
};

// The line's hour, its characters 10 and 11 as two decimal digits 00..23;
// -1 when the line is shorter or they are anything else.
constexpr int hourOfLine(std::string_view line) {
  if (line.size() < HourStart + 2) return -1;
  const char tens = line[HourStart];
  const char ones = line[HourStart + 1];
  if (tens < '0' || tens > '2' || ones < '0' || ones > '9') return -1;
  const int hour = (tens - '0') * 10 + (ones - '0');
  return hour < static_cast<int>(HoursOfDay) ? hour : -1;
}

// A line that registers its day (facts of any kind but Other, with a day:
// its characters 3 to 8 not all blank) registers its hour when the line
// (its first 255 bytes) has one: an address line whose address parsed
// adds a session, a transfer its size as read, to its direction, a call
// line nothing but the hour itself. Lines must come in log order (each
// addition saturates at the int64 limits). Nothing when the table is not
// kept.
inline void countHour(const LineFacts& facts, std::string_view head, HourTable* table) {
  if (!table->kept || facts.kind == LineKind::Other || facts.day == 0) return;
  const int hour = hourOfLine(head);
  if (hour < 0) return;
  HourTraffic& row = table->hours[static_cast<std::size_t>(hour)];
  // The daily table's rule (countDay, log_statistics.h).
  const bool transfer = facts.kind == LineKind::Received || facts.kind == LineKind::Sent;
  const bool sent = transfer && facts.direction == Direction::Sent;
  if (facts.kind == LineKind::Address && facts.addressParsed) row.sessions = saturatingAdd(row.sessions, 1);
  if (transfer && !sent) row.bytesReceived = saturatingAdd(row.bytesReceived, facts.size);
  if (sent) row.bytesSent = saturatingAdd(row.bytesSent, facts.size);
}

// Adds the hours of a later stretch of the log to those of the one before
// (saturatingAdd per counter). The same as counting both stretches' lines
// in order unless a counter reached an int64 limit on the way.
void appendHours(HourTable* earlier, const HourTable& later);
