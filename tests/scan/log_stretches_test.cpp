// A log read as stretches by workers of their own: any number of
// stretches on every engine gives the plain scan of the whole; the first
// Ctrl-Z ends the log and nothing behind it is waited for; a log that
// grows or shrinks while read ends as one pass ends; the progress told
// only grows and ends at the line count.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/byte_source.h"
#include "platform/platform.h"
#include "scan/log_scanner.h"
#include "scan/log_split.h"
#include "support/model_lines.h"
#include "support/plain_scan.h"
#include "support/random_log.h"
#include "support/scan_engines.h"
#include "support/scan_log.h"
#include "support/statistics.h"
#include "support/temp_dir.h"

namespace {

class LogStretchesTest : public testing::Test {
 protected:
  std::string writeLog(const std::string& bytes, const std::string& name = "binkd.log") {
    const std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  static void expectPlainScanOf(const std::string& bytes, const LogStatistics& statistics) {
    expectSameStatistics(plainScan(bytes), statistics);
  }

  TempDir dir{"voql-stretches"};
};

TEST_F(LogStretchesTest, AnyNumberOfStretchesGivesThePlainScanOfTheWhole) {
  std::mt19937 random(2027);
  const std::string bytes = randomLog(&random, RandomLogShape{.bytes = 300000});
  const std::string huge = randomLog(&random, RandomLogShape{.bytes = 100000, .hugeSizes = true});
  const std::string negative =
      randomLog(&random, RandomLogShape{.bytes = 100000, .hugeSizes = true, .negativeSizes = true});
  struct Log {
    const char* name;
    std::string bytes;
  };
  const Log logs[] = {
      {"random lines", bytes},
      {"a Ctrl-Z in the middle", bytes.substr(0, 150001) + "\x1a" + bytes.substr(150001)},
      {"a Ctrl-Z first", "\x1a" + bytes},
      {"CR only", std::string(20000, '\r') + bytes.substr(0, 5000)},
      {"CR LF only",
       [] {
         std::string pairs;
         for (int i = 0; i < 20000; ++i) pairs += "\r\n";
         return pairs;
       }()},
      {"one line longer than a stretch", std::string(200000, 'y') + "\n" + bytes.substr(0, 30000)},
      {"sizes that saturate", huge},
      {"negative and saturating sizes (counted again in one pass)", negative},
      {"the last line without a line end", bytes + "+ 01 Dec 00:00:00 [1] addr: 2:1/1@fidonet"},
  };
  for (const Log& log : logs) {
    SCOPED_TRACE(log.name);
    const std::string path = writeLog(log.bytes);
    for (const ScanEngine engine : scanEnginesToTest()) {
      for (const unsigned stretches : {1u, 2u, 3u, 5u, 8u, 16u}) {
        for (const std::size_t readSize : {std::size_t{4093}, LogReadSize}) {
          SCOPED_TRACE(testing::Message()
                       << scanEngineName(engine) << ", " << stretches << " stretches, read size " << readSize);
          expectPlainScanOf(
              log.bytes,
              scanLogFile(path,
                          ScanChoice{.engine = engine, .readSize = readSize, .stretches = stretches, .extent = {}}));
          if (HasFailure()) return;
        }
      }
    }
  }
}

// A log whose tables stay small is shared by more workers than the split
// at the start gives, each taking a part of what the running ones have
// not read; one of many addresses is not. Either way the statistics are
// the plain scan's.
TEST_F(LogStretchesTest, WideningGivesThePlainScanOfTheWhole) {
  std::mt19937 random(31);
  std::string few;
  for (int i = 0; few.size() < 12000000; ++i) {
    const std::string address = "2:5020/" + std::to_string(i % 10);
    few += "+ 01 Dec 00:00:00 [1] addr: " + address + "@fidonet\r\n+ 01 Dec 00:00:01 [1] sent: b.tic (" +
           std::to_string(random() % 5000) + ", 10.00 CPS, " + address + "@fidonet)\r";
  }
  std::string many;
  for (int i = 0; many.size() < 12000000; ++i) {
    const std::string address = "2:" + std::to_string(i % 40000) + "/" + std::to_string(i % 7);
    many += "+ 01 Dec 00:00:00 [1] addr: " + address + "@fidonet\n+ 01 Dec 00:00:01 [1] rcvd: a.pkt (" +
            std::to_string(i) + ", 10.00 CPS, " + address + "@fidonet)\n";
  }
  for (const std::string* bytes : {&few, &many}) {
    const std::string path = writeLog(*bytes);
    for (const ScanEngine engine : scanEnginesToTest()) {
      SCOPED_TRACE(testing::Message() << scanEngineName(engine) << (bytes == &few ? ", few" : ", many")
                                      << " addresses");
      ScanSettings settings;
      settings.engine = engine;
      settings.processors = 16;
      settings.probeBytes = 256 * 1024;
      settings.hashSeed = 7;
      LogStatistics statistics;
      int osError = 0;
      ASSERT_TRUE(scanOneLog(path, settings, &statistics, &osError));
      expectPlainScanOf(*bytes, statistics);
      if (HasFailure()) return;
    }
  }
}

// The split: each place a line's start, in order, 0 and the size at the
// ends, CR LF never parted.
TEST_F(LogStretchesTest, SplitPlacesAreLineStarts) {
  std::mt19937 random(9);
  const std::string bytes = randomLog(&random, RandomLogShape{.bytes = 50000});
  const std::vector<std::size_t> starts = lineStarts(bytes);
  const std::string path = writeLog(bytes);
  ReadFile file;
  int osError = 0;
  ASSERT_TRUE(openReadFile(path, &file, &osError));
  for (unsigned count = 1; count <= 40; ++count) {
    SCOPED_TRACE(count);
    const std::vector<std::uint64_t> places = stretchStarts(file.fd, bytes.size(), count);
    ASSERT_EQ(count + 1, places.size());
    EXPECT_EQ(0u, places.front());
    EXPECT_EQ(bytes.size(), places.back());
    for (std::size_t i = 1; i < places.size(); ++i) {
      EXPECT_LE(places[i - 1], places[i]);
      EXPECT_TRUE(std::binary_search(starts.begin(), starts.end(), places[i])) << places[i];
    }
  }
  closeReadFile(&file);
  EXPECT_EQ(1u, stretchCountFor(SmallestStretch - 1, 16));
  EXPECT_EQ(1u, stretchCountFor(std::uint64_t{1} << 30, 1));
  EXPECT_EQ(MostStretches, stretchCountFor(std::uint64_t{1} << 30, 64));
}

// What the scan tells while it reads: the opening once, then counts that
// only grow and end at the line count, with every engine and split.
TEST_F(LogStretchesTest, ProgressOnlyGrowsToTheLineCount) {
  std::mt19937 random(3);
  const std::string bytes = randomLog(&random, RandomLogShape{.bytes = 2000000});
  const std::string path = writeLog(bytes);
  struct Told {
    int opened = 0;
    std::vector<std::int64_t> counts;
  };
  for (const ScanEngine engine : scanEnginesToTest()) {
    for (const unsigned stretches : {1u, 4u}) {
      SCOPED_TRACE(testing::Message() << scanEngineName(engine) << ", " << stretches << " stretches");
      Told told;
      ScanSettings settings;
      settings.engine = engine;
      settings.stretches = stretches;
      settings.progress =
          ScanProgress{.opened = [](void* context) { ++static_cast<Told*>(context)->opened; },
                       .linesPassed = [](void* context,
                                         std::int64_t lines) { static_cast<Told*>(context)->counts.push_back(lines); },
                       .context = &told};
      LogStatistics statistics;
      int osError = 0;
      ASSERT_TRUE(scanOneLog(path, settings, &statistics, &osError));
      EXPECT_EQ(1, told.opened);
      ASSERT_FALSE(told.counts.empty());
      EXPECT_TRUE(std::is_sorted(told.counts.begin(), told.counts.end()));
      EXPECT_EQ(statistics.lines, told.counts.back());
      EXPECT_EQ(static_cast<std::int64_t>(modelWholeLines(bytes).size()), statistics.lines);
    }
  }
}

TEST_F(LogStretchesTest, MissingLogAndDirectoryAreNotOpened) {
  LogStatistics statistics;
  int osError = 0;
  EXPECT_FALSE(scanOneLog((dir / "no such.log").string(), ScanSettings{}, &statistics, &osError));
  EXPECT_EQ(ENOENT, osError);
  EXPECT_FALSE(scanOneLog(dir.string(), ScanSettings{}, &statistics, &osError));
  EXPECT_EQ(EISDIR, osError);
}

// Reads at file offsets behind the stall hang until released; the hook is
// set for the test and cleared after, once every stalled read returned.
struct Stall {
  std::atomic<std::uint64_t> from{0};
  std::atomic<bool> released{false};
  std::atomic<int> started{0};
  std::atomic<int> finished{0};
};
Stall stall;

ByteRead stallingRead(ByteSource& source, char* buffer, std::size_t capacity) {
  const std::uint64_t at = source.start + source.delivered;
  const std::uint64_t from = stall.from.load();
  if (at >= from) {
    ++stall.started;
    while (!stall.released.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const ByteRead got = source.next(source, buffer, capacity);
    ++stall.finished;
    return got;
  }
  const std::uint64_t room = from - at;
  return source.next(source, buffer, capacity < room ? capacity : static_cast<std::size_t>(room));
}

class StalledReadTest : public LogStretchesTest {
 protected:
  void stallFrom(std::uint64_t offset) {
    stall.from = offset;
    stall.released = false;
    stall.started = 0;
    stall.finished = 0;
    setByteSourceHookForTests(stallingRead);
  }
  void TearDown() override {
    stall.released = true;
    while (stall.finished.load() < stall.started.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    setByteSourceHookForTests(nullptr);
    // The workers left behind end once their reads return.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  static bool endsInTime(const std::function<void()>& work) {
    std::packaged_task<void()> task(work);
    std::future<void> done = task.get_future();
    std::thread runner(std::move(task));
    const bool inTime = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    stall.released = true;
    runner.join();
    return inTime;
  }
};

// The first Ctrl-Z ends the log: the stretches behind it are dropped, and
// a read of theirs that never answers is not waited for.
TEST_F(StalledReadTest, NothingBehindTheFirstCtrlZIsWaitedFor) {
  const std::string bytes = "a\r\nb\x1a" + std::string(8 << 20, 'x');
  const std::string path = writeLog(bytes);
  for (const ScanEngine engine : scanEnginesToTest()) {
    SCOPED_TRACE(scanEngineName(engine));
    stallFrom(300);
    LogStatistics statistics;
    EXPECT_TRUE(endsInTime([&] { statistics = scanLogFile(path, engine, 4); }));
    EXPECT_EQ(2, statistics.lines);
    TearDown();
  }
}

// A read that stalls before the Ctrl-Z is waited for, as any read the log
// needs; a termination signal still ends the run as the signal.
TEST_F(StalledReadTest, SignalDuringAStalledReadEndsTheRun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string path = writeLog("a\nb\n" + std::string(3 << 20, 'y') + "\n");
  EXPECT_EXIT(
      {
        installSignalHandlers();
        stallFrom(10);
        std::thread killer([] {
          while (stall.started.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          ::kill(::getpid(), SIGTERM);
        });
        killer.detach();
        (void)scanLogFile(path, fastestScanEngine(), 3);
        std::_Exit(0);
      },
      testing::KilledBySignal(SIGTERM), "");
}

// A log that grows while it is read: the stretches cover its size at the
// start and the last one reads on to the new end. One that shrinks ends
// at the first short read, as one pass ends there.
std::atomic<int> grewOrShrank{0};
std::string changingPath;
std::uint64_t changeAt = 0;
bool growing = true;

ByteRead changingRead(ByteSource& source, char* buffer, std::size_t capacity) {
  if (source.start + source.delivered >= changeAt && grewOrShrank.exchange(1) == 0) {
    if (growing) {
      std::ofstream(changingPath, std::ios::binary | std::ios::app) << "+ 01 Dec 00:00:09 [1] addr: 2:9/9@fidonet\n";
    } else {
      std::filesystem::resize_file(changingPath, changeAt);
    }
  }
  return source.next(source, buffer, capacity);
}

TEST_F(LogStretchesTest, GrowingAndShrinkingLogsEndAsOnePassEnds) {
  std::mt19937 random(11);
  const std::string bytes = randomLog(&random, RandomLogShape{.bytes = 3000000});
  const std::string grown = bytes + "+ 01 Dec 00:00:09 [1] addr: 2:9/9@fidonet\n";
  const std::vector<std::size_t> starts = lineStarts(bytes);
  // Reads of 4096 bytes from the start: the one pass meets the shrink at
  // a multiple of its read size, and has read all before it.
  const std::size_t cut = (starts[starts.size() / 3] + 4095) / 4096 * 4096;
  for (const ScanEngine engine : scanEnginesToTest()) {
    for (const unsigned stretches : {1u, 4u}) {
      for (const bool grow : {true, false}) {
        SCOPED_TRACE(testing::Message() << scanEngineName(engine) << ", " << stretches << " stretches, "
                                        << (grow ? "growing" : "shrinking"));
        changingPath = writeLog(bytes);
        growing = grow;
        // Growing: once the reading passes the middle; shrinking: to a
        // third, before the stretches behind it are read.
        changeAt = grow ? bytes.size() / 2 : cut;
        grewOrShrank = 0;
        setByteSourceHookForTests(changingRead);
        const LogStatistics statistics = scanLogFile(changingPath, engine, stretches, 4096);
        setByteSourceHookForTests(nullptr);
        EXPECT_EQ(1, grewOrShrank.load());
        if (grow) {
          expectPlainScanOf(grown, statistics);
        } else if (stretches == 1) {
          expectPlainScanOf(bytes.substr(0, cut), statistics);
        } else {
          // Stretches that started reading before the file shrank read
          // what was there: the statistics are those of a prefix of the
          // log that ends at a line start, and at least the part kept.
          EXPECT_GE(statistics.lines, static_cast<std::int64_t>(modelWholeLines(bytes.substr(0, cut)).size()));
          EXPECT_LE(statistics.lines, static_cast<std::int64_t>(modelWholeLines(bytes).size()));
        }
      }
    }
  }
}

}  // namespace
