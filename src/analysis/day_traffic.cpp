#include "analysis/day_traffic.h"

#include "analysis/node_list.h"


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
  if (line.day == 0) return;
  // The day of the line before: its row at hand.
  if (line.day != days->lastDay) {
    const auto [place, added] = days->rowOfDay.try_emplace(line.day, days->rows.size());
    if (added) {
      char day[DayLength];
      for (std::size_t i = 0; i < DayLength; ++i) day[i] = static_cast<char>(line.day >> (8 * i));
      days->rows.push_back(
          DayTraffic{.day = Text(day, DayLength), .sessions = 0, .bytesReceived = 0, .bytesSent = 0});
    }
    days->lastDay = line.day;
    days->lastRow = place->second;
  }
  DayTraffic& row = days->rows[days->lastRow];
  row.sessions = saturatingAdd(row.sessions, line.sessions);
  row.bytesReceived = saturatingAdd(row.bytesReceived, line.bytesReceived);
  row.bytesSent = saturatingAdd(row.bytesSent, line.bytesSent);
}
