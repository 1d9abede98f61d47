// scanLog as the tests call it: a log scanned on the engine, at the read
// size and in the stretches given, its tables seeded with a fixed value.
// A log that cannot be opened fails the test.
#pragma once
#include <gtest/gtest.h>

#include <string_view>

#include "scan/log_scanner.h"

struct ScanChoice {
  ScanEngine engine = fastestScanEngine();
  std::size_t readSize = LogReadSize;
  unsigned stretches = 0;  // 0: as the machine chooses
  ScanExtent extent;
};

inline LogStatistics scanLogFile(std::string_view path, const ScanChoice& choice = {}) {
  ScanSettings settings;
  settings.extent = choice.extent;
  settings.engine = choice.engine;
  settings.readSize = choice.readSize;
  settings.stretches = choice.stretches;
  settings.hashSeed = 0x243F6A8885A308D3ull;
  LogStatistics statistics;
  int osError = 0;
  if (!scanOneLog(path, settings, &statistics, &osError)) ADD_FAILURE() << "cannot open " << path << ": " << osError;
  return statistics;
}
inline LogStatistics scanLogFile(std::string_view path, ScanEngine engine, unsigned stretches = 0,
                                 std::size_t readSize = LogReadSize) {
  return scanLogFile(path, ScanChoice{.engine = engine, .readSize = readSize, .stretches = stretches, .extent = {}});
}
