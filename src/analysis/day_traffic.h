// Traffic per day: the sessions and the bytes received and sent on each day
// the log names, kept in the order the days first appear, for the daily
// table. A day is the stamp's date as binkd writes it ("07 Dec"); the log
// has no year, so the same text later in the log is the same day.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string_view>
#include <vector>

#include "analysis/node_list.h"
#include "text/text.h"

// A day is characters 3 to 8 of a line: the stamp's "07 Dec".
inline constexpr std::size_t DayStart = 2;
inline constexpr std::size_t DayLength = 6;

struct DayTraffic {
  Text day;  // the six bytes as they stand in the log
  std::int64_t sessions = 0;
  std::int64_t bytesReceived = 0;  // as read: a damaged line may make it negative
  std::int64_t bytesSent = 0;

  bool operator==(const DayTraffic&) const = default;
};

// Not the number of any day: six bytes in eight leave two of them zero.
inline constexpr std::uint64_t NoDay = ~std::uint64_t{0};

// The days of one log. Change it only through countDayLine.
struct DayTable {
  std::vector<DayTraffic> rows;  // in the order the days first appear
  // The row of each day, by its six bytes as one number: a log whose every
  // line names another "day" still costs a logarithm per line, not a
  // search of all rows.
  std::map<std::uint64_t, std::size_t> rowOfDay;
  // The day of the latest counted line and its row: a log's lines come day
  // after day, so nearly every line adds to the row before without another
  // look at its bytes. NoDay until a line has counted.
  std::uint64_t lastDay = NoDay;
  std::size_t lastRow = 0;
  // False for a run whose report shows no days: the table is left empty,
  // and the lines cost the scan nothing for it.
  bool kept = true;
};

// The line's day as one number: its six bytes in memory order, so that
// equal days give equal numbers; 0 when it has no day (dayOfLine), which
// no day gives: a day has a byte above code 32.
inline std::uint64_t dayKeyOf(std::string_view line) {
  if (line.size() < DayStart + DayLength) return 0;
  std::uint64_t key = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // The line's first eight bytes at once; the day is the upper six.
    std::memcpy(&key, line.data(), DayStart + DayLength);
    key >>= 8 * DayStart;
  } else {
    for (std::size_t i = 0; i < DayLength; ++i) {
      key |= std::uint64_t{static_cast<unsigned char>(line[DayStart + i])} << (8 * i);
    }
  }
  // A byte above code 32 among the six: bit 7 set, or set once 0x5F is
  // added to the low seven bits (which carries into no other byte).
  constexpr std::uint64_t LowSeven = 0x00007F7F7F7F7F7Full;
  constexpr std::uint64_t UpToBitSeven = 0x00005F5F5F5F5F5Full;
  constexpr std::uint64_t BitSeven = 0x0000808080808080ull;
  const bool stamped = ((((key & LowSeven) + UpToBitSeven) | key) & BitSeven) != 0;
  return stamped ? key : 0;
}

// What one log line adds to its day.
struct DayLine {
  // dayKeyOf the line when its word 6 (blank-delimited, case as written)
  // is exactly one of the line markers (LineMarkers, log_line.h), whatever
  // the rest of the line says; 0 for any other line.
  std::uint64_t day = 0;
  std::int64_t sessions = 0;       // 1 for an "addr:" line whose address parses
  std::int64_t bytesReceived = 0;  // a "rcvd:" line's size as read (0 where it does not read)
  std::int64_t bytesSent = 0;      // a "sent:" line's size as read
};

// The line's day: its characters 3 to 8 as a view into it. False when the
// line is shorter than 8 characters (no line whose word 6 is a marker is)
// or all six are of code 0 to 32: a line with no stamp names no day.
// *day is left as it was then.
[[nodiscard]] bool dayOfLine(std::string_view line, std::string_view* day);

// Makes day the latest day, its row the one at hand: a new row behind the
// others when the day has none yet.
void turnToDay(DayTable* days, std::uint64_t day);

// When the line has a day, adds its sessions and sizes to that day's row,
// making the row behind the others when the day is new. Lines must come
// in log order: each addition saturates at the int64 limits
// (saturatingAdd), so the order of negative and positive sizes near a
// limit matters. A line with day 0, or any line when the table is not
// kept, changes nothing. Inline: it runs for every line that counts,
// nearly always on the day of the line before.
inline void countDayLine(DayTable* days, const DayLine& line) {
  if (line.day == 0 || !days->kept) return;
  if (line.day != days->lastDay) turnToDay(days, line.day);
  DayTraffic& row = days->rows[days->lastRow];
  row.sessions = saturatingAdd(row.sessions, line.sessions);
  row.bytesReceived = saturatingAdd(row.bytesReceived, line.bytesReceived);
  row.bytesSent = saturatingAdd(row.bytesSent, line.bytesSent);
}
