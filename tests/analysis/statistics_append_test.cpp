// The statistics of a log read as stretches, appended in order, against
// the plain scan of the whole (support/plain_scan.h): random logs split at
// random line boundaries into 1 to 16 stretches, each counted by the
// meaning's own rules.
#include "analysis/statistics_append.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "analysis/stamp_keeper.h"
#include "support/model_lines.h"
#include "support/plain_scan.h"
#include "support/random_log.h"
#include "support/statistics.h"

namespace {

constexpr std::uint64_t Seed = 0x9E3779B97F4A7C15ull;

// One stretch of a log counted line by line, as the plain engine counts
// it; true when the log's first Ctrl-Z lies in it.
bool countStretch(std::string_view bytes, bool days, LogStatistics* statistics) {
  statistics->nodes.hashSeed = Seed;
  statistics->calls.hashSeed = Seed;
  statistics->days.kept = days;
  StampKeeper stamps;
  for (const std::string& line : modelWholeLines(bytes)) {
    countLine(readLogLine(logLineOf(line)), statistics);
    stamps.note(firstTextBytes(line));
    ++statistics->lines;
  }
  statistics->periodStart.assign(stamps.first, stamps.firstLength);
  statistics->periodEnd.assign(stamps.last, stamps.lastLength);
  return bytes.find('\x1a') != std::string_view::npos;
}

// The log cut at the places given (line starts), each stretch counted and
// appended; false when two did not append exactly.
bool appendedStretches(const std::string& bytes, const std::vector<std::size_t>& cuts, bool days,
                       LogStatistics* whole) {
  *whole = LogStatistics{};
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
    LogStatistics stretch;
    const bool ended = countStretch(std::string_view(bytes).substr(cuts[i], cuts[i + 1] - cuts[i]), days, &stretch);
    if (i == 0) {
      *whole = std::move(stretch);
    } else {
      if (!appendsExactly(*whole, stretch)) return false;
      appendStatistics(whole, stretch);
    }
    if (ended) break;
  }
  if (whole->lines == 0) whole->lines = 1;
  return true;
}

// Cuts at random line starts into count stretches (some may be empty).
std::vector<std::size_t> randomCuts(const std::string& bytes, unsigned count, std::mt19937* random) {
  const std::vector<std::size_t> starts = lineStarts(bytes);
  std::vector<std::size_t> cuts{0};
  for (unsigned i = 1; i < count; ++i) cuts.push_back(starts[(*random)() % starts.size()]);
  cuts.push_back(bytes.size());
  std::sort(cuts.begin(), cuts.end());
  return cuts;
}

TEST(AppendStatistics, AnySplitGivesThePlainScanOfTheWhole) {
  std::mt19937 random(77);
  struct Log {
    const char* name;
    std::string bytes;
  };
  const std::string bytes = randomLog(&random, RandomLogShape{});
  const std::string huge = randomLog(&random, RandomLogShape{.bytes = 40000, .hugeSizes = true});
  const Log logs[] = {
      {"random lines", bytes},
      {"a Ctrl-Z in the middle", bytes.substr(0, 20011) + "\x1a" + bytes.substr(20011)},
      {"sizes that saturate the sums", huge},
      {"one line longer than any stretch", std::string(30000, 'y') + "\n" + bytes.substr(0, 3000)},
      {"nothing", ""},
  };
  for (const Log& log : logs) {
    SCOPED_TRACE(log.name);
    const LogStatistics expected = plainScan(log.bytes);
    for (unsigned count = 1; count <= 16; ++count) {
      for (int trial = 0; trial < 4; ++trial) {
        const std::vector<std::size_t> cuts = randomCuts(log.bytes, count, &random);
        SCOPED_TRACE(testing::Message() << count << " stretches, trial " << trial);
        LogStatistics appended;
        ASSERT_TRUE(appendedStretches(log.bytes, cuts, true, &appended));
        expectSameStatistics(expected, appended);
        if (HasFailure()) return;
      }
    }
  }
}

// An address met first by a transfer line starts with one session; in a
// later stretch that session is the address's only where no earlier
// stretch has met it.
TEST(AppendStatistics, SessionOfAnAddressFirstMetInATransfer) {
  const std::string stamp = "+ 01 Dec 00:00:00 [1] ";
  const std::string transfer = stamp + "rcvd: a.pkt (100, 100.00 CPS, 2:5020/1@fidonet)\n";
  const std::string address = stamp + "addr: 2:5020/1@fidonet\n";
  const std::string other = stamp + "rcvd: a.pkt (7, 7.00 CPS, 2:5020/2@fidonet)\n";
  const std::string bytes = transfer + address + transfer + other + address + transfer + other;
  const LogStatistics expected = plainScan(bytes);
  const std::vector<std::size_t> starts = lineStarts(bytes);
  // Every way to cut the seven lines in two and in three.
  for (std::size_t a = 0; a < starts.size(); ++a) {
    for (std::size_t b = a; b < starts.size(); ++b) {
      SCOPED_TRACE(testing::Message() << "cut at " << starts[a] << " and " << starts[b]);
      LogStatistics appended;
      ASSERT_TRUE(appendedStretches(bytes, {0, starts[a], starts[b], bytes.size()}, true, &appended));
      expectSameStatistics(expected, appended);
    }
  }
}

// A negative size makes saturated sums depend on the order of their
// amounts: two stretches whose sums could reach a limit then do not
// append, while small negative sizes and huge positive ones do.
TEST(AppendStatistics, NegativeSizesAppendOnlyWhileNoSumCanSaturate) {
  const std::string stamp = "+ 01 Dec 00:00:00 [1] ";
  const auto transfer = [&](const std::string& size) {
    return stamp + "rcvd: a.pkt (" + size + ", 100.00 CPS, 2:5020/1@fidonet)\n";
  };
  const std::string huge = "9223372036854775000";
  struct Case {
    const char* name;
    std::string first;
    std::string second;
    bool exact;
  };
  const Case cases[] = {
      {"small negative sizes", transfer("-5") + transfer("10"), transfer("-7") + transfer("3"), true},
      {"huge positive sizes", transfer(huge) + transfer(huge), transfer(huge) + transfer("5"), true},
      {"a negative size beside a huge one", transfer(huge), transfer("1000") + transfer("-5000"), false},
      {"a huge size after a negative one", transfer("-1"), transfer(huge) + transfer(huge), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogStatistics first;
    LogStatistics second;
    countStretch(c.first, true, &first);
    countStretch(c.second, true, &second);
    EXPECT_EQ(c.exact, appendsExactly(first, second));
    if (!c.exact) continue;
    appendStatistics(&first, second);
    expectSameStatistics(plainScan(c.first + c.second), first);
  }
}

// With the days left out, every stretch leaves them out, and so does the
// sum.
TEST(AppendStatistics, DaysLeftOutStayOut) {
  std::mt19937 random(5);
  const std::string bytes = randomLog(&random, RandomLogShape{.bytes = 5000});
  LogStatistics appended;
  ASSERT_TRUE(appendedStretches(bytes, randomCuts(bytes, 5, &random), false, &appended));
  EXPECT_TRUE(appended.days.rows.empty());
  EXPECT_EQ(plainScan(bytes).totals, appended.totals);
}

}  // namespace
