#include "scan/log_scanner.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "analysis/log_state.h"
#include "platform/byte_source.h"
#include "platform/gzip_source.h"
#include "platform/read_file.h"
#include "scan/log_split.h"

namespace {

// A stretch and the worker that scans it. Shared by the worker and the
// scan: a worker the scan no longer waits for (behind the log's end) ends
// by itself and frees what it holds then.
struct Worker {
  StretchScan scan;
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
};

// How often a scan waiting for a worker tells the lines that worker has
// passed: often enough for a terminal's count to move smoothly.
constexpr std::chrono::milliseconds ProgressInterval{20};

void tellOpened(const ScanProgress& progress) {
  if (progress.opened != nullptr) progress.opened(progress.context);
}

void tellLines(const ScanProgress& progress, std::int64_t lines) {
  if (progress.linesPassed != nullptr) progress.linesPassed(progress.context, lines);
}

// The workers a scan started that have not ended, the ones left behind
// included.
std::atomic<int>& runningWorkers() {
  static std::atomic<int> running{0};
  return running;
}

// A stretch of this scan, going on from the state given.
void prepare(const ScanSettings& settings, ScanEngine engine, LogState state, StretchScan* scan) {
  scan->engine = engine;
  scan->readSize = settings.readSize;
  scan->plan = settings.period;
  scan->state = std::move(state);
}

// Ends the run through the I/O error report when the stretch's read failed.
void reportReadError(const StretchScan& scan, const ReadFile& file) {
  if (scan.error != 0) ioErrorReport(IoOperation::Read, file.path, scan.error);
}

// Whether the log's first bytes are the gzip magic, read at offset 0.
bool startsGzipped(const ReadFile& file) {
  char first[2];
  const ByteRead got = readFileAt(file.fd, 0, first, sizeof first);
  return got.error == 0 && startsWithGzipMagic(std::string_view(first, got.size));
}

ByteSource* sourceAt(const ReadFile& file, std::uint64_t offset) {
  int osError = 0;
  ByteSource* const source = openByteSourceAt(file, offset, &osError);
  if (source == nullptr) ioErrorReport(IoOperation::Read, file.path, osError);
  return source;
}

// The whole log as one stretch on this thread, going on from *state: a
// small log, or one whose stretches do not append exactly. Its lines.
std::int64_t scanAsOne(const ReadFile& file, ByteSource* source, const ScanSettings& settings, ScanEngine engine,
                       LogState* state) {
  StretchScan scan;
  prepare(settings, engine, std::move(*state), &scan);
  scan.source = source;
  scanStretch(&scan);
  closeByteSource(source);
  reportReadError(scan, file);
  tellLines(settings.progress, scan.lines);
  *state = std::move(scan.state);
  return scan.lines;
}

// What the workers of one log gave: its state (the first stretch's gone on
// from the one given, or fresh), its lines, and whether its stretches
// appended exactly.
struct WorkersResult {
  LogState state;
  std::int64_t lines = 0;
  bool exact = true;
};

// The stretches from starts on workers of their own, appended in log
// order as each is done; the first goes on from first, the others start
// fresh.
WorkersResult scanOnWorkers(const ReadFile& file, const std::vector<std::uint64_t>& starts, ByteSource* firstSource,
                            const ScanSettings& settings, ScanEngine engine, LogState first) {
  const std::size_t count = starts.size() - 1;
  std::vector<std::shared_ptr<Worker>> workers;
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < count; ++i) {
    auto worker = std::make_shared<Worker>();
    prepare(settings, engine, i == 0 ? std::move(first) : firstLogState(settings), &worker->scan);
    worker->scan.source = i == 0 && firstSource != nullptr ? firstSource : sourceAt(file, starts[i]);
    worker->scan.length = i + 1 == count ? ToTheFileEnd : starts[i + 1] - starts[i];
    workers.push_back(worker);
    ++runningWorkers();
    threads.emplace_back([worker] {
      scanStretch(&worker->scan);
      closeByteSource(worker->scan.source);
      {
        const std::lock_guard<std::mutex> lock(worker->mutex);
        worker->done = true;
        worker->finished.notify_all();
      }
      --runningWorkers();
    });
  }

  WorkersResult result;
  std::size_t reached = 0;  // the stretches appended
  for (; reached < count; ++reached) {
    Worker& worker = *workers[reached];
    {
      std::unique_lock<std::mutex> lock(worker.mutex);
      while (!worker.finished.wait_for(lock, ProgressInterval, [&worker] { return worker.done; })) {
        tellLines(settings.progress, result.lines + worker.scan.linesSoFar.load(std::memory_order_relaxed));
      }
    }
    StretchScan& scan = worker.scan;
    reportReadError(scan, file);
    if (reached == 0) {
      result.state = std::move(scan.state);
    } else if (logStateAppendsExactly(result.state, scan.state)) {
      appendLogState(&result.state, std::move(scan.state));
    } else {
      result.exact = false;
      ++reached;
      break;
    }
    result.lines += scan.lines;
    tellLines(settings.progress, result.lines);
    if (scan.logEnded) {
      ++reached;
      break;
    }
  }
  // The stretches behind the log's end are not waited for: a read there
  // may never return (a stalled mount), and nothing they hold counts.
  for (std::size_t i = 0; i < count; ++i) {
    workers[i]->scan.abandoned.store(true, std::memory_order_relaxed);
    if (i < reached) {
      threads[i].join();
    } else {
      threads[i].detach();
    }
  }
  return result;
}

// Whether the state holds nothing yet: the first log's.
bool holdsNothing(const LogState& state) {
  return state.statistics.lines == 0 && state.period.buckets.empty() && !state.period.chain.any;
}

}  // namespace

LogState firstLogState(const ScanSettings& settings) {
  return freshLogState(settings.extent.days, settings.extent.hours, settings.hashSeed);
}

bool scanLog(std::string_view logFile, const ScanSettings& settings, LogState* state, std::int64_t* lines,
             int* osError) {
  ReadFile file;
  if (!openReadFile(logFile, &file, osError)) return false;
  tellOpened(settings.progress);
  const ScanEngine engine = scanEngineAvailable(settings.engine) ? settings.engine : ScanEngine::Plain;

  std::int64_t counted = 0;
  if (file.kind != FileKind::Regular || startsGzipped(file)) {
    // In order, from the start: a pipe can be read only once, and a gzip
    // stream only from its start. On a worker, so that the progress moves;
    // one stretch goes on from the state exactly.
    ByteSource* const source = openDetectingByteSource(file.fd);
    WorkersResult result =
        scanOnWorkers(file, {0, ToTheFileEnd}, source, settings, engine, std::move(*state));
    *state = std::move(result.state);
    counted = result.lines;
  } else {
    const unsigned count =
        settings.stretches != 0 ? settings.stretches : stretchCountFor(file.size, usableProcessors());
    if (count <= 1 && file.size < SmallestStretch) {
      // One fill or a few: read here, without a worker and its start.
      counted = scanAsOne(file, sourceAt(file, 0), settings, engine, state);
    } else {
      WorkersResult result = scanOnWorkers(file, stretchStarts(file.fd, file.size, count), nullptr, settings,
                                           engine, firstLogState(settings));
      if (result.exact && holdsNothing(*state)) {
        *state = std::move(result.state);
        counted = result.lines;
      } else if (result.exact && logStateAppendsExactly(*state, result.state)) {
        appendLogState(state, std::move(result.state));
        counted = result.lines;
      } else {
        // A negative size made saturated sums depend on the order of their
        // amounts: the log is counted again in one pass, on from the state.
        counted = scanAsOne(file, sourceAt(file, 0), settings, engine, state);
      }
    }
  }
  closeReadFile(&file);
  if (counted == 0) {
    counted = 1;  // an empty log is one empty line
    ++state->statistics.lines;
  }
  *lines = counted;
  return true;
}

bool scanOneLog(std::string_view logFile, const ScanSettings& settings, LogStatistics* statistics, int* osError) {
  LogState state = firstLogState(settings);
  std::int64_t lines = 0;
  if (!scanLog(logFile, settings, &state, &lines, osError)) return false;
  *statistics = statisticsOfRun(settings, std::move(state));
  return true;
}

LogStatistics statisticsOfRun(const ScanSettings& settings, LogState state) {
  if (settings.period == nullptr) return std::move(state.statistics);
  return resolvePeriod(*settings.period, std::move(state.period), state.statistics.lines);
}

void awaitWorkersLeftBehind() {
  while (runningWorkers().load() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
