#include "analysis/address.h"

bool parseAddress(std::string_view text, FidoAddress* address) {
  // All four conversions are always made; only zone, net and node decide.
  bool parsed = true;
  if (!textToWord(nthWordView(1, text, ZoneDelimiters), &address->zone)) parsed = false;
  if (!textToWord(nthWordView(2, text, NetDelimiters), &address->net)) parsed = false;
  if (!textToWord(nthWordView(2, text, NodeDelimiters), &address->node)) parsed = false;
  if (!textToWord(nthWordView(2, text, PointDelimiters), &address->point)) address->point = 0;
  return parsed;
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
