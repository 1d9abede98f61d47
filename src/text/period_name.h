// The names of the report's periods, as PERIOD gives them: the whole log,
// today, yesterday, the week or the calendar month before today, or a
// count of days before today.
#pragma once
#include <cstdint>
#include <string_view>

#include "text/text.h"

enum class PeriodKind : std::uint8_t { All, Today, Yesterday, Week, Month, Days };

struct PeriodSetting {
  PeriodKind kind = PeriodKind::All;
  std::int32_t days = 0;  // Days: 1..MaxPeriodDays

  bool operator==(const PeriodSetting&) const = default;
};

inline constexpr std::int32_t MaxPeriodDays = 365;

// The period a word names, case as upper-cased: ALL, TODAY, YESTERDAY,
// WEEK, MONTH, or one to three ASCII digits of a value 1..365 ("007" is 7).
// False for any other word, *setting then unchanged.
[[nodiscard]] bool periodNamed(std::string_view word, PeriodSetting* setting);
// The name of the period as periodNamed reads it back: "ALL", "TODAY",
// "YESTERDAY", "WEEK", "MONTH", or the count in plain decimal ("7").
Text periodName(const PeriodSetting& setting);
