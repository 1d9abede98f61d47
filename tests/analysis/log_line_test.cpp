// One log line at a time: word positions, sizes, rates and seconds, markers,
// classes, and what reaches the node list and the totals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/log_scanner.h"
#include "analysis/node_list.h"
#include "platform/platform.h"
#include "support/statistics.h"

namespace {

constexpr std::int64_t Max64 = std::numeric_limits<std::int64_t>::max();

// Each test analyses lines into statistics of its own.
class LogLineTest : public ::testing::Test {
 protected:
  void analyse(std::string_view line) { analyseLogLine(line, &statistics); }
  std::vector<std::string> rows() const { return nodeListRows(statistics.nodes); }
  std::vector<std::int64_t> totals() const { return trafficTotalsInOrder(statistics.totals); }

  LogStatistics statistics;
};

std::vector<std::int64_t> only(int index, std::int64_t count, std::int64_t bytes) {
  std::vector<std::int64_t> v(12, 0);
  v[static_cast<std::size_t>(index)] = count;
  v[static_cast<std::size_t>(index) + 1] = bytes;
  return v;
}
// Indices of the count counters in trafficTotalsInOrder().
constexpr int MailSent = 0, MailReceived = 2, ArcmailSent = 4, ArcmailReceived = 6, FilesSent = 8,
              FilesReceived = 10;

struct LineCase {
  const char* name;
  std::string line;
  std::vector<std::string> rows;
  std::vector<std::int64_t> totals;
};

TEST_F(LogLineTest, TransferAndAddressLines) {
  const LineCase cases[] = {
      {"receive line of the example",
       "+ 12 Mar 12:34:56 [1234] rcvd: 0000abcd.pkt (1234, 617.00 CPS, 2:999/123@fidonet)",
       {"2:999/123.0 1/0/1234/2"}, only(MailReceived, 1, 1234)},
      {"send line with a full local path",
       "+ 16 Dec 14:39:09 [26588] sent: /var/spool/ftn/outb/139c00c8.out (870, 870.00 CPS, "
       "2:5020/200@fidonet)",
       {"2:5020/200.0 1/870/0/1"}, only(MailSent, 1, 870)},
      {"rate 0.00 gives 0 seconds",
       "+ 12 Mar 12:34:56 [1234] rcvd: a.pkt (1234, 0.00 CPS, 2:999/123@fidonet)",
       {"2:999/123.0 1/0/1234/0"}, only(MailReceived, 1, 1234)},
      {"1.85 rounds up", "+ 12 Mar 12:34:56 [1] rcvd: a.pkt (1850, 1000.00 CPS, 2:999/123)",
       {"2:999/123.0 1/0/1850/2"}, only(MailReceived, 1, 1850)},
      {"a half goes away from zero", "+ 12 Mar 12:34:56 [1] rcvd: a.pkt (1500, 1000.00 CPS, 2:999/123)",
       {"2:999/123.0 1/0/1500/2"}, only(MailReceived, 1, 1500)},
      {"1.499 rounds down", "+ 12 Mar 12:34:56 [1] rcvd: a.pkt (1499, 1000.00 CPS, 2:999/123)",
       {"2:999/123.0 1/0/1499/1"}, only(MailReceived, 1, 1499)},
      {"size without parenthesis loses its first digit",
       "+ 12 Mar 12:34:56 [1] rcvd: a.zip 1234, 1.00 CPS, 2:999/123@fidonet)",
       {"2:999/123.0 1/0/234/234"}, only(FilesReceived, 1, 234)},
      {"size word of two characters is empty",
       "+ 12 Mar 12:34:56 [1] rcvd: a.zip (7 1.00 CPS, 2:999/123@fidonet)",
       {"2:999/123.0 1/0/0/0"}, only(FilesReceived, 1, 0)},
      {"size over 2 GiB is kept whole",
       "+ 12 Mar 12:34:56 [1] sent: big.zip (5000000000, 1000000.00 CPS, 2:999/123@fidonet)",
       {"2:999/123.0 1/5000000000/0/5000"}, only(FilesSent, 1, 5000000000)},
      {"non-numeric size and rate count 0",
       "+ 12 Mar 12:34:56 [1] rcvd: a.mo0 (abc, x CPS, 2:999/123@fidonet)",
       {"2:999/123.0 1/0/0/0"}, only(ArcmailReceived, 1, 0)},
      {"unparsable address still counts in the totals",
       "+ 12 Mar 12:34:56 [1] sent: a.tu1 (100, 100.00 CPS, somewhere@fidonet)", {},
       only(ArcmailSent, 1, 100)},
      {"a domain without point is cut before parsing",
       "+ 12 Mar 12:34:56 [1] sent: a.we3 (100, 50.00 CPS, 1:2/3@fidonet)", {"1:2/3.0 1/100/0/2"},
       only(ArcmailSent, 1, 100)},
      {"point address", "+ 12 Mar 12:34:56 [1] rcvd: a.txt (10, 10.00 CPS, 2:999/123.4@fidonet)",
       {"2:999/123.4 1/0/10/1"}, only(FilesReceived, 1, 10)},
      {"a name with a blank shifts the words",
       "+ 12 Mar 12:34:56 [1] rcvd: my file.txt (100, 100.00 CPS, 2:999/123@fidonet)", {},
       only(FilesReceived, 1, 0)},
      {"address line with domain", "+ 16 Dec 14:39:09 [26588] addr: 2:5020/200@fidonet",
       {"2:5020/200.0 1/0/0/0"}, only(0, 0, 0)},
      {"address line without domain, busy note behind",
       "+ 16 Dec 14:39:09 [26588] addr: 2:5020/200 (n/a or busy)", {"2:5020/200.0 1/0/0/0"},
       only(0, 0, 0)},
      {"address line whose word 7 is no address", "+ 16 Dec 14:39:09 [26588] addr: unknown", {},
       only(0, 0, 0)},
      {"address line with the address as word 8", "+ 16 Dec 14:39:09 [26588] remote addr: 2:1/1", {},
       only(0, 0, 0)},
      {"markers are case sensitive", "+ 16 Dec 14:39:09 [1] RCVD: a.pkt (5, 5.00 CPS, 2:1/1)", {},
       only(0, 0, 0)},
      {"a marker glued to a word still counts",
       "+ 12 Mar 12:34:56 [1] xrcvd: a.pkt (5, 5.00 CPS, 2:1/1)", {"2:1/1.0 1/0/5/1"},
       only(MailReceived, 1, 5)},
      {"no marker", "- 16 Dec 14:39:09 [26588] OPT CRAM-MD5-45f6ce041ab3f29fb9a5c6c669e893ee", {},
       only(0, 0, 0)},
      {"empty line", "", {}, only(0, 0, 0)},
      {"marker alone", "rcvd:", {}, only(FilesReceived, 1, 0)},
      {"negative size is taken as written",
       "+ 12 Mar 12:34:56 [1] rcvd: a.pkt (-1500, 1000.00 CPS, 2:1/1)", {"2:1/1.0 1/0/-1500/-2"},
       only(MailReceived, 1, -1500)},
      {"absurd rate holds the seconds at the limit",
       "+ 12 Mar 12:34:56 [1] rcvd: a.pkt (1500, 1e-300 CPS, 2:1/1)",
       {"2:1/1.0 1/0/1500/" + std::to_string(Max64)}, only(MailReceived, 1, 1500)},
      // Name "a.pkt\t(5," (extension pkt), size word "5.00" (".0" fails).
      {"tab is not a word delimiter", "+ 12 Mar 12:34:56 [1] rcvd: a.pkt\t(5, 5.00 CPS, 2:1/1)",
       {"2:1/1.0 1/0/0/0"}, only(MailReceived, 1, 0)},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    statistics = LogStatistics{};
    analyse(c.line);
    EXPECT_EQ(c.rows, rows());
    EXPECT_EQ(c.totals, totals());
  }
}

TEST_F(LogLineTest, LineWithTwoMarkersIsHandledByBothTests) {
  // Address test first (word 7 is the address), then the transfer test reads
  // the same line by its own positions: name 2:5020/200@fidonet (Files),
  // size word "rcvd:" gives "cvd" (0), no address at word 11.
  analyse("+ 16 Dec 14:39:11 [26588] addr: 2:5020/200@fidonet rcvd: (x");
  EXPECT_EQ(std::vector<std::string>{"2:5020/200.0 1/0/0/0"}, rows());
  EXPECT_EQ(only(FilesReceived, 1, 0), totals());

  statistics = LogStatistics{};
  analyse("+ 1 Jan 00:00:00 [1] rcvd: sent: (10, 5.00 CPS, 2:1/1)");
  // Name "sent:" has no extension; size word "(10," gives 10; received and
  // sent both count it, and the record gets both directions.
  EXPECT_EQ(std::vector<std::string>{"2:1/1.0 1/10/10/4"}, rows());
  std::vector<std::int64_t> expected(12, 0);
  expected[FilesSent] = 1;
  expected[FilesSent + 1] = 10;
  expected[FilesReceived] = 1;
  expected[FilesReceived + 1] = 10;
  EXPECT_EQ(expected, totals());
}

TEST_F(LogLineTest, SessionsAndNetOrderOverSeveralLines) {
  const char* const lines[] = {
      "+ 16 Dec 14:39:09 [1] addr: 2:9/1@fidonet",
      "+ 16 Dec 14:39:09 [1] addr: 2:10/1@fidonet",
      "+ 16 Dec 14:39:09 [1] sent: /out/1.tic (10, 10.00 CPS, 2:9/1@fidonet)",
      "+ 16 Dec 14:39:09 [2] addr: 2:9/1@fidonet",
      "+ 16 Dec 14:39:09 [2] rcvd: x.su9 (20, 20.00 CPS, 2:100/1@fidonet)",
      "+ 16 Dec 14:39:09 [2] addr: 1:999/1",
  };
  for (const char* line : lines) analyse(line);
  const std::vector<std::string> expected = {
      "1:999/1.0 1/0/0/0",
      "2:10/1.0 1/0/0/0",
      "2:100/1.0 1/0/20/1",
      "2:9/1.0 2/10/0/1",
  };
  EXPECT_EQ(expected, rows());
}

TEST_F(LogLineTest, OnlyTheFirst255BytesCount) {
  // A marker that ends at byte 255 counts; one that crosses it does not.
  std::string inside(250, 'x');
  inside += "addr:";
  inside += " 2:1/1";
  analyse(inside);
  EXPECT_EQ(std::vector<std::int64_t>(12, 0), totals());  // no transfer marker

  std::string crossing(251, 'x');
  crossing += "rcvd: a.pkt (5, 5.00 CPS, 2:1/1)";
  analyse(crossing);
  EXPECT_EQ(std::vector<std::int64_t>(12, 0), totals());

  std::string ending(250, 'x');
  ending += "rcvd:";
  analyse(ending);
  EXPECT_EQ(only(FilesReceived, 1, 0), totals());
}

TEST(ClassifyTraffic, ByExtension) {
  struct Case {
    const char* name;
    TrafficClass expected;
  };
  const Case cases[] = {
      {"0000abcd.PKT", TrafficClass::Mail},   {"0000abcd.pkt", TrafficClass::Mail},
      {"139c00c8.out", TrafficClass::Mail},   {"139c00c8.CUT", TrafficClass::Mail},
      {"139c00c8.hut", TrafficClass::Mail},   {"139c00c8.dut", TrafficClass::Mail},
      {"x.pk", TrafficClass::Mail},           {"x.C", TrafficClass::Mail},
      {"x.kt", TrafficClass::Mail},           {"x.T O", TrafficClass::Mail},
      {"00001234.MO0", TrafficClass::Arcmail}, {"00001234.su9", TrafficClass::Arcmail},
      {"00001234.th", TrafficClass::Arcmail}, {"x.A", TrafficClass::Arcmail},
      {"x.we3", TrafficClass::Arcmail},       {"x.fr", TrafficClass::Arcmail},
      {"x.sa1", TrafficClass::Arcmail},       {"x.MOX", TrafficClass::Arcmail},
      {"readme.TXT", TrafficClass::Files},    {"file.tic", TrafficClass::Files},
      {"nodelist.zip", TrafficClass::Files},  {"README", TrafficClass::Files},
      {"name.", TrafficClass::Files},         {"", TrafficClass::Files},
      {"x.OM", TrafficClass::Files},          {"x.Z", TrafficClass::Files},
      {"/var/spool/ftn/outb/139c00c8.out", TrafficClass::Mail},
      {"/srv/R50.SUPPORT/README", TrafficClass::Files},
      {"a.pkt.zip", TrafficClass::Files},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, classifyTraffic(c.name));
  }
}

TEST(TransferSeconds, RoundedHalvesAwayFromZeroAndHeldAtTheLimits) {
  constexpr std::int64_t Min64 = std::numeric_limits<std::int64_t>::min();
  struct Case {
    std::int64_t size;
    double rate;
    std::int64_t seconds;
  };
  const Case cases[] = {
      {1234, 617.0, 2},   {1850, 1000.0, 2},   {1500, 1000.0, 2}, {1499, 1000.0, 1},
      {2500, 1000.0, 3},  {-1500, 1000.0, -2}, {1, 3.0, 0},       {0, 0.0, 0},
      {5, 0.0, 0},        {5, -1.0, 0},        {5, std::numeric_limits<double>::infinity(), 0},
      {Max64, 1e-300, Max64}, {Min64, 1e-300, Min64}, {Max64, 1.0, Max64},
      {Max64, 0.5, Max64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " / " + std::to_string(c.rate));
    EXPECT_EQ(c.seconds, transferSecondsOf(c.size, c.rate));
  }
}

TEST_F(LogLineTest, PlusSignOnTheSizeFollowsTheFlavour) {
  analyse("+ 12 Mar 12:34:56 [1] rcvd: a.pkt (+5, 5.00 CPS, 2:1/1)");
  const std::int64_t size = PlatformAcceptsPlusSign ? 5 : 0;
  EXPECT_EQ(only(MailReceived, 1, size), totals());
}

TEST_F(LogLineTest, TotalsSaturate) {
  statistics.totals.filesSentBytes = Max64 - 1;
  analyse("+ 12 Mar 12:34:56 [1] sent: a.zip (5, 5.00 CPS, 2:1/1)");
  EXPECT_EQ(Max64, statistics.totals.filesSentBytes);
  EXPECT_EQ(1, statistics.totals.filesSentCount);
}

}  // namespace
