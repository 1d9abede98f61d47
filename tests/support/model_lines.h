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

// The period a log covers: the stamps (characters 3 to 17) of the first and
// the last line whose stamp has a character above the blank.
struct ModelPeriod {
  std::string start;
  std::string end;
};
inline ModelPeriod modelPeriod(const std::vector<std::string>& lines) {
  ModelPeriod period;
  for (const std::string& line : lines) {
    const std::string stamp = line.size() < 3 ? std::string() : line.substr(2, 15);
    bool blank = true;
    for (const char c : stamp) blank = blank && static_cast<unsigned char>(c) <= ' ';
    if (blank) continue;
    if (period.start.empty()) period.start = stamp;
    period.end = stamp;
  }
  return period;
}
