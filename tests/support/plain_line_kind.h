// What a log line reports, written plainly, for unit tests and fuzz targets
// to compare the scanner's fast search with.
#pragma once
#include <string_view>

#include "analysis/line_search.h"
#include "text/text.h"

// What a line reports: its 6th blank-separated word in its first 255 bytes.
inline LineKind plainLineKind(std::string_view line) {
  const std::string_view word = nthWordView(6, line.substr(0, MaxTextLength), makeCharSet(" "));
  if (word == "addr:") return LineKind::Address;
  if (word == "rcvd:") return LineKind::Received;
  if (word == "sent:") return LineKind::Sent;
  if (word == "done") return LineKind::SessionDone;
  if (word == "connection") return LineKind::Connection;
  return LineKind::Other;
}
