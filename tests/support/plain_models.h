// The rules the fast code must follow, written plainly, for unit tests and
// fuzz targets to compare the fast code with.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "analysis/line_search.h"
#include "text/text.h"

// The markers a line holds: a substring search in its first 255 bytes.
inline unsigned plainMarkers(std::string_view line) {
  line = line.substr(0, MaxTextLength);
  unsigned found = 0;
  if (line.find("addr:") != std::string_view::npos) found |= AddressMarker;
  if (line.find("rcvd:") != std::string_view::npos) found |= ReceivedMarker;
  if (line.find("sent:") != std::string_view::npos) found |= SentMarker;
  return found;
}

// The lines of a text file: CR, CR LF and LF end a line, Ctrl-Z ends the
// file, only the first 255 characters of a line count.
inline std::vector<std::string> modelLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < bytes.size() && bytes[i] != 26) {
    const std::size_t start = i;
    while (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\n' && bytes[i] != 26) ++i;
    lines.emplace_back(cutText(bytes.substr(start, i - start)));
    if (i == bytes.size() || bytes[i] == 26) break;
    if (bytes[i++] == '\r' && i < bytes.size() && bytes[i] == '\n') ++i;
  }
  return lines;
}
