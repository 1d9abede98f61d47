/*
 * Converts period words to settings and back through one shared table, so a row added there is
 * both read and written; day counts have no row, and each function handles them itself.
 */
#include "text/period_name.h"

namespace {

struct NamedPeriod {
  std::string_view name;
  PeriodKind kind;
};
constexpr NamedPeriod NamedPeriods[] = {
    {.name = "ALL", .kind = PeriodKind::All},
    {.name = "TODAY", .kind = PeriodKind::Today},
    {.name = "YESTERDAY", .kind = PeriodKind::Yesterday},
    {.name = "WEEK", .kind = PeriodKind::Week},
    {.name = "MONTH", .kind = PeriodKind::Month},
};

}  // namespace

bool periodNamed(std::string_view word, PeriodSetting* setting) {
  const Text upper = upperCase(word);
  for (const NamedPeriod& named : NamedPeriods) {
    if (upper == named.name) {
      *setting = PeriodSetting{.kind = named.kind, .days = 0};
      return true;
    }
  }
  // Digits by hand: textToLong would take a sign, "$" and hexadecimal.
  if (upper.empty() || upper.size() > 3) return false;
  std::int32_t days = 0;
  for (const char c : upper) {
    if (c < '0' || c > '9') return false;
    days = days * 10 + (c - '0');
  }
  // Rejects what three digits still allow, such as "000" or "366", before *setting is touched.
  if (days < 1 || days > MaxPeriodDays) return false;
  *setting = PeriodSetting{.kind = PeriodKind::Days, .days = days};
  return true;
}

Text periodName(const PeriodSetting& setting) {
  if (setting.kind == PeriodKind::Days) return longToText(setting.days);
  for (const NamedPeriod& named : NamedPeriods) {
    if (named.kind == setting.kind) return Text(named.name);
  }
  // Reached only by a kind that is neither Days nor in the table.
  return Text("ALL");
}
