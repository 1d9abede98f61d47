// The binkd log scanner: one pass over the log builds the per-address
// statistics, the twelve traffic totals, the call table, the days and the
// analysed period (LogStatistics), on the engine the run chose. The scan
// decides how the log is read: a regular, uncompressed log of more than a
// few fills is split at line boundaries into stretches that workers read
// at once, each into statistics of its own, appended in log order; a gzip
// log, a pipe, a FIFO and a small log are one stretch, read in order.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "analysis/log_statistics.h"
#include "scan/scan_engine.h"
#include "scan/stretch_scan.h"

// What a scan counts besides the node list, the call table, the totals
// and the period: the days only for a report that shows them (counting
// them costs the scan a few per cent, bench/run.sh).
struct ScanExtent {
  bool days = true;
  bool hours = false;  // the hourly table's, only for a report that shows it
};

// What the scan tells its caller while it reads, on the caller's thread:
// that the log is open, and how many of its lines lie behind the scan
// (those of the stretches finished, in log order, and of the one it is
// in), a count that only grows; a scan that must start again (see
// appendsExactly) tells counts it told already, which a caller ignores.
struct ScanProgress {
  void (*opened)(void* context) = nullptr;
  void (*linesPassed)(void* context, std::int64_t lines) = nullptr;
  void* context = nullptr;
};

struct ScanSettings {
  ScanExtent extent;
  // An engine this build or processor lacks runs as the plain one.
  ScanEngine engine = ScanEngine::Plain;
  // Mixed into the tables' hashes (AddressTable::hashSeed): the caller
  // draws one per run.
  std::uint64_t hashSeed = 0;
  std::size_t readSize = LogReadSize;
  // The stretches a regular uncompressed log is split into; 0: as many as
  // help on this machine (stretchCountFor, and more where the tables are
  // small: the scan widens). Tests choose any.
  unsigned stretches = 0;
  // The processors the scan may use; 0: those the process may run on
  // (usableProcessors). Tests choose more, to widen on any machine.
  unsigned processors = 0;
  // The bytes of the first stretch after which the scan looks whether
  // its tables have stopped growing (0: ProbeBytes). Tests choose fewer.
  std::uint64_t probeBytes = 0;
  // The period whose lines alone count (null: every line, PERIOD ALL).
  const PeriodPlan* period = nullptr;
  ScanProgress progress;
};

// The state a run's first log is scanned from: nothing counted, the tables
// hashed with the settings' seed, the days and hours kept as asked.
LogState firstLogState(const ScanSettings& settings);

// Reads the log at logFile (as typed) once, its lines counted on top of
// *state as if they followed the lines of the logs *state holds, and tells
// in *lines how many it holds (at least 1: an empty log is one empty
// line). False, with *osError, when it cannot be opened (a directory
// cannot); *state is unchanged then. A read that fails before the log's
// first Ctrl-Z ends the run through the I/O error report. The state is the
// same on every engine, for every readSize and every number of stretches
// (the tests hold every engine to that).
[[nodiscard]] bool scanLog(std::string_view logFile, const ScanSettings& settings, LogState* state, std::int64_t* lines,
                           int* osError);

// The whole statistics of one log scanned from firstLogState, its period
// resolved: what a test of one log compares. False as scanLog.
[[nodiscard]] bool scanOneLog(std::string_view logFile, const ScanSettings& settings, LogStatistics* statistics,
                              int* osError);

// The run's statistics from the state of all its logs: under a period, its
// record resolved for the plan (resolvePeriod).
LogStatistics statisticsOfRun(const ScanSettings& settings, LogState state);

// For tests: waits until every worker the scans left behind (behind a
// log's first Ctrl-Z, or in a read that had not returned) has ended, so
// that what it held is freed.
void awaitWorkersLeftBehind();
