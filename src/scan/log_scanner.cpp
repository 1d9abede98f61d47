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

// The most workers one log is read by, whatever its tables need: past
// this many they stopped helping on the 15-processor machine measured
// (doc/performance.md).
constexpr unsigned MostWorkers = 14;
// What the workers' node lists and call tables may take together, the
// state they are appended to included, when the scan widens: with the
// rest of a run (buffers, the report) below 64 MB. A log whose tables
// still grow (50,000 addresses in bench/run.sh) is not widened at all.
constexpr std::uint64_t TableMemoryBudget = std::uint64_t{48} << 20;
// The bytes of the first stretch after which the scan looks whether its
// tables have stopped growing, and at half of which it notes how many
// records they held.
constexpr std::uint64_t ProbeBytes = std::uint64_t{4} << 20;

// A stretch of this scan, going on from the state given.
void prepare(const ScanSettings& settings, ScanEngine engine, LogState state, StretchScan* scan) {
  scan->engine = engine;
  scan->probeBytes = settings.probeBytes != 0 ? settings.probeBytes : ProbeBytes;
  scan->readSize = settings.readSize;
  if (settings.period != nullptr) {
    scan->periodPlan = *settings.period;
    scan->plan = &scan->periodPlan;
  }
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

// A source of the log from offset on; for the one stretch a log is read
// in, the run ends through the I/O error report when there is none.
ByteSource* sourceAt(const ReadFile& file, std::uint64_t offset) {
  int osError = 0;
  ByteSource* const source = openByteSourceAt(file, offset, &osError);
  if (source == nullptr) ioErrorReport(IoOperation::Read, file.path, osError);
  return source;
}

// A source for a further stretch, or null when the process has no
// descriptor to spare (EMFILE): the stretch is then left to the one
// before it, which reads it as one pass would.
ByteSource* spareSourceAt(const ReadFile& file, std::uint64_t offset) {
  int osError = 0;
  return openByteSourceAt(file, offset, &osError);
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

// The workers of one log's stretches, in log order, with their threads.
struct Crew {
  const ReadFile* file = nullptr;
  const ScanSettings* settings = nullptr;
  ScanEngine engine = ScanEngine::Plain;
  std::vector<std::shared_ptr<Worker>> order;
  std::vector<std::thread> threads;
};

// Starts a worker on the stretch from start, of length bytes (ToTheFileEnd:
// on to the end), going on from the state given, reading from source (at
// start), placed at `at` in the crew's order.
void startWorker(Crew* crew, std::size_t at, std::uint64_t start, std::uint64_t length, LogState state,
                 ByteSource* source) {
  auto worker = std::make_shared<Worker>();
  prepare(*crew->settings, crew->engine, std::move(state), &worker->scan);
  worker->scan.source = source;
  worker->scan.start = start;
  worker->scan.length = length;
  crew->order.insert(crew->order.begin() + static_cast<std::ptrdiff_t>(at), worker);
  ++runningWorkers();
  crew->threads.emplace_back([worker] {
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

// Waits until the worker has read at least bytes, or is done.
// Waits until the worker has read at least bytes (true), or is done.
bool awaitBytesRead(Worker* worker, std::uint64_t bytes) {
  while (worker->scan.bytesRead.load(std::memory_order_acquire) < bytes) {
    {
      const std::lock_guard<std::mutex> lock(worker->mutex);
      if (worker->done) return false;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

// More workers where the log's tables are small: the split at the start
// gives at most MostStretches, as many as fit the memory of the busiest
// logs. Once the first stretch's node list has stopped growing (as many
// records after ProbeBytes as after half of it), its tables are what each
// worker will need, and as many workers as the processors and
// TableMemoryBudget allow share what the running ones have not read.
void widen(Crew* crew, std::uint64_t fileSize) {
  Worker* const first = crew->order.front().get();
  if (!awaitBytesRead(first, first->scan.probeBytes)) return;
  const std::uint64_t before = first->scan.nodesAtHalfProbe.load(std::memory_order_relaxed);
  const std::uint64_t after = first->scan.nodesAtProbe.load(std::memory_order_relaxed);
  if (after > before + before / 16 + 16) return;  // still growing: a log of many addresses
  const std::uint64_t tables = first->scan.tableBytesAtProbe.load(std::memory_order_relaxed);
  const std::uint64_t fit = TableMemoryBudget / (tables > 0 ? tables : 1);
  std::uint64_t workers = crew->settings->processors != 0 ? crew->settings->processors : usableProcessors();
  if (workers > MostWorkers) workers = MostWorkers;
  if (fit < workers + 1) workers = fit > 1 ? fit - 1 : 1;
  const std::size_t running = crew->order.size();
  if (workers <= running) return;
  // Each running stretch shares what it has not read with pieces more
  // workers, the first ones one more where the count does not divide.
  const std::size_t extra = static_cast<std::size_t>(workers) - running;
  for (std::size_t k = running; k-- > 0;) {
    const std::size_t pieces = extra / running + (k < extra % running ? 1 : 0);
    if (pieces == 0) continue;
    StretchScan& scan = crew->order[k]->scan;
    const std::uint64_t from = scan.start + scan.bytesRead.load(std::memory_order_relaxed);
    const std::uint64_t limit = scan.length == ToTheFileEnd ? fileSize : scan.start + scan.length;
    // A share of a few fills at least: a worker costs its start and tables.
    if (limit <= from || (limit - from) / (pieces + 1) < 2 * LogReadSize) continue;
    const std::uint64_t share = (limit - from) / (pieces + 1);
    // The pieces' sources first: a piece without one is not made, and its
    // bytes stay with the stretch or the piece before.
    std::vector<ByteSource*> sources;
    for (std::size_t p = 0; p < pieces; ++p) {
      ByteSource* const source = spareSourceAt(*crew->file, 0);
      if (source == nullptr) break;
      sources.push_back(source);
    }
    std::uint64_t end = 0;
    std::uint64_t oldEnd = 0;
    if (sources.empty() || !shortenStretch(&scan, crew->file->fd, fileSize, from + share, &end, &oldEnd)) {
      for (ByteSource* const source : sources) closeByteSource(source);
      continue;
    }
    const std::uint64_t oldLimit = oldEnd == ToTheFileEnd ? fileSize : oldEnd;
    std::vector<std::uint64_t> starts{end};
    for (std::size_t p = 1; p < sources.size(); ++p) {
      const std::uint64_t next =
          lineStartAtOrAfter(crew->file->fd, oldLimit, end + (oldLimit - end) / sources.size() * p);
      if (next > starts.back() && next < oldLimit) starts.push_back(next);
    }
    for (std::size_t p = 0; p < sources.size(); ++p) {
      if (p >= starts.size()) {
        closeByteSource(sources[p]);
        continue;
      }
      sources[p]->start = starts[p];
      const bool lastPiece = p + 1 == starts.size();
      const std::uint64_t length =
          lastPiece ? (oldEnd == ToTheFileEnd ? ToTheFileEnd : oldLimit - starts[p]) : starts[p + 1] - starts[p];
      startWorker(crew, k + 1 + p, starts[p], length, firstLogState(*crew->settings), sources[p]);
    }
  }
}

// The stretches from starts on workers of their own, appended in log
// order as each is done; the first goes on from first, the others start
// fresh. widening: more workers may share the stretches (widen).
WorkersResult scanOnWorkers(const ReadFile& file, const std::vector<std::uint64_t>& starts, ByteSource* firstSource,
                            const ScanSettings& settings, ScanEngine engine, LogState first, bool widening) {
  Crew crew{.file = &file, .settings = &settings, .engine = engine, .order = {}, .threads = {}};
  // Every stretch's source first: a stretch without one joins the one
  // before it.
  std::vector<std::uint64_t> kept{starts.front()};
  std::vector<ByteSource*> sources{firstSource != nullptr ? firstSource : sourceAt(file, starts.front())};
  for (std::size_t i = 1; i + 1 < starts.size(); ++i) {
    if (ByteSource* const source = spareSourceAt(file, starts[i]); source != nullptr) {
      kept.push_back(starts[i]);
      sources.push_back(source);
    }
  }
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const std::uint64_t length = i + 1 == kept.size() ? ToTheFileEnd : kept[i + 1] - kept[i];
    startWorker(&crew, i, kept[i], length, i == 0 ? std::move(first) : firstLogState(settings), sources[i]);
  }
  if (widening) widen(&crew, file.size);

  WorkersResult result;
  std::size_t reached = 0;  // the stretches appended
  for (; reached < crew.order.size(); ++reached) {
    Worker& worker = *crew.order[reached];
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
  const bool allReached = reached == crew.order.size();
  for (const std::shared_ptr<Worker>& worker : crew.order)
    worker->scan.abandoned.store(true, std::memory_order_relaxed);
  for (std::thread& thread : crew.threads) {
    if (allReached) {
      thread.join();
    } else {
      thread.detach();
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
    WorkersResult result = scanOnWorkers(file, {0, ToTheFileEnd}, source, settings, engine, std::move(*state), false);
    *state = std::move(result.state);
    counted = result.lines;
  } else {
    const unsigned processors = settings.processors != 0 ? settings.processors : usableProcessors();
    const unsigned count = settings.stretches != 0 ? settings.stretches : stretchCountFor(file.size, processors);
    if (count <= 1 && file.size < SmallestStretch) {
      // One fill or a few: read here, without a worker and its start.
      counted = scanAsOne(file, sourceAt(file, 0), settings, engine, state);
    } else {
      // The machine's choice may widen; a count the caller gave stays.
      WorkersResult result = scanOnWorkers(file, stretchStarts(file.fd, file.size, count), nullptr, settings, engine,
                                           firstLogState(settings), settings.stretches == 0);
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
