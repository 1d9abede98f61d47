/*
 * Shapes the raw OPTIONS, CHARSET and PERIOD words into the values kept; an unknown CHARSET or
 * PERIOD word gives an empty text.
 */
#include "config/keyword_values.h"

#include "text/character_set.h"
#include "text/code_page.h"
#include "text/period_name.h"

Text normaliseOptions(std::string_view text) {
  Text result;
  for (const char c : text) {
    const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    // "smSd" gives "SMD": the second S is already there and is skipped.
    if (result.find(upper) == Text::npos) result.push_back(upper);
  }
  if (result.empty()) result = "S";
  return cutText(result);
}

Text characterSetValue(std::string_view word) {
  Text name = upperCase(word);
  CharacterSet ignored = CharacterSet::Cp437;
  if (!characterSetNamed(name, &ignored)) name.clear();
  return name;
}

Text periodValue(std::string_view word) {
  PeriodSetting period;
  if (!periodNamed(word, &period)) return {};
  return periodName(period);
}
