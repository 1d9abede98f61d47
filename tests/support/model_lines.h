// The line rules of text files, written plainly, for unit tests and fuzz
// targets to compare the reader with.
#pragma once
#include <string>
#include <string_view>
#include <vector>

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
  for (std::string& line : lines) line.resize(line.size() < 255 ? line.size() : 255);
  return lines;
}
