#include "analysis/address.h"

namespace {

// Reads 1 to 5 decimal digits at *p; false when there are none or more.
bool readShortNumber(std::string_view text, std::size_t* p, std::uint16_t* value) {
  std::uint32_t number = 0;
  const std::size_t start = *p;
  while (*p < text.size() && text[*p] >= '0' && text[*p] <= '9') {
    if (*p - start == 5) return false;
    number = number * 10 + static_cast<std::uint32_t>(text[*p] - '0');
    ++*p;
  }
  // Like textToWord: the low 16 bits of the number.
  *value = static_cast<std::uint16_t>(number & 0xFFFF);
  return *p > start;
}

// The form nearly every log address has, zone:net/node or
// zone:net/node.point with plain digits, read in one pass. For exactly
// these texts the word-by-word reading below gives the same numbers.
bool parsePlainAddress(std::string_view text, FidoAddress* address) {
  std::size_t p = 0;
  FidoAddress a;
  if (!readShortNumber(text, &p, &a.zone) || p >= text.size() || text[p++] != ':') return false;
  if (!readShortNumber(text, &p, &a.net) || p >= text.size() || text[p++] != '/') return false;
  if (!readShortNumber(text, &p, &a.node)) return false;
  if (p < text.size()) {
    if (text[p++] != '.' || !readShortNumber(text, &p, &a.point) || p != text.size()) return false;
  }
  *address = a;
  return true;
}

}  // namespace

bool parseAddress(std::string_view text, FidoAddress* address) {
  if (parsePlainAddress(text, address)) return true;
  // All four conversions are always made; only zone, net and node decide.
  bool parsed = true;
  if (!textToWord(nthWordView(1, text, ZoneDelimiters), &address->zone)) parsed = false;
  if (!textToWord(nthWordView(2, text, NetDelimiters), &address->net)) parsed = false;
  if (!textToWord(nthWordView(2, text, NodeDelimiters), &address->node)) parsed = false;
  if (!textToWord(nthWordView(2, text, PointDelimiters), &address->point)) address->point = 0;
  return parsed;
}

Text fullAddressText(std::uint16_t zone, std::uint16_t net, std::uint16_t node, std::uint16_t point) {
  return longToText(zone) + ":" + longToText(net) + "/" + longToText(node) + "." + longToText(point);
}

Text seenByText(std::string_view text) { return nthWord(2, text, SeenByDelimiters); }

Text originAddressText(std::string_view text) {
  Text result = cutText(text);
  if (result.find('@') != Text::npos) result = nthWord(1, text, DomainDelimiters);
  // A ".0" anywhere (also a point written 05) drops the point: the text
  // before the first dot of the whole address.
  if (result.find(".0") != Text::npos) result = nthWord(1, text, DotDelimiters);
  return result;
}
