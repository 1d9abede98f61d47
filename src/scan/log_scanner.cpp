#include "scan/log_scanner.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "analysis/statistics_append.h"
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

// Fresh statistics for a stretch of this scan.
void prepare(const ScanSettings& settings, ScanEngine engine, StretchScan* scan) {
  scan->engine = engine;
  scan->readSize = settings.readSize;
  scan->statistics.days.kept = settings.extent.days;
  scan->statistics.nodes.hashSeed = settings.hashSeed;
  scan->statistics.calls.hashSeed = settings.hashSeed;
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

// The whole log as one stretch, on this thread: a small log, or one whose
// stretches' sums do not append exactly.
void scanAsOne(const ReadFile& file, ByteSource* source, const ScanSettings& settings, ScanEngine engine,
               LogStatistics* statistics) {
  StretchScan scan;
  prepare(settings, engine, &scan);
  scan.source = source;
  scanStretch(&scan);
  closeByteSource(source);
  reportReadError(scan, file);
  tellLines(settings.progress, scan.statistics.lines);
  *statistics = std::move(scan.statistics);
}

// The stretches from starts on workers of their own, appended in log
// order as each is done. False when their sums do not append exactly.
bool scanOnWorkers(const ReadFile& file, const std::vector<std::uint64_t>& starts, bool lastReadsOn,
                   ByteSource* firstSource, const ScanSettings& settings, ScanEngine engine,
                   LogStatistics* statistics) {
  const std::size_t count = starts.size() - 1;
  std::vector<std::shared_ptr<Worker>> workers;
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < count; ++i) {
    auto worker = std::make_shared<Worker>();
    prepare(settings, engine, &worker->scan);
    worker->scan.source = i == 0 && firstSource != nullptr ? firstSource : sourceAt(file, starts[i]);
    const bool last = i + 1 == count;
    worker->scan.length = last && lastReadsOn ? ToTheFileEnd : starts[i + 1] - starts[i];
    workers.push_back(worker);
    threads.emplace_back([worker] {
      scanStretch(&worker->scan);
      closeByteSource(worker->scan.source);
      const std::lock_guard<std::mutex> lock(worker->mutex);
      worker->done = true;
      worker->finished.notify_all();
    });
  }

  bool exact = true;
  std::int64_t linesBefore = 0;
  std::size_t reached = 0;  // the stretches appended
  for (; reached < count; ++reached) {
    Worker& worker = *workers[reached];
    {
      std::unique_lock<std::mutex> lock(worker.mutex);
      while (!worker.finished.wait_for(lock, ProgressInterval, [&worker] { return worker.done; })) {
        tellLines(settings.progress, linesBefore + worker.scan.linesSoFar.load(std::memory_order_relaxed));
      }
    }
    const StretchScan& scan = worker.scan;
    reportReadError(scan, file);
    if (reached == 0) {
      *statistics = std::move(worker.scan.statistics);
    } else if (appendsExactly(*statistics, scan.statistics)) {
      appendStatistics(statistics, scan.statistics);
    } else {
      exact = false;
      ++reached;
      break;
    }
    linesBefore = statistics->lines;
    tellLines(settings.progress, linesBefore);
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
  return exact;
}

}  // namespace

bool scanLog(std::string_view logFile, const ScanSettings& settings, LogStatistics* statistics, int* osError) {
  ReadFile file;
  if (!openReadFile(logFile, &file, osError)) return false;
  tellOpened(settings.progress);
  const ScanEngine engine = scanEngineAvailable(settings.engine) ? settings.engine : ScanEngine::Plain;

  if (file.kind != FileKind::Regular || startsGzipped(file)) {
    // In order, from the start: a pipe can be read only once, and a gzip
    // stream only from its start. On a worker, so that the progress moves.
    ByteSource* const source = openDetectingByteSource(file.fd);
    (void)scanOnWorkers(file, {0, ToTheFileEnd}, true, source, settings, engine, statistics);
  } else {
    const unsigned count =
        settings.stretches != 0 ? settings.stretches : stretchCountFor(file.size, usableProcessors());
    if (count <= 1 && file.size < SmallestStretch) {
      // One fill or a few: read here, without a worker and its start.
      scanAsOne(file, sourceAt(file, 0), settings, engine, statistics);
    } else if (!scanOnWorkers(file, stretchStarts(file.fd, file.size, count), true, nullptr, settings, engine,
                              statistics)) {
      // A negative size made the stretches' saturated sums depend on the
      // order of their amounts: the log is counted again in one pass.
      scanAsOne(file, sourceAt(file, 0), settings, engine, statistics);
    }
  }
  closeReadFile(&file);
  if (statistics->lines == 0) statistics->lines = 1;  // an empty log is one empty line
  return true;
}
