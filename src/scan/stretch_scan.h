// One stretch of the log, scanned by one worker: its bytes read a fill at
// a time from a byte source of its own, its lines read by the run's engine
// into statistics of its own, which the scan appends in log order.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <mutex>

#include "analysis/log_state.h"
#include "analysis/log_statistics.h"
#include "analysis/stamp_keeper.h"
#include "platform/byte_source.h"
#include "scan/scan_engine.h"
#include "text/line_rules.h"

// The unit a stretch is read in. Only the speed depends on it: a worker
// reading 128 KiB at a time spent a third less time in the kernel's copy
// than one reading 256 KiB (bench/run.sh, the case of 10 addresses on one
// processor), 64 KiB no less, while 4 KiB reads lose much of a run to the
// system calls alone (voql_scan_bench read LOG 4096).
inline constexpr std::size_t LogReadSize = 128 * 1024;

// Fills of at most this size: a line's place in one fits in 32 bits.
inline constexpr std::size_t LargestFill = std::size_t{1} << 30;

inline constexpr std::uint64_t ToTheFileEnd = std::numeric_limits<std::uint64_t>::max();

struct StretchScan {
  // What to scan: the source (the stretch's own, closed by the caller
  // once the stretch is done), how many bytes (ToTheFileEnd: on to the end
  // of the file, however far it has grown), in fills of how many bytes, on
  // which engine (one the build holds and the processor runs).
  ByteSource* source = nullptr;
  std::uint64_t start = 0;  // the file's offset it begins at
  std::uint64_t length = ToTheFileEnd;
  std::size_t readSize = LogReadSize;
  ScanEngine engine = ScanEngine::Plain;
  // The period its lines are counted for (null: none; countLogLine): the
  // stretch's own copy, for a worker left behind may outlive the caller's.
  const PeriodPlan* plan = nullptr;
  PeriodPlan periodPlan;

  // What it found: what its lines hold, on top of what the state held
  // when the scan began (fresh, its tables seeded and the days and hours
  // kept or not, or the state of the log before it); whether the log ends
  // in it (its first Ctrl-Z, or the file ended before the stretch did: it
  // shrank); the errno of a read that failed in it (0: none), the lines
  // before it counted.
  LogState state;
  std::int64_t lines = 0;
  bool logEnded = false;
  int error = 0;

  // The lines counted so far (lines), for the progress, and the bytes
  // read, set after each fill; for the scan's choice of how many workers
  // help, the node list's records once probeBytes / 2 were read and once
  // probeBytes were (the tables' memory then too), set by the fill that
  // passes each (0 probeBytes: none). The scan's word that it no longer
  // needs the stretch: it stops at the next fill.
  std::atomic<std::int64_t> linesSoFar{0};
  std::atomic<std::uint64_t> bytesRead{0};
  std::uint64_t probeBytes = 0;
  std::atomic<std::uint64_t> nodesAtHalfProbe{0};
  std::atomic<std::uint64_t> nodesAtProbe{0};
  std::atomic<std::uint64_t> tableBytesAtProbe{0};
  std::atomic<bool> abandoned{false};

  // The scan may move the stretch's end nearer while it is read, to hand
  // what lies behind to more workers (shortenStretch): the end (length)
  // and the bytes read or being read (reserved) change under this lock.
  std::mutex reach;
  std::uint64_t reserved = 0;
};

// Moves the stretch's end to the first line start at or after the bytes
// it has read or is reading and at or after atLeast (a file offset),
// before its end; true then, with the new end in *end and the old one in
// *oldEnd (offsets; ToTheFileEnd for the last stretch): the bytes between
// are no longer the stretch's. fd is the log's, for finding the line
// start; fileSize its size when it was split.
[[nodiscard]] bool shortenStretch(StretchScan* stretch, int fd, std::uint64_t fileSize, std::uint64_t atLeast,
                                  std::uint64_t* end, std::uint64_t* oldEnd);

// Scans the stretch on its engine.
void scanStretch(StretchScan* stretch);

// What every engine's pass over a stretch shares: reading its next fill,
// telling what it has done after each, and what the lines it read by the
// text layer's rules leave.
struct FillReading {
  char* buffer = nullptr;
  std::size_t capacity = 0;
  std::uint64_t read = 0;  // bytes of the stretch read so far
};
// The next fill into the buffer; false, with nothing read, at the
// stretch's end, the file's end, or a failed read (noted in the stretch).
[[nodiscard]] bool readFill(StretchScan* stretch, FillReading* reading, std::string_view* fill);
// After a fill: the lines and bytes so far told, and the probe's records
// and table memory where the fill passed its places.
void noteFillDone(const FillReading& reading, StretchScan* stretch);
// The line read by the text layer counted as the plain engine counts it:
// read by readLogLine, counted by countLogLine, its stamp noted.
void countTextLine(const TextLine& line, StampKeeper* stamps, StretchScan* stretch);
// What a stretch's pass leaves behind it: the stamps into the period, the
// line count for the progress.
void endStretch(const StampKeeper& stamps, StretchScan* stretch);

// The plain engine: the stretch line by line by the text layer's rules,
// each line read by readLogLine and counted by countLine at once. What a
// build or a processor without the vector engines runs.
void scanStretchLineByLine(StretchScan* stretch);
// The pass of a vector engine over a stretch (fill_scan.cpp). A build
// without them holds no vector engine to ask for (scanEngineAvailable).
void scanStretchInFills(StretchScan* stretch);
