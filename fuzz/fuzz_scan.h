// The whole scan of the memory file, for the fuzz targets that hold it to
// the plain model: the engine, fills and stretches given (0: as the
// machine chooses), the tables seeded with a fixed value.
#pragma once
#include <cstddef>

#include "fuzz_support.h"
#include "scan/log_scanner.h"

inline LogStatistics scanMemoryFile(ScanEngine engine, std::size_t readSize, unsigned stretches) {
  ScanSettings settings;
  settings.engine = engine;
  settings.hashSeed = 0x243F6A8885A308D3ull;
  settings.readSize = readSize;
  settings.stretches = stretches;
  LogStatistics statistics;
  int osError = 0;
  check(scanOneLog(memoryFile().path, settings, &statistics, &osError), "scanLog did not open the memory file");
  // The workers behind a Ctrl-Z end by themselves; the leak check after
  // each input would count what they still hold.
  awaitWorkersLeftBehind();
  return statistics;
}
