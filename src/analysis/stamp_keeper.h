// The analysed period as the scan notes it, line by line or from the last
// line of a fill back.
#pragma once
#include <cstddef>
#include <cstring>
#include <string_view>

// The stamp (characters 3 to 17) of the first and of the latest line whose
// stamp is not blank, kept in place: copying 15 bytes per line is cheaper
// than building a text for every line of a gigabyte log.
struct StampKeeper {
  static constexpr std::size_t Length = 15;
  char first[Length] = {};
  std::size_t firstLength = 0;
  char last[Length] = {};
  std::size_t lastLength = 0;
  bool seen = false;

  void note(std::string_view line) {
    if (noteLast(line) && !seen) {
      seen = true;
      std::memcpy(first, last, lastLength);
      firstLength = lastLength;
    }
  }
  // Keeps the line's stamp as the latest when it is not blank; true then.
  bool noteLast(std::string_view line) {
    if (line.size() < 3) return false;
    const char* const stamp = line.data() + 2;
    const std::size_t length = line.size() - 2 < Length ? line.size() - 2 : Length;
    if (static_cast<unsigned char>(stamp[0]) <= ' ' && isBlank(stamp, length)) return false;
    if (length == Length) {
      std::memcpy(last, stamp, Length);
    } else {
      std::memcpy(last, stamp, length);
    }
    lastLength = length;
    return true;
  }
  static bool isBlank(const char* stamp, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
      if (static_cast<unsigned char>(stamp[i]) > ' ') return false;
    }
    return true;
  }
};
