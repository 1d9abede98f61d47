// One MSGID per report: two runs into one inbound, each flavour, and
// crashmail tossing both packets into an echo area with its dupe check on.
// Different messages made in one second (other tables, another subject),
// or on 29 February and 1 March (one day on the program's calendar), must
// both arrive; the same report made
// twice in one second is a true duplicate and keeps its MSGID.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/crashmail_support.h"
#include "e2e/e2e_support.h"
#include "text/crc32.h"

namespace {

// One more session of another link, for a log that has grown.
constexpr const char* MoreLog =
    "+ 17 Dec 09:00:00 [26600] addr: 2:5020/300@fidonet\n"
    "+ 17 Dec 09:00:02 [26600] rcvd: 0badf00d.pkt (512, 512.00 CPS, 2:5020/300@fidonet)\n";

struct ReportRun {
  const char* clock;                       // faketime, frozen
  const char* options;                     // OPTIONS
  bool grownLog;                           // the log with MoreLog behind BinkdLog
  const char* subject = "Weekly traffic";  // SUBJECT: else it would name each run's own log
};

struct TwoRunCase {
  const char* name;
  ReportRun first;
  ReportRun second;
  std::uint32_t seconds;  // both clocks on the program's calendar
  bool sameReport;        // the two messages, and so the MSGIDs, are the same
};

const TwoRunCase TwoRunCases[] = {
    {.name = "TwoConfigurationsInOneSecond",
     .first = {.clock = FixedClock, .options = "S", .grownLog = false},
     .second = {.clock = FixedClock, .options = "SM", .grownLog = false},
     .seconds = FixedSeconds,
     .sameReport = false},
    {.name = "LeapDayAndTheNextDay",
     .first = {.clock = "2000-02-29 12:00:00", .options = "SM", .grownLog = false},
     .second = {.clock = "2000-03-01 12:00:00", .options = "SM", .grownLog = true},
     .seconds = 951912000,
     .sameReport = false},
    {.name = "TwoSubjectsInOneSecond",
     .first = {.clock = FixedClock, .options = "SM", .grownLog = false},
     .second = {.clock = FixedClock, .options = "SM", .grownLog = false, .subject = "Weekly binkd traffic"},
     .seconds = FixedSeconds,
     .sameReport = false},
    {.name = "SameReportTwiceInOneSecond",
     .first = {.clock = FixedClock, .options = "SM", .grownLog = false},
     .second = {.clock = FixedClock, .options = "SM", .grownLog = false},
     .seconds = FixedSeconds,
     .sameReport = true},
};

void PrintTo(const TwoRunCase& c, std::ostream* out) { *out << c.name; }

class TwoReports : public testing::TestWithParam<std::tuple<Flavour, TwoRunCase>> {
 protected:
  // Writes the run's log and configuration (echomail from a point into
  // STAT.LOCAL, the packet into the inbound) and runs the flavour.
  RunResult runReport(Flavour flavour, const ReportRun& run, const std::string& name) {
    const std::filesystem::path log = dir / (name + ".log");
    writeFile(log, std::string(BinkdLog) + (run.grownLog ? MoreLog : ""));
    std::string config = "LOGFILE " + log.string() + "\r\n";
    config += "ADDRESS 2:5020/100\r\n";
    config += "PKTFROM 2:5020/100.7\r\n";
    config += "PKTPATH " + (dir / "inbound").string() + "\r\n";
    config += "AREANAME STAT.LOCAL\r\n";
    config += "OPTIONS " + std::string(run.options) + "\r\n";
    config += "SUBJECT " + std::string(run.subject) + "\r\n";
    writeFile(dir / (name + ".cfg"), config);
    RunOptions options;
    options.args = {(dir / (name + ".cfg")).string()};
    options.workDir = dir.path();
    options.fakeTime = run.clock;
    return runFlavour(flavour, options);
  }

  TempDir dir;
};

TEST_P(TwoReports, OneMsgidPerReport) {
  const auto& [flavour, c] = GetParam();
  writeCrashmailSetUp(dir.path(), "2:5020/100", "2:5020/100.7");
  const std::filesystem::path inbound = dir / "inbound";

  const RunResult first = runReport(flavour, c.first, "first");
  ASSERT_EQ(0, first.exitCode) << first;
  const RunResult second = runReport(flavour, c.second, "second");
  ASSERT_EQ(0, second.exitCode) << second;

  // Both packets, each with the serial of its clock and its own message.
  const std::vector<std::string> names = listDirectory(inbound);
  ASSERT_EQ(2u, names.size()) << joined(names);
  std::vector<std::string> serials;
  std::vector<std::string> covered;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string packet = readFileBytes(inbound / name);
    EXPECT_EQ("", packetProblem(packet));
    const std::string body = packetReportBody(packet);
    ASSERT_FALSE(body.empty());
    EXPECT_EQ(hexName(c.seconds ^ crc32(packetSerialBytes(packet)), ""), msgidSerial(packet));
    serials.push_back(msgidSerial(packet));
    covered.push_back(packetSerialBytes(packet));
  }
  EXPECT_EQ(c.sameReport, covered[0] == covered[1]);
  EXPECT_EQ(c.sameReport, serials[0] == serials[1]) << serials[0] << " " << serials[1];

  const RunResult tossed = tossWithCrashmail(dir.path());
  ASSERT_EQ(0, tossed.exitCode) << "crashmail (apt-get install crashmail) " << tossed << "\ncrashmail log:\n"
                                << crashmailLog(dir.path());
  EXPECT_TRUE(listDirectory(inbound).empty()) << joined(listDirectory(inbound));
  EXPECT_TRUE(messagesOfOurs(dir / "bad").empty()) << crashmailLog(dir.path());
  // Different reports both arrive; of a true duplicate the tosser keeps one.
  const std::vector<std::filesystem::path> imported = messagesOfOurs(dir / "echo");
  EXPECT_EQ(c.sameReport ? 1u : 2u, imported.size()) << "crashmail log:\n" << crashmailLog(dir.path());
  for (const std::filesystem::path& path : imported) {
    const std::string serial = msgidSerial(readStoredMessage(path).text);
    EXPECT_TRUE(serial == serials[0] || serial == serials[1]) << serial;
  }
}

INSTANTIATE_TEST_SUITE_P(Flavours, TwoReports,
                         testing::Combine(testing::Values(Flavour::Dos, Flavour::Os2), testing::ValuesIn(TwoRunCases)),
                         [](const testing::TestParamInfo<std::tuple<Flavour, TwoRunCase>>& info) {
                           return flavourName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
