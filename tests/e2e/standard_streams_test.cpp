// Runs started with standard input, output or error closed: the files the
// run opens must not take those numbers, or console text (a line end, the
// I/O error report) would land in a packet or a report.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"

namespace {

namespace fs = std::filesystem;

// faketime keeps a descriptor of its own open in the program, which takes
// the lowest free number and hides a single closed one: only the packet,
// which holds the time, is made under it. The ASCII report holds no time.
struct Mode {
  const char* name;
  const char* config;
  bool fixedClock;
};
const Mode Packet = {.name = "packet",
                     .config = "LOGFILE binkd.log\r\nADDRESS 2:5020/100\r\nPKTPATH in\r\nOPTIONS SMC\r\n",
                     .fixedClock = true};
const Mode AsciiReport = {.name = "ASCII report",
                          .config = "LOGFILE binkd.log\r\nASCIIOUT\r\nPKTPATH in\r\nOPTIONS SMC\r\n",
                          .fixedClock = false};
const Mode Modes[] = {Packet, AsciiReport};

struct ClosedSet {
  const char* name;
  std::vector<int> descriptors;
};
const ClosedSet ClosedSets[] = {
    {.name = "standard input closed", .descriptors = {0}},
    {.name = "standard output closed", .descriptors = {1}},
    {.name = "standard error closed", .descriptors = {2}},
    // As a cron job or a daemon may start it: the first file takes 0.
    {.name = "standard input and output closed", .descriptors = {0, 1}},
    {.name = "standard input and error closed", .descriptors = {0, 2}},
    {.name = "all three closed", .descriptors = {0, 1, 2}},
};

// The files the run left in the inbound, by name.
using Inbound = std::map<std::string, std::string>;

Inbound inboundOf(const fs::path& dir) {
  Inbound files;
  for (const std::string& name : listDirectory(dir / "in")) files[name] = readFileBytes(dir / "in" / name);
  return files;
}

// A fresh scene, run with the descriptors closed (through voql_fail_calls
// when a call is to fail); what is left in the inbound.
Inbound runScene(Flavour flavour, const Mode& mode, const std::vector<int>& closed, RunResult* result,
                 const char* failingCall = nullptr) {
  TempDir dir;
  fs::create_directories(dir / "in");
  writeFile(dir / "binkd.log", WeekLog);
  writeFile(dir / "week.cfg", mode.config);
  RunOptions options;
  options.args = {"week.cfg"};
  options.workDir = dir.path();
  if (mode.fixedClock) options.fakeTime = FixedClock;
  options.closedDescriptors = closed;
  *result = failingCall != nullptr ? runFlavourWithFailingCall(flavour, options, failingCall, "EIO")
                                   : runFlavour(flavour, options);
  return inboundOf(dir.path());
}

class StandardStreams : public testing::TestWithParam<Flavour> {};

// Whatever is closed, the packet or report is the one a run with all three
// open writes, byte for byte, under the same name.
TEST_P(StandardStreams, ClosedAtStartLeaveOutputUnchanged) {
  const Flavour flavour = GetParam();
  for (const Mode& mode : Modes) {
    SCOPED_TRACE(mode.name);
    RunResult result;
    const Inbound normal = runScene(flavour, mode, {}, &result);
    ASSERT_EQ(0, result.exitCode) << result;
    ASSERT_EQ(1u, normal.size());
    for (const ClosedSet& closed : ClosedSets) {
      SCOPED_TRACE(closed.name);
      const Inbound inbound = runScene(flavour, mode, closed.descriptors, &result);
      EXPECT_EQ(0, result.exitCode) << result;
      EXPECT_EQ(normal, inbound);
    }
  }
}

// A packet whose flush fails stays under its temporary name, and holds the
// packet alone: the I/O error report goes to the console (here nowhere),
// never behind the packet's terminating zeros. On the real clock, so that
// every closed descriptor is free for the run's files.
TEST_P(StandardStreams, FailedFlushLeavesThePacketAlone) {
  const Flavour flavour = GetParam();
  Mode packetOnRealClock = Packet;
  packetOnRealClock.fixedClock = false;
  for (const ClosedSet& closed : ClosedSets) {
    SCOPED_TRACE(closed.name);
    RunResult result;
    const Inbound inbound = runScene(flavour, packetOnRealClock, closed.descriptors, &result, "fsync");
    EXPECT_EQ(flavour == Flavour::Dos ? 101 : 74, result.exitCode) << result;
    ASSERT_EQ(1u, inbound.size());
    EXPECT_TRUE(isPacketName(inbound.begin()->first, ".VQL")) << inbound.begin()->first;
    EXPECT_EQ("", packetProblem(inbound.begin()->second)) << "the .VQL holds more than the packet";
  }
}

INSTANTIATE_TEST_SUITE_P(Flavours, StandardStreams, testing::Values(Flavour::Dos, Flavour::Os2),
                         [](const testing::TestParamInfo<Flavour>& info) { return flavourName(info.param); });

}  // namespace
