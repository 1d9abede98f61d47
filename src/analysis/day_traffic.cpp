/*
 * Reads a line's day as text and moves a table to a given day's row.
 */
#include "analysis/day_traffic.h"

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

void turnToDay(DayTable* days, std::uint64_t day) {
  // One lookup finds the row or adds one, numbered by the rows so far.
  const auto [place, added] = days->rowOfDay.try_emplace(day, days->rows.size());
  if (added) {
    char text[DayLength];
    // Lowest byte first, as dayKeyOf packs them.
    for (std::size_t i = 0; i < DayLength; ++i) text[i] = static_cast<char>(day >> (8 * i));
    days->rows.push_back(DayTraffic{.day = Text(text, DayLength), .sessions = 0, .bytesReceived = 0, .bytesSent = 0});
  }
  days->lastDay = day;
  days->lastRow = place->second;
}
