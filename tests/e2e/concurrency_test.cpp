// Packets in a shared inbound: runs at the same time never share or
// clobber a name, an existing file is never emptied or replaced, and every
// failure on the way ends the run with a message and leaves no ".PKT" that
// is not complete.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_support.h"

namespace {

std::vector<std::string> namesWith(const std::filesystem::path& dir, const char* extension) {
  std::vector<std::string> names;
  for (const std::string& name : listDirectory(dir)) {
    if (isPacketName(name, extension)) names.push_back(name);
  }
  return names;
}

class PacketNaming : public testing::TestWithParam<Flavour> {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(inbound);
    writeFile(dir / "binkd.log", BinkdLog);
    writeConfig(inbound);
  }

  void writeConfig(const std::filesystem::path& packetPath) {
    writeFile(dir / "week.cfg", "LOGFILE " + (dir / "binkd.log").string() + "\r\nADDRESS 2:5020/100\r\nPKTPATH " +
                                    packetPath.string() + "\r\nOPTIONS SM\r\n");
  }

  RunResult run(const std::string& fakeTime = FixedClock) const {
    RunOptions options;
    options.args = {(dir / "week.cfg").string()};
    options.workDir = dir.path();
    options.fakeTime = fakeTime;
    options.timeLimit = std::chrono::seconds(60);
    return runFlavour(GetParam(), options);
  }

  void putForeign(const std::string& name) const { writeFile(inbound / name, ForeignBytes); }
  void expectForeign(const std::string& name) const {
    EXPECT_EQ(ForeignBytes, readFileBytes(inbound / name)) << name << " was touched";
  }

  TempDir dir;
  std::filesystem::path inbound = dir / "inbound";
};

// Twenty runs on one configuration and one inbound, started together with
// the clock frozen, so that every one of them wants the same names.
TEST_P(PacketNaming, TwentyRunsAtOnceLeaveTwentyWholePackets) {
  constexpr int runs = 20;
  std::vector<RunResult> results(runs);
  std::vector<std::thread> threads;
  for (int i = 0; i < runs; ++i) {
    threads.emplace_back([this, &results, i] { results[i] = run(); });
  }
  for (std::thread& thread : threads) thread.join();

  for (const RunResult& result : results) {
    EXPECT_EQ(0, result.exitCode) << result;
  }
  const std::vector<std::string> packets = namesWith(inbound, ".PKT");
  EXPECT_EQ(std::size_t{runs}, packets.size()) << "packets: " << packets.size();
  EXPECT_EQ(listDirectory(inbound), packets) << "something besides the packets is left";
  const std::set<std::string> distinct(packets.begin(), packets.end());
  EXPECT_EQ(packets.size(), distinct.size());

  const std::string first = packets.empty() ? "" : readFileBytes(inbound / packets[0]);
  for (const std::string& name : packets) {
    SCOPED_TRACE(name);
    const std::string bytes = readFileBytes(inbound / name);
    EXPECT_EQ("", packetProblem(bytes));
    // Same settings, same frozen clock: every packet carries the same bytes,
    // so any mix-up of two runs' writes shows here.
    EXPECT_EQ(first, bytes);
    // The first name is t, every further one t + 0..59.
    const std::uint32_t seconds = static_cast<std::uint32_t>(std::stoul(name.substr(0, 8), nullptr, 16));
    EXPECT_LE(FixedSeconds, seconds);
    EXPECT_GE(FixedSeconds + 59, seconds);
  }
}

// With the clock real, runs in the same second still meet on names.
TEST_P(PacketNaming, RunsAtOnceWithTheClockRunning) {
  constexpr int runs = 20;
  std::vector<RunResult> results(runs);
  std::vector<std::thread> threads;
  for (int i = 0; i < runs; ++i) {
    threads.emplace_back([this, &results, i] { results[i] = run(""); });
  }
  for (std::thread& thread : threads) thread.join();
  for (const RunResult& result : results) EXPECT_EQ(0, result.exitCode) << result;
  const std::vector<std::string> packets = namesWith(inbound, ".PKT");
  EXPECT_EQ(std::size_t{runs}, packets.size());
  EXPECT_EQ(listDirectory(inbound), packets) << "something besides the packets is left";
  for (const std::string& name : packets) {
    EXPECT_EQ("", packetProblem(readFileBytes(inbound / name))) << name;
  }
}

TEST_P(PacketNaming, ExistingPacketOfTheFirstNameIsNeverTouched) {
  const std::string taken = hexName(FixedSeconds, ".PKT");
  putForeign(taken);
  const RunResult result = run();
  ASSERT_EQ(0, result.exitCode) << result;
  expectForeign(taken);
  const std::vector<std::string> packets = namesWith(inbound, ".PKT");
  ASSERT_EQ(2u, packets.size()) << result;
  const std::string ours = packets[0] == taken ? packets[1] : packets[0];
  EXPECT_EQ("", packetProblem(readFileBytes(inbound / ours)));
  EXPECT_TRUE(namesWith(inbound, ".VQL").empty());
}

// Every name the rename may draw is taken: the run gives up, names the
// packet it leaves under its temporary name, and replaces nothing.
TEST_P(PacketNaming, RenameGivesUpWithoutReplacing) {
  for (std::uint32_t r = 0; r < 60; ++r) putForeign(hexName(FixedSeconds + r, ".PKT"));
  const RunResult result = run();
  EXPECT_NE(0, result.exitCode) << result;
  EXPECT_FALSE(result.timedOut) << result;
  for (std::uint32_t r = 0; r < 60; ++r) expectForeign(hexName(FixedSeconds + r, ".PKT"));
  EXPECT_EQ(60u, namesWith(inbound, ".PKT").size());
  const std::vector<std::string> left = namesWith(inbound, ".VQL");
  ASSERT_EQ(1u, left.size()) << result;
  EXPECT_NE(std::string::npos, result.output.find(left[0])) << "the message names the packet left\n" << result;
  EXPECT_EQ("", packetProblem(readFileBytes(inbound / left[0]))) << "the packet left is whole";
}

// An existing temporary file may be another run's packet being written: it
// is never emptied, the next name is drawn.
TEST_P(PacketNaming, TakenTemporaryNamesAreLeftAlone) {
  // All 600 names the frozen clock allows but one.
  const std::uint32_t free = FixedSeconds - 123;
  for (std::uint32_t r = 0; r < 600; ++r) {
    if (FixedSeconds - r != free) putForeign(hexName(FixedSeconds - r, ".VQL"));
  }
  const RunResult result = run();
  ASSERT_EQ(0, result.exitCode) << result;
  for (std::uint32_t r = 0; r < 600; ++r) {
    if (FixedSeconds - r != free) expectForeign(hexName(FixedSeconds - r, ".VQL"));
  }
  EXPECT_FALSE(std::filesystem::exists(inbound / hexName(free, ".VQL")));
  EXPECT_EQ(std::vector<std::string>{hexName(FixedSeconds, ".PKT")}, namesWith(inbound, ".PKT"));
}

TEST_P(PacketNaming, CreationGivesUpWhenEveryTemporaryNameIsTaken) {
  for (std::uint32_t r = 0; r < 600; ++r) putForeign(hexName(FixedSeconds - r, ".VQL"));
  const RunResult result = run();
  EXPECT_NE(0, result.exitCode) << result;
  EXPECT_FALSE(result.timedOut) << result;
  for (std::uint32_t r = 0; r < 600; ++r) expectForeign(hexName(FixedSeconds - r, ".VQL"));
  EXPECT_EQ(600u, listDirectory(inbound).size());
}

TEST_P(PacketNaming, MissingPacketPathEndsTheRunWithAMessage) {
  const std::filesystem::path nowhere = dir / "nowhere";
  writeConfig(nowhere);
  const RunResult result = run();
  EXPECT_NE(0, result.exitCode) << result;
  EXPECT_FALSE(result.timedOut) << result;
  EXPECT_NE(std::string::npos, result.output.find(nowhere.string())) << result;
  EXPECT_NE(std::string::npos, result.output.find("No such file or directory")) << result;
  EXPECT_FALSE(std::filesystem::exists(nowhere));
  EXPECT_TRUE(listDirectory(inbound).empty());
}

// A write that fails (here: the file size limit is 0) ends the run; the
// incomplete packet stays under its temporary name, no .PKT appears.
TEST_P(PacketNaming, FailedWriteLeavesTheTemporaryFileOnly) {
  RunOptions options;
  options.args = {"-c", "trap '' XFSZ; ulimit -f 0; exec \"$0\" \"$1\"", flavourBinary(GetParam()),
                  (dir / "week.cfg").string()};
  options.workDir = dir.path();
  const RunResult result = runExecutable("sh", options);
  EXPECT_NE(0, result.exitCode) << result;
  EXPECT_NE(std::string::npos, result.output.find("File too large")) << result;
  EXPECT_TRUE(namesWith(inbound, ".PKT").empty()) << result;
  EXPECT_EQ(1u, namesWith(inbound, ".VQL").size()) << result;
}

INSTANTIATE_TEST_SUITE_P(Flavours, PacketNaming, testing::Values(Flavour::Dos, Flavour::Os2),
                         [](const testing::TestParamInfo<Flavour>& info) { return flavourName(info.param); });

}  // namespace
