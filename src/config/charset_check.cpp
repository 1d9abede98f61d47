/*
 * Words the findings on the report's character set, each an empty text when there is nothing to
 * report.
 */
#include "config/charset_check.h"

#include "text/character_set.h"
#include "text/utf8.h"

namespace {

Text quoted(std::string_view text) { return "\"" + Text(text) + "\""; }

}  // namespace

Text characterSetValueFinding(std::string_view value) {
  if (!characterSetValue(value).empty()) return {};
  Text names;
  for (const CharacterSet set : AllCharacterSets) names += (names.empty() ? "" : ", ") + Text(characterSetName(set));
  return "CHARSET " + quoted(value) + " is none of " + names + ": the line is ignored";
}

Text unshownTextFinding(std::string_view keyword, std::string_view text, const ReportSettings& settings) {
  const CharacterSet from = configurationTextSet(settings);
  const std::string unshown = unshownCharacters(text, from, settings.charSet);
  if (unshown.empty()) return {};
  Text listed;
  for (std::size_t at = 0; at < unshown.size();) {
    const std::string_view character = utf8CharacterAt(unshown, at);
    // Steps by whole UTF-8 characters, so one of several bytes is quoted once and not cut.
    at += character.size();
    listed += (listed.empty() ? "" : " ") + quoted(character);
  }
  Text keeping;
  for (const CharacterSet set : AllCharacterSets) {
    // A set is offered only if it shows the whole text, not just some of the characters listed.
    if (set == settings.charSet || !unshownCharacters(text, from, set).empty()) continue;
    keeping += (keeping.empty() ? "CHARSET " : " or CHARSET ") + Text(characterSetName(set));
  }
  Text finding = Text(keyword) + " holds characters " + Text(characterSetName(settings.charSet)) +
                 " cannot show, each written as \"?\": " + listed;
  // When no set shows them all, the finding ends at the list and offers none.
  if (!keeping.empty()) finding += "; " + keeping + " would keep them";
  return finding;
}
