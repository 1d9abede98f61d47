// A text read a buffer at a time by the line rules (text/line_rules.h),
// each line copied out as it is given, and what model_lines.h says the
// same lines are, in the same form: for the unit tests and fuzz targets
// that hold the rules to their plain model at every buffer size.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "support/model_lines.h"
#include "text/line_rules.h"

// A line as the rules give it, copied before the next call can move it.
struct ReadLine {
  std::string head;
  std::string tail;
  std::uint64_t length = 0;
  bool operator==(const ReadLine&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const ReadLine& line) {
  return out << "{head " << line.head.size() << " bytes \"" << line.head.substr(0, 40) << "\", tail "
             << line.tail.size() << " bytes, length " << line.length << "}";
}

inline ReadLine copiedLine(const TextLine& line) {
  return ReadLine{.head = std::string(line.head), .tail = std::string(line.tail), .length = line.length};
}

// Every line the model finds, as the rules should give it: the first and
// the last up to 255 bytes and the whole length.
inline std::vector<ReadLine> modelReadLines(std::string_view bytes) {
  std::vector<ReadLine> lines;
  for (const std::string& whole : modelWholeLines(bytes)) {
    const std::size_t kept = std::min<std::size_t>(whole.size(), 255);
    lines.push_back(
        ReadLine{.head = whole.substr(0, kept), .tail = whole.substr(whole.size() - kept), .length = whole.size()});
  }
  return lines;
}

// The lines of a text whose bytes fill(buffer, capacity) hands over a
// buffer at a time (its size; 0 at the end), through nextLine, and at the
// end unfinishedLine. The one buffer is overwritten with '#' before each
// fill and is exactly bufferSize long, so a line that still points into
// bytes of an earlier fill reads '#' (or, under ASan, past the buffer)
// rather than the right bytes by luck. *fillsAsked, when given, is how
// many fills were asked for (the one that found the end included).
template <typename Fill>
std::vector<ReadLine> readLinesInBuffers(std::size_t bufferSize, Fill fill, int* fillsAsked = nullptr) {
  std::vector<char> buffer(bufferSize);
  LineCarry carry;
  std::vector<ReadLine> lines;
  int fills = 0;
  for (;;) {
    std::fill(buffer.begin(), buffer.end(), '#');
    ++fills;
    const std::size_t size = fill(buffer.data(), buffer.size());
    if (size == 0) break;
    const std::string_view bytes(buffer.data(), size);
    std::size_t at = 0;
    TextLine line;
    LineStep step;
    while ((step = nextLine(bytes, &at, &carry, &line)) == LineStep::Line) lines.push_back(copiedLine(line));
    if (step == LineStep::TextEnded) break;
  }
  TextLine last;
  if (unfinishedLine(&carry, &last)) lines.push_back(copiedLine(last));
  if (fillsAsked != nullptr) *fillsAsked = fills;
  return lines;
}

// The same with the bytes in memory, in buffers of bufferSize.
inline std::vector<ReadLine> linesInBuffers(std::string_view bytes, std::size_t bufferSize) {
  std::size_t offset = 0;
  return readLinesInBuffers(bufferSize, [&](char* buffer, std::size_t capacity) {
    const std::size_t size = std::min(capacity, bytes.size() - offset);
    bytes.copy(buffer, size, offset);
    offset += size;
    return size;
  });
}
