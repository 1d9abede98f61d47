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

// 9 March 1999 18:59:59 on the program's calendar.
constexpr const char* FixedClock = "1999-03-09 18:59:59";
constexpr std::uint32_t FixedSeconds = 921092399;  // 0x36E6C12F

constexpr const char* BinkdLog =
    "\n"
    "+ 16 Dec 14:39:09 [26588] addr: 2:5020/200@fidonet\n"
    "+ 16 Dec 14:39:11 [26588] rcvd: d6a0b9ec.pkt (1346, 1346.00 CPS, 2:5020/200@fidonet)\n"
    "+ 16 Dec 14:39:12 [26588] sent: /var/spool/binkd/outb/139c00c8.out (870, 870.00 CPS, "
    "2:5020/200@fidonet)\n";

// Someone else's file; it must come through every run byte for byte.
constexpr const char* ForeignBytes = "mail the tosser has not read yet";

// faketime preloads its library ahead of the sanitizer runtime of an ASan
// build, which then refuses to start unless told that the order is fine.
std::string asanOptionsUnderFaketime() {
  const char* inherited = std::getenv("ASAN_OPTIONS");
  std::string options = inherited != nullptr ? inherited : "";
  if (!options.empty()) options += ":";
  return options + "verify_asan_link_order=0";
}

std::string hexName(std::uint32_t seconds, const char* extension) {
  char name[16];
  std::snprintf(name, sizeof name, "%08X%s", static_cast<unsigned>(seconds), extension);
  return name;
}

bool hasExtension(const std::string& name, const char* extension) {
  const std::string ext(extension);
  return name.size() == 8 + ext.size() && name.substr(8) == ext &&
         name.find_first_not_of("0123456789ABCDEF") == 8;
}

std::vector<std::string> namesWith(const std::filesystem::path& dir, const char* extension) {
  std::vector<std::string> names;
  for (const std::string& name : listDirectory(dir)) {
    if (hasExtension(name, extension)) names.push_back(name);
  }
  return names;
}

unsigned word(const std::string& bytes, std::size_t offset) {
  return static_cast<unsigned char>(bytes[offset]) |
         static_cast<unsigned>(static_cast<unsigned char>(bytes[offset + 1])) << 8;
}

// Empty when the bytes are a whole type 2+ packet holding one message of
// ours and nothing behind its terminator; otherwise what is wrong.
std::string packetProblem(const std::string& p) {
  constexpr std::size_t header = 58;
  if (p.size() < header + 14 + 20 + 3 + 2)
    return "too short (" + std::to_string(p.size()) + " bytes)";
  if (word(p, 18) != 2) return "packet type is not 2";
  if (p[40] != 0 || p[41] != 1 || word(p, 44) != 1) return "capability word and its copy";
  if (p.compare(54, 4, "XPKT") != 0) return "no XPKT product data";
  if (word(p, header) != 2) return "message type is not 2";
  std::size_t pos = header + 14;
  if (p[pos + 19] != '\0') return "date field not 19 characters and 0x00";
  pos += 20;
  for (std::size_t limit : {36u, 36u, 72u}) {
    const std::size_t end = p.find('\0', pos);
    if (end == std::string::npos || end - pos >= limit) return "name or subject field unterminated";
    pos = end + 1;
  }
  const std::size_t textEnd = p.find('\0', pos);
  if (textEnd == std::string::npos) return "message text unterminated";
  const std::string text = p.substr(pos, textEnd - pos);
  for (const char* part : {"\x01MSGID: ", "\x01PID: voQL", "\r---\r * Origin: "}) {
    if (text.find(part) == std::string::npos) return std::string("text lacks ") + (part + 1);
  }
  if (p.size() != textEnd + 3 || p[textEnd + 1] != '\0' || p[textEnd + 2] != '\0') {
    return "not exactly the two-byte terminator behind the message";
  }
  return "";
}

class PacketNaming : public testing::TestWithParam<Flavour> {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(inbound);
    writeFile(dir / "binkd.log", BinkdLog);
    writeConfig(inbound);
  }

  void writeConfig(const std::filesystem::path& packetPath) {
    writeFile(dir / "week.cfg", "LOGFILE " + (dir / "binkd.log").string() +
                                    "\r\nADDRESS 2:5020/100\r\nPKTPATH " + packetPath.string() +
                                    "\r\nOPTIONS SM\r\n");
  }

  RunResult run(const std::string& fakeTime = FixedClock) const {
    RunOptions options;
    options.args = {(dir / "week.cfg").string()};
    options.workDir = dir.path();
    options.fakeTime = fakeTime;
    if (!fakeTime.empty()) options.environment = {{"ASAN_OPTIONS", asanOptionsUnderFaketime()}};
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
    const std::uint32_t seconds =
        static_cast<std::uint32_t>(std::stoul(name.substr(0, 8), nullptr, 16));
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
  EXPECT_NE(std::string::npos, result.output.find(left[0])) << "the message names the packet left\n"
                                                            << result;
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
                         [](const testing::TestParamInfo<Flavour>& info) {
                           return flavourName(info.param);
                         });

}  // namespace
