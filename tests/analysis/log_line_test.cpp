// One log line at a time: word positions, sizes, rates and seconds, markers,
// classes, and what reaches the node list and the totals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/log_statistics.h"
#include "analysis/node_list.h"
#include "platform/platform.h"
#include "support/statistics.h"
#include "text/real_number.h"
#include "text/text.h"

namespace {

constexpr std::int64_t Max64 = std::numeric_limits<std::int64_t>::max();

// The rows read "address sessions/sent/received/seconds", and the totals are twelve numbers, a
// count and a byte sum for each class and direction.
struct LineCase {
  const char* name;
  std::string line;
  std::vector<std::string> rows;
  std::vector<std::int64_t> totals;
};

// Each test analyses lines into statistics of its own.
class LogLineTest : public ::testing::Test {
 protected:
  // Takes the text down the whole path: logLineOf() makes the LogLine, readLogLine() interprets
  // it, and countLine() adds the result to this fixture's statistics.
  void analyse(std::string_view line) { countLine(readLogLine(logLineOf(line)), &statistics); }
  // Skips logLineOf(), so that a test can choose the head and the tail itself.
  void analyse(const LogLine& line) { countLine(readLogLine(line), &statistics); }
  std::vector<std::string> rows() const { return nodeListRows(statistics.nodes); }
  std::vector<std::int64_t> totals() const { return trafficTotalsInOrder(statistics.totals); }

  // Each case's line on fresh statistics.
  template <std::size_t N>
  void expectEachLineAlone(const LineCase (&cases)[N]) {
    for (const LineCase& c : cases) {
      SCOPED_TRACE(c.name);
      // The cases share the fixture's statistics; without the reset each would also see the rows
      // and totals of those before it.
      statistics = LogStatistics{};
      analyse(c.line);
      EXPECT_EQ(c.rows, rows());
      EXPECT_EQ(c.totals, totals());
    }
  }

  LogStatistics statistics;
};

// Gives the expected totals when a single count and its byte sum differ from zero. The index is
// that of the count, and the bytes stand right behind it: only(MailReceived, 1, 1234) sets entries
// 2 and 3. only(0, 0, 0) is all zeros, which means that nothing was counted.
std::vector<std::int64_t> only(int index, std::int64_t count, std::int64_t bytes) {
  std::vector<std::int64_t> v(12, 0);
  v[static_cast<std::size_t>(index)] = count;
  v[static_cast<std::size_t>(index) + 1] = bytes;
  return v;
}
// Indices of the count counters in trafficTotalsInOrder().
constexpr int MailSent = 0, MailReceived = 2, ArcmailSent = 4, ArcmailReceived = 6, FilesSent = 8, FilesReceived = 10;

TEST_F(LogLineTest, TransferAndAddressLines) {
  // By word positions the size word loses its first and last character: "(1234," gives 1234, but
  // "1234," gives 234, which at 1.00 CPS makes 234 seconds, and "(7" leaves nothing, so 0. The
  // totals do not depend on the address: a transfer whose address does not parse has its count and
  // bytes in the totals but gets no row. An address line does the reverse, with a row of one
  // session and no totals.
  const LineCase cases[] = {
      {"receive line of the example",
       "+ 12 Mar 12:34:56 [1234] rcvd: 0000abcd.pkt (1234, 617.00 CPS, 2:999/123@fidonet)",
       {"2:999/123.0 1/0/1234/2"},
       only(MailReceived, 1, 1234)},
      {"send line with a full local path",
       "+ 16 Dec 14:39:09 [26588] sent: /var/spool/ftn/outb/139c00c8.out (870, 870.00 CPS, "
       "2:5020/200@fidonet)",
       {"2:5020/200.0 1/870/0/1"},
       only(MailSent, 1, 870)},
      {"rate 0.00 gives 0 seconds",
       "+ 12 Mar 12:34:56 [1234] rcvd: a.pkt (1234, 0.00 CPS, 2:999/123@fidonet)",
       {"2:999/123.0 1/0/1234/0"},
       only(MailReceived, 1, 1234)},
      {"1.85 rounds up",
       "+ 12 Mar 12:34:56 [1] rcvd: a.pkt (1850, 1000.00 CPS, 2:999/123)",
       {"2:999/123.0 1/0/1850/2"},
       only(MailReceived, 1, 1850)},
      {"a half goes away from zero",
       "+ 12 Mar 12:34:56 [1] rcvd: a.pkt (1500, 1000.00 CPS, 2:999/123)",
       {"2:999/123.0 1/0/1500/2"},
       only(MailReceived, 1, 1500)},
      {"1.499 rounds down",
       "+ 12 Mar 12:34:56 [1] rcvd: a.pkt (1499, 1000.00 CPS, 2:999/123)",
       {"2:999/123.0 1/0/1499/1"},
       only(MailReceived, 1, 1499)},
      {"size without parenthesis loses its first digit",
       "+ 12 Mar 12:34:56 [1] rcvd: a.zip 1234, 1.00 CPS, 2:999/123@fidonet)",
       {"2:999/123.0 1/0/234/234"},
       only(FilesReceived, 1, 234)},
      {"size word of two characters is empty",
       "+ 12 Mar 12:34:56 [1] rcvd: a.zip (7 1.00 CPS, 2:999/123@fidonet)",
       {"2:999/123.0 1/0/0/0"},
       only(FilesReceived, 1, 0)},
      {"size over 2 GiB is kept whole",
       "+ 12 Mar 12:34:56 [1] sent: big.zip (5000000000, 1000000.00 CPS, 2:999/123@fidonet)",
       {"2:999/123.0 1/5000000000/0/5000"},
       only(FilesSent, 1, 5000000000)},
      {"non-numeric size and rate count 0",
       "+ 12 Mar 12:34:56 [1] rcvd: a.mo0 (abc, x CPS, 2:999/123@fidonet)",
       {"2:999/123.0 1/0/0/0"},
       only(ArcmailReceived, 1, 0)},
      {"unparsable address still counts in the totals",
       "+ 12 Mar 12:34:56 [1] sent: a.tu1 (100, 100.00 CPS, somewhere@fidonet)",
       {},
       only(ArcmailSent, 1, 100)},
      {"a domain without point is cut before parsing",
       "+ 12 Mar 12:34:56 [1] sent: a.we3 (100, 50.00 CPS, 1:2/3@fidonet)",
       {"1:2/3.0 1/100/0/2"},
       only(ArcmailSent, 1, 100)},
      {"point address",
       "+ 12 Mar 12:34:56 [1] rcvd: a.txt (10, 10.00 CPS, 2:999/123.4@fidonet)",
       {"2:999/123.4 1/0/10/1"},
       only(FilesReceived, 1, 10)},
      {"a name with a blank is read from the line's tail",
       "+ 12 Mar 12:34:56 [1] rcvd: my file.txt (100, 100.00 CPS, 2:999/123@fidonet)",
       {"2:999/123.0 1/0/100/1"},
       only(FilesReceived, 1, 100)},
      {"address line with domain",
       "+ 16 Dec 14:39:09 [26588] addr: 2:5020/200@fidonet",
       {"2:5020/200.0 1/0/0/0"},
       only(0, 0, 0)},
      {"address line without domain, busy note behind",
       "+ 16 Dec 14:39:09 [26588] addr: 2:5020/200 (n/a or busy)",
       {"2:5020/200.0 1/0/0/0"},
       only(0, 0, 0)},
      {"address line whose word 7 is no address", "+ 16 Dec 14:39:09 [26588] addr: unknown", {}, only(0, 0, 0)},
      {"address line with the address as word 8", "+ 16 Dec 14:39:09 [26588] remote addr: 2:1/1", {}, only(0, 0, 0)},
      {"markers are case sensitive", "+ 16 Dec 14:39:09 [1] RCVD: a.pkt (5, 5.00 CPS, 2:1/1)", {}, only(0, 0, 0)},
      {"a marker glued to a word does not count",
       "+ 12 Mar 12:34:56 [1] xrcvd: a.pkt (5, 5.00 CPS, 2:1/1)",
       {},
       only(0, 0, 0)},
      {"a marker that is not word 6 does not count",
       "+ 12 Mar 12:34:56 [1] got rcvd: a.pkt (5, 5.00 CPS, 2:1/1)",
       {},
       only(0, 0, 0)},
      // A remote's system name is logged as it sent it.
      {"a forged transfer in a remote's SYS text",
       "- 07 Dec 02:14:33 [31238] SYS /x.pkt (999999999, 1.00 CPS, 2:5020/100) rcvd:",
       {},
       only(0, 0, 0)},
      {"no marker", "- 16 Dec 14:39:09 [26588] OPT CRAM-MD5-45f6ce041ab3f29fb9a5c6c669e893ee", {}, only(0, 0, 0)},
      {"empty line", "", {}, only(0, 0, 0)},
      {"marker alone", "rcvd:", {}, only(0, 0, 0)},
      {"negative size is taken as written",
       "+ 12 Mar 12:34:56 [1] rcvd: a.pkt (-1500, 1000.00 CPS, 2:1/1)",
       {"2:1/1.0 1/0/-1500/-2"},
       only(MailReceived, 1, -1500)},
      {"absurd rate holds the seconds at the limit",
       "+ 12 Mar 12:34:56 [1] rcvd: a.pkt (1500, 1e-300 CPS, 2:1/1)",
       {"2:1/1.0 1/0/1500/" + std::to_string(Max64)},
       only(MailReceived, 1, 1500)},
      // Word 7 is "a.pkt\t(5,"; the tail gives the name "a.pkt\t" (a tab is
      // no blank; extension pkt), size 5 and rate 5.00.
      {"tab is not a word delimiter",
       "+ 12 Mar 12:34:56 [1] rcvd: a.pkt\t(5, 5.00 CPS, 2:1/1)",
       {"2:1/1.0 1/0/5/1"},
       only(MailReceived, 1, 5)},
  };
  expectEachLineAlone(cases);
}

// A line is at most one kind: its 6th word decides, whatever markers
// stand further on.
TEST_F(LogLineTest, OnlyTheSixthWordMakesTheLineKind) {
  // Word 6 is "addr:" and "rcvd:" is only word 8, so the line adds a session to the node list and
  // no transfer to the totals.
  analyse("+ 16 Dec 14:39:11 [26588] addr: 2:5020/200@fidonet rcvd: (x");
  EXPECT_EQ(std::vector<std::string>{"2:5020/200.0 1/0/0/0"}, rows());
  EXPECT_EQ(only(0, 0, 0), totals());

  // The second line is judged on its own, so what the first one left must go.
  statistics = LogStatistics{};
  // A receive line whose file is named "sent:" (no extension: Files).
  analyse("+ 1 Jan 00:00:00 [1] rcvd: sent: (10, 5.00 CPS, 2:1/1)");
  // The "sent:" in word 7 is just the name here: the 10 bytes count as received, and 10 / 5.00
  // gives 2 seconds.
  EXPECT_EQ(std::vector<std::string>{"2:1/1.0 1/0/10/2"}, rows());
  EXPECT_EQ(only(FilesReceived, 1, 10), totals());
}

TEST_F(LogLineTest, SessionsAndNetOrderOverSeveralLines) {
  // 2:9/1 has two address lines and so two sessions; its transfer adds 10 bytes and 1 second but
  // no session. 2:100/1 is met in a transfer alone and still shows one session.
  const char* const lines[] = {
      "+ 16 Dec 14:39:09 [1] addr: 2:9/1@fidonet",
      "+ 16 Dec 14:39:09 [1] addr: 2:10/1@fidonet",
      "+ 16 Dec 14:39:09 [1] sent: /out/1.tic (10, 10.00 CPS, 2:9/1@fidonet)",
      "+ 16 Dec 14:39:09 [2] addr: 2:9/1@fidonet",
      "+ 16 Dec 14:39:09 [2] rcvd: x.su9 (20, 20.00 CPS, 2:100/1@fidonet)",
      "+ 16 Dec 14:39:09 [2] addr: 1:999/1",
  };
  for (const char* line : lines) analyse(line);
  // Zones go by number, but nets by their decimal text, so "10" and "100" come before "9".
  const std::vector<std::string> expected = {
      "1:999/1.0 1/0/0/0",
      "2:10/1.0 1/0/0/0",
      "2:100/1.0 1/0/20/1",
      "2:9/1.0 2/10/0/1",
  };
  EXPECT_EQ(expected, rows());
}

TEST_F(LogLineTest, OnlyTheFirst255BytesCount) {
  // Word 6 must end within the first 255 bytes: 17 + 232 + 1 + 5 = 255.
  const std::string stamp = "+ 1 Jan 00:00:00 ";
  // The run of x is word 5, and the marker's colon is byte 255, the last one that counts. The line
  // is therefore an address line, but without an address to read.
  const std::string inside = stamp + std::string(232, 'x') + " addr: 2:1/1";
  analyse(inside);
  EXPECT_EQ(std::vector<std::string>{}, rows());  // word 7 lies beyond
  EXPECT_EQ(std::vector<std::int64_t>(12, 0), totals());

  // One more x pushes the colon to byte 256. Word 6 is then cut to "rcvd", which is no marker, and
  // the transfer is not counted.
  const std::string crossing = stamp + std::string(233, 'x') + " rcvd: a.pkt (5, 5.00 CPS, 2:1/1)";
  analyse(crossing);
  EXPECT_EQ(std::vector<std::int64_t>(12, 0), totals());

  // A receive line whose word 7 lies beyond byte 255 is read by the word
  // positions, though its tail is whole: the name must start in the part
  // that is read.
  const std::string ending = stamp + std::string(232, 'x') + " rcvd: a.pkt (5, 5.00 CPS, 2:1/1)";
  // The statistics need no reset, as the two lines before left them empty.
  analyse(ending);
  EXPECT_EQ(std::vector<std::string>{}, rows());
  // With the words behind the marker out of reach the name is empty, which makes the class Files,
  // the size is 0, and no address means no row.
  EXPECT_EQ(only(FilesReceived, 1, 0), totals());
}

// Transfer lines whose names hold blanks or parentheses, or that run past
// 255 characters, are read from their tail: "(SIZE, RATE CPS, ADDRESS)".
TEST_F(LogLineTest, TransferLinesReadFromTheirTail) {
  // The path alone is longer than 255 characters, so no single part of that length holds both its
  // start and the extension that decides its class.
  const std::string longPath = "/var/spool/ftn/" + std::string(240, 'd') + "/139c00c8.out";
  // Word positions would misread these names: in "report (final).pkt" word 7 is "report", which
  // has no extension and would count as Files, while the tail leaves the whole name and gives
  // Mail. Where there is no usable tail, the later words shift as well: with the 20-digit size
  // word 11 is "CPS," instead of the address, so the transfer counts in the totals but gets no
  // row.
  const LineCase cases[] = {
      {"a sent path with blanks",
       "+ 16 Dec 14:39:09 [1] sent: /var/spool/my files/report 2026.txt (1234, 617.00 CPS, "
       "2:5020/200@fidonet)",
       {"2:5020/200.0 1/1234/0/2"},
       only(FilesSent, 1, 1234)},
      {"a name with parentheses",
       "+ 16 Dec 14:39:09 [1] rcvd: report (final).pkt (100, 50.00 CPS, 2:1/1)",
       {"2:1/1.0 1/0/100/2"},
       only(MailReceived, 1, 100)},
      // 22 + 6 + 255 + 1 + 33 characters: the name's start is in the first
      // 255, its end and the tail in the last 255.
      {"a sent line of 300 characters",
       "+ 16 Dec 14:39:09 [1] sent: " + longPath + " (870, 870.00 CPS, 2:5020/200@fidonet)",
       {"2:5020/200.0 1/870/0/1"},
       only(MailSent, 1, 870)},
      {"blanks behind the tail",
       "+ 16 Dec 14:39:09 [1] rcvd: a b.zip (10, 5 CPS, 2:1/1)   ",
       {"2:1/1.0 1/0/10/2"},
       only(FilesReceived, 1, 10)},
      {"a size of 19 digits beyond the 64-bit range counts 0",
       "+ 16 Dec 14:39:09 [1] rcvd: a b.zip (9999999999999999999, 1.00 CPS, 2:1/1)",
       {"2:1/1.0 1/0/0/0"},
       only(FilesReceived, 1, 0)},
      // 20 digits: no tail; by word positions the name is "a", the size word
      // "b.zip" gives ".zi" (0), the rate word "12345678901234567890," fails.
      {"a size of 20 digits is no tail",
       "+ 16 Dec 14:39:09 [1] rcvd: a b.zip (12345678901234567890, 1.00 CPS, 2:1/1)",
       {},
       only(FilesReceived, 1, 0)},
      // Word 7 starts at the tail's "(": the word positions read it.
      {"no name before the tail", "+ 16 Dec 14:39:09 [1] rcvd: (5, 5.00 CPS, 2:1/1)", {}, only(FilesReceived, 1, 0)},
  };
  expectEachLineAlone(cases);
}

// For an ordinary line (no blank or parenthesis in its name, within 255
// characters) the tail gives what the word positions give.
TEST_F(LogLineTest, OrdinaryLinesReadAlikeFromWordsAndTail) {
  const std::string line = "+ 16 Dec 14:39:11 [26588] rcvd: d6a0b9ec.pkt (1346, 1346.00 CPS, 2:5020/200@fidonet)";
  const std::string padded = line + std::string(200, ' ');  // the tail alone sees its end
  // Head and tail are the same whole line here, so the tail begins at offset 0.
  analyse(LogLine{.head = line, .tail = line, .tailOffset = 0});
  // Taken before the reset, since rows() reads the statistics that the second analysis starts
  // afresh.
  const std::vector<std::string> byTail = rows();
  statistics = LogStatistics{};
  // With the blanks the text has 284 characters, more than the 255 of one part.
  analyse(padded);
  EXPECT_EQ(byTail, rows());
  // Comparing the two readings alone would also pass if both were wrong in the same way, so the
  // row is checked against fixed text too: 1346 bytes at 1346.00 CPS make 1 second.
  EXPECT_EQ((std::vector<std::string>{"2:5020/200.0 1/0/1346/1"}), byTail);
}

// Session ends and failed connections go to the call table alone: the
// node list does not change.
TEST_F(LogLineTest, CallLinesCountInTheCallTableOnly) {
  // One line with the single address it should count under and the counts expected there; counters
  // that an entry does not name are 0.
  struct CallCase {
    const char* name;
    const char* line;
    const char* address;  // nullptr: counted nowhere
    CallCounts counts;
  };
  // Word 6 says what the line is, word 7 gives the direction, word 8 the address and word 9 the
  // outcome. In "done (from 2:5020/100@fidonet, OK," these are "done", "(from", the address with
  // its comma, and "OK,". A failed connection has no "done" line in these cases and counts as a
  // failed outgoing call. In "all done" the word moves to place 7, so nothing is counted.
  const CallCase cases[] = {
      {"incoming OK",
       "+ 16 Dec 16:19:27 [23948] done (from 2:5020/100@fidonet, OK, S/R: 3/5 (4146/18870 bytes))",
       "2:5020/100.0",
       {.incomingOk = 1}},
      {"incoming failed",
       "+ 16 Dec 16:19:28 [23956] done (from 2:5020/300@fidonet, failed, S/R: 0/0 (0/0 bytes))",
       "2:5020/300.0",
       {.incomingFailed = 1}},
      {"outgoing OK",
       "+ 16 Dec 16:19:27 [23951] done (to 2:5020/100@fidonet, OK, S/R: 3/1 (9233/555 bytes))",
       "2:5020/100.0",
       {.outgoingOk = 1}},
      {"outgoing failed",
       "+ 16 Dec 16:19:27 [23951] done (to 2:5020/100.7, failed, S/R: 0/0 (0/0 bytes))",
       "2:5020/100.7",
       {.outgoingFailed = 1}},
      {"connection failed",
       "+ 16 Dec 16:19:29 [23960] connection to 2:5020/400@fidonet failed: Connection refused",
       "2:5020/400.0",
       {.outgoingFailed = 1}},
      {"a call under way", "+ 16 Dec 16:19:27 [23951] call to 2:5020/100@fidonet", nullptr, {}},
      {"an outcome other than OK or failed", "+ 16 Dec 16:19:27 [1] done (from 2:5020/100, busy, x)", nullptr, {}},
      {"a connection that did not fail", "+ 16 Dec 16:19:27 [1] connection to 2:5020/100 closed: x", nullptr, {}},
      {"an address that does not parse", "+ 16 Dec 16:19:27 [1] done (from unknown, OK, S/R: 0/0)", nullptr, {}},
      {"done as another word", "+ 16 Dec 16:19:27 [1] all done (from 2:5020/100, OK, S/R: 0/0)", nullptr, {}},
      {"case as written", "+ 16 Dec 16:19:27 [1] done (from 2:5020/100, ok, S/R: 0/0)", nullptr, {}},
  };
  for (const CallCase& c : cases) {
    SCOPED_TRACE(c.name);
    statistics = LogStatistics{};
    analyse(c.line);
    // Checked for each case, also for those that count a call: a call line must not create a node
    // record.
    EXPECT_TRUE(nodeCount(statistics.nodes) == 0);
    const std::vector<CallRow> calls = callsInOrder(statistics.calls);
    if (c.address == nullptr) {
      EXPECT_TRUE(calls.empty());
      continue;
    }
    // The lines below use calls[0], so the test has to stop here if there is no row.
    ASSERT_EQ(1u, calls.size());
    const FidoAddress& a = calls[0].address;
    // The text includes the point even when it is 0, which is why the expected addresses end in
    // ".0".
    EXPECT_EQ(c.address, fullAddressText(a.zone, a.net, a.node, a.point));
    // All the counters are compared at once, so a call that also counted under another direction
    // or outcome would fail here.
    EXPECT_EQ(c.counts, calls[0].counts);
  }
}

// Rows in the node list's order, counts summed per address.
TEST_F(LogLineTest, CallTableRowsInReportOrder) {
  // 2:10/1 fails twice, once in a "done (to" line and once as a failed connection; both go to
  // outgoingFailed, which makes 2. The two incoming calls of 2:9/1 add up in the same way.
  const char* const lines[] = {
      "+ 1 Jan 00:00:00 [1] done (from 2:9/1, OK, S/R: 0/0)",
      "+ 1 Jan 00:00:00 [2] done (to 2:10/1@fidonet, failed, S/R: 0/0)",
      "+ 1 Jan 00:00:00 [3] connection to 2:10/1@fidonet failed: Connection refused",
      "+ 1 Jan 00:00:00 [4] done (from 2:9/1, OK, S/R: 0/0)",
      "+ 1 Jan 00:00:00 [5] done (from 1:999/1, failed, S/R: 0/0)",
  };
  for (const char* line : lines) analyse(line);
  const std::vector<CallRow> calls = callsInOrder(statistics.calls);
  ASSERT_EQ(3u, calls.size());
  // Zone 1 comes first although its net is the largest; within zone 2 net 10 precedes net 9,
  // because nets compare as text.
  EXPECT_EQ(999, calls[0].address.net);
  EXPECT_EQ((CallCounts{.incomingFailed = 1}), calls[0].counts);
  EXPECT_EQ(10, calls[1].address.net);
  EXPECT_EQ((CallCounts{.outgoingFailed = 2}), calls[1].counts);
  EXPECT_EQ(9, calls[2].address.net);
  EXPECT_EQ((CallCounts{.incomingOk = 2}), calls[2].counts);
}

TEST(ClassifyTraffic, ByExtension) {
  struct Case {
    const char* name;
    TrafficClass expected;
  };
  // A piece of an extension is enough for Mail: "pk", "kt" and even "T O" count, the last one with
  // a blank inside. For Arcmail the first letters decide, so "MOX" counts without a digit, but
  // "OM" does not. Only what follows the last dot of the file name matters: "a.pkt.zip" is Files,
  // and so is "/srv/R50.SUPPORT/README", whose dot belongs to a directory.
  const Case cases[] = {
      {"0000abcd.PKT", TrafficClass::Mail},
      {"0000abcd.pkt", TrafficClass::Mail},
      {"139c00c8.out", TrafficClass::Mail},
      {"139c00c8.CUT", TrafficClass::Mail},
      {"139c00c8.hut", TrafficClass::Mail},
      {"139c00c8.dut", TrafficClass::Mail},
      {"x.pk", TrafficClass::Mail},
      {"x.C", TrafficClass::Mail},
      {"x.kt", TrafficClass::Mail},
      {"x.T O", TrafficClass::Mail},
      {"00001234.MO0", TrafficClass::Arcmail},
      {"00001234.su9", TrafficClass::Arcmail},
      {"00001234.th", TrafficClass::Arcmail},
      {"x.A", TrafficClass::Arcmail},
      {"x.we3", TrafficClass::Arcmail},
      {"x.fr", TrafficClass::Arcmail},
      {"x.sa1", TrafficClass::Arcmail},
      {"x.MOX", TrafficClass::Arcmail},
      {"readme.TXT", TrafficClass::Files},
      {"file.tic", TrafficClass::Files},
      {"nodelist.zip", TrafficClass::Files},
      {"README", TrafficClass::Files},
      {"name.", TrafficClass::Files},
      {"", TrafficClass::Files},
      {"x.OM", TrafficClass::Files},
      {"x.Z", TrafficClass::Files},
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
  // A rate of 0, below 0 or infinite gives 0 seconds. Max64 / 1.0 is already too large: as a
  // double Max64 becomes 2^63, one more than the type can hold, so the result is held at Max64.
  const Case cases[] = {
      {1234, 617.0, 2},
      {1850, 1000.0, 2},
      {1500, 1000.0, 2},
      {1499, 1000.0, 1},
      {2500, 1000.0, 3},
      {-1500, 1000.0, -2},
      {1, 3.0, 0},
      {0, 0.0, 0},
      {5, 0.0, 0},
      {5, -1.0, 0},
      {5, std::numeric_limits<double>::infinity(), 0},
      {Max64, 1e-300, Max64},
      {Min64, 1e-300, Min64},
      {Max64, 1.0, Max64},
      {Max64, 0.5, Max64},
  };
  for (const Case& c : cases) {
    // std::to_string() writes six decimals, so a rate of 1e-300 appears as 0.000000 in the trace.
    SCOPED_TRACE(std::to_string(c.size) + " / " + std::to_string(c.rate));
    EXPECT_EQ(c.seconds, transferSecondsOf(c.size, c.rate));
  }
}

// The rounding is made without the library: it gives what std::round gives
// on quotients of every magnitude, halves and near-halves included.
TEST(TransferSeconds, RoundsAsTheLibraryDoes) {
  std::mt19937_64 random(29);
  std::uniform_int_distribution<std::int64_t> sizes(-(std::int64_t{1} << 62), std::int64_t{1} << 62);
  for (int round = 0; round < 200000; ++round) {
    // The shift by 0 to 62 bits spreads the sizes over all magnitudes; without it nearly all of
    // them would be huge. Negative sizes stay negative.
    const std::int64_t size = sizes(random) >> (random() % 63);
    // The rate lies between 0.001 and 100000 and is never 0, so the division below is defined.
    const double rate = static_cast<double>(random() % 100000 + 1) / static_cast<double>(1 + random() % 1000);
    const double quotient = static_cast<double>(size) / rate;
    const double rounded = std::round(quotient);
    // Beyond about 9.22e18 the cast of the expected value would overflow. Such quotients are left
    // out here; the cases of the test above cover the limits.
    if (!(std::fabs(rounded) < 9.2e18)) continue;
    ASSERT_EQ(static_cast<std::int64_t>(rounded), transferSecondsOf(size, rate)) << size << " / " << rate;
  }
  // The sizes are odd, so each quotient is an exact half: 1 / 2.0 is 0.5 and must give 1, and -3 /
  // 2.0 is -1.5 and must give -2.
  for (const std::int64_t size : {1, 3, 5, 7, 2047, 4097}) {
    EXPECT_EQ(static_cast<std::int64_t>(std::round(size / 2.0)), transferSecondsOf(size, 2.0));
    EXPECT_EQ(static_cast<std::int64_t>(std::round(-size / 2.0)), transferSecondsOf(-size, 2.0));
  }
  // Just below a half must still round down to 0.
  EXPECT_EQ(0, transferSecondsOf(4999999999999999, 1e16));  // 0.4999999999999999
}

// Sizes and rates as binkd writes them, and every other text, read as the
// general conversions read them.
TEST(TransferNumbers, ReadAsTheGeneralConversionsReadThem) {
  // The lengths stand around the limits of the number types: 9223372036854775807 is the largest
  // 64-bit value and the next one fails, and a double holds every integer of 15 digits exactly,
  // but not every one of 16.
  const char* const texts[] = {"0",
                               "5",
                               "0005",
                               "123456789012345678",
                               "1234567890123456789",
                               "9223372036854775807",
                               "9223372036854775808",
                               "99999999999999999999",
                               "1346.00",
                               "0.5",
                               "12.",
                               ".5",
                               "1.2.3",
                               "123456789012345",
                               "1234567890123456",
                               "12345678901234.5",
                               "1234567890123.45",
                               "000000000000001.5",
                               "+5",
                               "-5",
                               " 5",
                               "5 ",
                               "1e3",
                               "$10",
                               "",
                               "x",
                               "1,5",
                               "0.000000000000001"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    std::int64_t size = 0;
    // A text that the general conversion refuses must count as 0, so the expected value is set to
    // 0 whatever the call left in it.
    if (!textToLongLong(text, &size)) size = 0;
    EXPECT_EQ(size, transferSizeOf(text));
    double rate = 0;
    if (!textToReal(text, &rate)) rate = 0;
    // The rates are compared exactly, without a tolerance: a difference in the last bit is a
    // failure.
    EXPECT_EQ(rate, transferRateOf(text));
  }
  std::mt19937 random(31);
  const std::string alphabet = "0123456789.";
  for (int round = 0; round < 100000; ++round) {
    std::string text;
    // The length is drawn once, from 0 to 19, so empty texts, texts with several points and sizes
    // beyond the 64-bit range all can occur.
    for (std::size_t i = random() % 20; i > 0; --i) text += alphabet[random() % alphabet.size()];
    std::int64_t size = 0;
    if (!textToLongLong(text, &size)) size = 0;
    // A fatal check, so that a fault ends the test at the first text instead of being reported up
    // to 100000 times.
    ASSERT_EQ(size, transferSizeOf(text)) << text;
    double rate = 0;
    if (!textToReal(text, &rate)) rate = 0;
    ASSERT_EQ(rate, transferRateOf(text)) << text;
  }
}

TEST_F(LogLineTest, PlusSignOnTheSizeFollowsTheFlavour) {
  analyse("+ 12 Mar 12:34:56 [1] rcvd: a.pkt (+5, 5.00 CPS, 2:1/1)");
  // The transfer is counted in either case; only its bytes depend on whether the platform's
  // conversion takes "+5" as a number.
  const std::int64_t size = PlatformAcceptsPlusSign ? 5 : 0;
  EXPECT_EQ(only(MailReceived, 1, size), totals());
}

TEST_F(LogLineTest, TotalsSaturate) {
  // One below the limit, so the 5 bytes of the line would wrap around if they were simply added.
  // The count has its own counter and still rises to 1.
  statistics.totals.filesSentBytes = Max64 - 1;
  analyse("+ 12 Mar 12:34:56 [1] sent: a.zip (5, 5.00 CPS, 2:1/1)");
  EXPECT_EQ(Max64, statistics.totals.filesSentBytes);
  EXPECT_EQ(1, statistics.totals.filesSentCount);
}

}  // namespace
