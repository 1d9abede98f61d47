// Time stamps on the program's own calendar (see time_stamp.h).
#include "text/time_stamp.h"

#include <cstdint>
#include <string_view>

namespace {

constexpr std::uint16_t DaysPerMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr std::uint32_t SecondsPerDay = 86400;
constexpr std::string_view MonthNames = "JanFebMarAprMayJunJulAugSepOctNovDec";

Text twoDigits(std::uint16_t value) { return padLeft(longToText(value), '0', 2); }

}  // namespace

std::uint32_t unixSecondsAt(const LocalDate& date, const LocalTime& time) {
  // Signed 64-bit while summing (a clock before 1970 makes the year term
  // negative, and "div" truncates toward zero); the wrap to 32 bits is the
  // documented result.
  const std::int64_t years = std::int64_t{date.year} - 1970;
  // The day is added as it stands, so 1 January 1970 already counts as one day, 86400 seconds. For
  // 1 March 1974, years is 4: 1460 + 1 + 1 gives 1462, and the loop below adds 31 + 28 for 1521
  // days.
  std::int64_t days = 365 * years + years / 4 + date.day;
  // Adds the months before the current one. The second bound keeps the table index within 0..11
  // when the month is above 12; month 0 adds nothing.
  for (std::uint16_t month = 1; month < date.month && month <= 12; ++month) {
    days += DaysPerMonth[month - 1];
  }
  const std::int64_t seconds =
      days * SecondsPerDay + std::int64_t{time.hour} * 3600 + std::int64_t{time.minute} * 60 + time.second;
  return static_cast<std::uint32_t>(seconds);
}

std::uint32_t unixSeconds() {
  const LocalDate date = readLocalDate();
  const LocalTime time = readLocalTime();
  return unixSecondsAt(date, time);
}

Text messageDateTextAt(const LocalDate& date, const LocalTime& time) {
  // For month 0 this unsigned difference wraps to a huge offset, so the range test must guard
  // substr, which throws when the offset is past the end.
  const std::size_t monthStart = 3 * std::size_t{date.month} - 3;
  const std::string_view month =
      date.month >= 1 && date.month <= 12 ? MonthNames.substr(monthStart, 3) : std::string_view();
  const Text year = longToText(date.year);
  // Takes the third and fourth digits, "24" of "2024". The clamped start keeps substr from
  // throwing on a one-digit year.
  const std::string_view yearDigits = std::string_view(year).substr(year.size() >= 2 ? 2 : year.size(), 2);

  Text text = twoDigits(date.day);
  text += ' ';
  text += month;
  text += ' ';
  text += yearDigits;
  text += "  ";
  text += twoDigits(time.hour);
  text += ':';
  text += twoDigits(time.minute);
  text += ':';
  text += twoDigits(time.second);
  return text;
}

Text messageDateText() {
  const LocalDate date = readLocalDate();
  const LocalTime time = readLocalTime();
  return messageDateTextAt(date, time);
}
