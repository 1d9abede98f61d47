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
// zone:net/node.point with plain digits, read in one pass up to the end of
// the text (or, with atSignEnds, up to an at sign). For exactly these
// texts the word-by-word reading below gives the same numbers.
bool parsePlainAddress(std::string_view text, bool atSignEnds, FidoAddress* address) {
  std::size_t p = 0;
  FidoAddress a;
  if (!readShortNumber(text, &p, &a.zone) || p >= text.size() || text[p++] != ':') return false;
  if (!readShortNumber(text, &p, &a.net) || p >= text.size() || text[p++] != '/') return false;
  if (!readShortNumber(text, &p, &a.node)) return false;
  if (p < text.size() && text[p] == '.') {
    ++p;
    if (!readShortNumber(text, &p, &a.point)) return false;
  }
  if (p < text.size() && !(atSignEnds && text[p] == '@')) return false;
  *address = a;
  return true;
}

// The text before the first at sign that follows the leading ones
// (nthWordView(1, text, DomainDelimiters)), or the text as it is when it
// holds none.
std::string_view withoutDomain(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && text[start] == '@') ++start;
  text.remove_prefix(start);
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '@') return text.substr(0, at);
  }
  return text;
}

}  // namespace

bool parseAddress(std::string_view text, FidoAddress* address) {
  if (parsePlainAddress(text, false, address)) return true;
  // All four conversions are always made; only zone, net and node decide.
  bool parsed = true;
  if (!textToWord(nthWordView(1, text, ZoneDelimiters), &address->zone)) parsed = false;
  if (!textToWord(nthWordView(2, text, NetDelimiters), &address->net)) parsed = false;
  if (!textToWord(nthWordView(2, text, NodeDelimiters), &address->node)) parsed = false;
  if (!textToWord(nthWordView(2, text, PointDelimiters), &address->point)) address->point = 0;
  return parsed;
}

bool parseAddressBeforeDomain(std::string_view text, FidoAddress* address) {
  if (!text.empty() && text[0] != '@' && parsePlainAddress(text, true, address)) return true;
  return parseAddress(withoutDomain(text), address);
}

Text fullAddressText(std::uint16_t zone, std::uint16_t net, std::uint16_t node, std::uint16_t point) {
  return longToText(zone) + ":" + longToText(net) + "/" + longToText(node) + "." + longToText(point);
}
