// Golden packets (tests/golden/*.pkt.hex), written by hand from the
// packet format, and a byte comparison that names the first differing
// offset with the bytes around it. Header-only.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/platform.h"

// Reads a golden packet: two hex digits are a byte, "text" is its bytes,
// PLATFORM is the flavour's label, '#' comments to the end of the line.
inline std::string readGoldenPacket(const std::string& name) {
  const std::string path = std::string(VOQL_GOLDEN_DIR) + "/" + name;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "cannot read " << path;
  std::stringstream whole;
  whole << in.rdbuf();
  const std::string source = whole.str();

  std::string bytes;
  std::size_t i = 0;
  int line = 1;
  auto fail = [&](const std::string& what) {
    ADD_FAILURE() << path << ":" << line << ": " << what;
    i = source.size();
  };
  while (i < source.size()) {
    const char c = source[i];
    if (c == '\n') {
      ++line;
      ++i;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '#') {
      while (i < source.size() && source[i] != '\n') ++i;
    } else if (c == '"') {
      const std::size_t close = source.find('"', i + 1);
      if (close == std::string::npos || source.find('\n', i) < close) {
        fail("unterminated text");
      } else {
        bytes.append(source, i + 1, close - i - 1);
        i = close + 1;
      }
    } else if (source.compare(i, 8, "PLATFORM") == 0) {
      bytes.append(PlatformLabel);
      i += 8;
    } else if (i + 1 < source.size() && std::isxdigit(static_cast<unsigned char>(c)) &&
               std::isxdigit(static_cast<unsigned char>(source[i + 1]))) {
      bytes.push_back(static_cast<char>(std::stoi(source.substr(i, 2), nullptr, 16)));
      i += 2;
    } else {
      fail(std::string("unexpected character '") + c + "'");
    }
  }
  return bytes;
}

inline std::string hexAround(const std::string& bytes, std::size_t offset) {
  const std::size_t from = offset < 8 ? 0 : offset - 8;
  std::string out;
  char cell[8];
  for (std::size_t k = from; k < bytes.size() && k < offset + 8; ++k) {
    std::snprintf(cell, sizeof cell, k == offset ? "[%02X]" : " %02X ", static_cast<unsigned char>(bytes[k]));
    out += cell;
  }
  return out;
}

// Equal, or the first differing offset with the bytes around it.
inline testing::AssertionResult sameBytes(const std::string& expected, const std::string& actual) {
  const std::size_t common = std::min(expected.size(), actual.size());
  std::size_t offset = 0;
  while (offset < common && expected[offset] == actual[offset]) ++offset;
  if (offset == common && expected.size() == actual.size()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "first difference at offset " << offset << " (expected " << expected.size()
                                     << " bytes, got " << actual.size()
                                     << ")\n  expected:" << hexAround(expected, offset)
                                     << "\n  actual:  " << hexAround(actual, offset);
}
