// The rules the fast code must follow, written plainly, for unit tests and
// fuzz targets to compare the fast code with.
#pragma once
#include <string>
#include <string_view>
#include <vector>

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

// The whole lines of a text file: CR, CR LF and LF end a line, Ctrl-Z
// ends the file.
inline std::vector<std::string> modelWholeLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < bytes.size() && bytes[i] != 26) {
    const std::size_t start = i;
    while (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\n' && bytes[i] != 26) ++i;
    lines.emplace_back(bytes.substr(start, i - start));
    if (i == bytes.size() || bytes[i] == 26) break;
    if (bytes[i++] == '\r' && i < bytes.size() && bytes[i] == '\n') ++i;
  }
  return lines;
}

// The lines as the text file reader gives them: only the first 255
// characters of a line count.
inline std::vector<std::string> modelLines(std::string_view bytes) {
  std::vector<std::string> lines = modelWholeLines(bytes);
  for (std::string& line : lines) line = cutText(line);
  return lines;
}
