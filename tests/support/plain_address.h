// The plain reading of an address, as the tests and the fuzz targets hold
// the one-pass parser to it.
#pragma once
#include <algorithm>
#include <string_view>

#include "analysis/address.h"
#include "text/text.h"

// The plain reading of an address the header describes: each part by its
// own delimiters, converted by textToWord, a bad point 0. The product reads
// the usual form in one pass and must say exactly the same.
inline bool plainParseAddress(std::string_view text, FidoAddress* address) {
  bool parsed = true;
  if (!textToWord(nthWordView(1, text, ZoneDelimiters), &address->zone)) parsed = false;
  if (!textToWord(nthWordView(2, text, NetDelimiters), &address->net)) parsed = false;
  if (!textToWord(nthWordView(2, text, NodeDelimiters), &address->node)) parsed = false;
  if (!textToWord(nthWordView(2, text, PointDelimiters), &address->point)) address->point = 0;
  return parsed;
}

// The text before the first at sign behind the leading ones, or all of it.
inline bool plainParseAddressBeforeDomain(std::string_view text, FidoAddress* address) {
  const std::size_t start = std::min(text.find_first_not_of('@'), text.size());
  text.remove_prefix(start);
  return plainParseAddress(text.substr(0, text.find('@')), address);
}
