// Golden ASCII reports (tests/golden/report_*.vql.txt) and a byte comparison
// that names the first differing offset. Header-only: the report unit tests
// and the end-to-end tests share it.
//
// A golden file holds notes on how its numbers were derived, then the
// report's lines between "=== report ===" and "=== end ===", written as they
// look: each box-drawing or block character stands for its CP437 byte,
// {PLATFORM} for the flavour's label, and each line gets the line end given
// here.
#pragma once
#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

struct BoxCharacter {
  std::string_view utf8;
  char cp437;
};
// Code page 437's box-drawing characters, as the report's format lists them,
// and the full and left half blocks of the daily table's bars.
inline constexpr BoxCharacter BoxCharacters[] = {
    {"─", '\xC4'}, {"│", '\xB3'}, {"┌", '\xDA'}, {"┐", '\xBF'}, {"└", '\xC0'}, {"┘", '\xD9'}, {"├", '\xC3'},
    {"┤", '\xB4'}, {"┬", '\xC2'}, {"┴", '\xC1'}, {"┼", '\xC5'}, {"█", '\xDB'}, {"▌", '\xDD'},
};

// One golden line as CP437 bytes; throws on a character outside ASCII and
// the box-drawing set (a typo in a golden file must not pass silently).
inline std::string goldenLineToCp437(std::string_view line, std::string_view platformLabel) {
  std::string bytes;
  for (std::size_t i = 0; i < line.size();) {
    if (line.substr(i, 10) == "{PLATFORM}") {
      bytes += platformLabel;
      i += 10;
      continue;
    }
    if (static_cast<unsigned char>(line[i]) < 0x80) {
      bytes += line[i++];
      continue;
    }
    bool known = false;
    for (const BoxCharacter& box : BoxCharacters) {
      if (line.substr(i, box.utf8.size()) == box.utf8) {
        bytes += box.cp437;
        i += box.utf8.size();
        known = true;
        break;
      }
    }
    if (!known) throw std::runtime_error("golden line holds an unknown character: " + std::string(line));
  }
  return bytes;
}

// The golden report's bytes, each line ended with endOfLine: CP437, or
// the lines as written (UTF-8, {PLATFORM} replaced) for a report in UTF-8.
enum class GoldenSet { Cp437, Utf8 };
inline std::string readGoldenReport(const std::string& name, std::string_view endOfLine, std::string_view platformLabel,
                                    GoldenSet set = GoldenSet::Cp437) {
  const std::string path = std::string(VOQL_GOLDEN_DIR) + "/" + name;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::string line;
  bool inReport = false;
  bool ended = false;
  std::string bytes;
  while (std::getline(in, line)) {
    if (!inReport) {
      inReport = line == "=== report ===";
      continue;
    }
    if (line == "=== end ===") {
      ended = true;
      break;
    }
    const std::string cp437 = goldenLineToCp437(line, platformLabel);  // throws on a typo either way
    if (set == GoldenSet::Cp437) {
      bytes += cp437;
    } else {
      for (std::size_t at = line.find("{PLATFORM}"); at != std::string::npos; at = line.find("{PLATFORM}", at)) {
        line.replace(at, 10, platformLabel);
      }
      bytes += line;
    }
    bytes += endOfLine;
  }
  if (!ended) throw std::runtime_error(path + " lacks its === report === / === end === lines");
  return bytes;
}

// Report bytes as readable text: CP437 box bytes back to their characters,
// CR and LF and other control or high bytes as escapes.
inline std::string showReportBytes(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    bool box = false;
    for (const BoxCharacter& b : BoxCharacters) {
      if (b.cp437 == c) {
        text += b.utf8;
        box = true;
        break;
      }
    }
    if (box) continue;
    const auto code = static_cast<unsigned char>(c);
    if (c == '\r') {
      text += "\\r";
    } else if (c == '\n') {
      text += "\\n";
    } else if (code < 0x20 || code >= 0x7F) {
      static constexpr char Hex[] = "0123456789ABCDEF";
      text += "\\x";
      text += Hex[code >> 4];
      text += Hex[code & 15];
    } else {
      text += c;
    }
  }
  return text;
}

// Whether a line ends with the byte at i: an LF, or a CR with no LF behind
// it (the packet's line end).
inline bool endsReportLine(std::string_view bytes, std::size_t i) {
  return bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n'));
}

// The line, with its line end, that holds the offset.
inline std::string_view reportLineAround(std::string_view bytes, std::size_t offset) {
  std::size_t from = offset < bytes.size() ? offset : bytes.size();
  while (from > 0 && !endsReportLine(bytes, from - 1)) --from;
  std::size_t end = offset;
  while (end < bytes.size() && !endsReportLine(bytes, end)) ++end;
  if (end < bytes.size()) ++end;
  return bytes.substr(from, end - from);
}

// Success when equal; otherwise names the first differing offset, its line,
// and that line on both sides.
inline testing::AssertionResult sameReportBytes(std::string_view expected, std::string_view actual) {
  if (expected == actual) return testing::AssertionSuccess();
  std::size_t offset = 0;
  while (offset < expected.size() && offset < actual.size() && expected[offset] == actual[offset]) {
    ++offset;
  }
  std::size_t line = 1;
  for (std::size_t i = 0; i < offset && i < expected.size(); ++i) {
    if (endsReportLine(expected, i)) ++line;
  }
  std::ostringstream message;
  message << "reports differ at offset " << offset << " (line " << line << "); expected " << expected.size()
          << " bytes, got " << actual.size() << "\n  expected: " << showReportBytes(reportLineAround(expected, offset))
          << "\n  actual:   " << showReportBytes(reportLineAround(actual, offset));
  return testing::AssertionFailure() << message.str();
}
