// What a log line reports, written plainly, for unit tests and fuzz
// targets to compare the scanner's searches with: word 6 by nthWordView,
// looked up in the markers' one list.
#pragma once
#include <string_view>

#include "analysis/log_line.h"
#include "text/text.h"

// What a line reports: its 6th blank-separated word in its first 255 bytes.
inline LineKind plainLineKind(std::string_view line) {
  const std::string_view word = nthWordView(6, line.substr(0, MaxTextLength), makeCharSet(" "));
  for (const LineMarker& marker : LineMarkers) {
    if (word == marker.word) return marker.kind;
  }
  return LineKind::Other;
}
