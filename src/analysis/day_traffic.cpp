#include "analysis/day_traffic.h"

#include <cstring>

#include "analysis/node_list.h"

namespace {

// The six bytes of a day as one number, the same for the same bytes.
std::uint64_t dayKey(const char* day) {
  std::uint64_t key = 0;
  std::memcpy(&key, day, DayLength);
  return key;
}

}  // namespace

bool dayOfLine(std::string_view line, std::string_view* day) {
  if (line.size() < DayStart + DayLength) return false;
  const std::string_view piece = pieceOf(line, DayStart, DayLength);
  for (const char c : piece) {
    if (static_cast<unsigned char>(c) > ' ') {
      *day = piece;
      return true;
    }
  }
  return false;
}

void countDayLine(DayTable* days, const DayLine& line) {
  if (!line.registersDay || line.head.size() < DayStart + DayLength) return;
  // The day of the line before: known to be a day, its row at hand.
  const std::uint64_t key = dayKey(line.head.data() + DayStart);
  if (key != days->lastDay) {
    std::string_view day;
    if (!dayOfLine(line.head, &day)) return;
    const auto [place, added] = days->rowOfDay.try_emplace(key, days->rows.size());
    if (added) days->rows.push_back(DayTraffic{.day = Text(day), .sessions = 0, .bytesReceived = 0, .bytesSent = 0});
    days->lastDay = key;
    days->lastRow = place->second;
  }
  DayTraffic& row = days->rows[days->lastRow];
  row.sessions = saturatingAdd(row.sessions, line.sessions);
  row.bytesReceived = saturatingAdd(row.bytesReceived, line.bytesReceived);
  row.bytesSent = saturatingAdd(row.bytesSent, line.bytesSent);
}
