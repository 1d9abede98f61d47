// What a run does when the machine or its input fails it, both flavours,
// one row per fault (fault_matrix.h has the check every row goes through).
// The rows that write a gigabyte log are in slow_fault_test.cpp.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/fault_matrix.h"

namespace {

// ---------------------------------------------------------------------------
// The rows that need more than a configuration and a small log.

// Twenty runs at once, same configuration, same inbound, same frozen clock:
// every one of them wants the same names. The row's result is the first
// failing run's, or the last one's.
RunResult runTwentyAtOnce(Flavour flavour, const Scene& scene) {
  constexpr int Runs = 20;
  std::vector<RunResult> results(Runs);
  std::vector<std::thread> threads;
  for (int i = 0; i < Runs; ++i) {
    threads.emplace_back([&, i] { results[i] = runFlavour(flavour, sceneRun(scene)); });
  }
  for (std::thread& thread : threads) thread.join();
  for (const RunResult& result : results) {
    if (result.exitCode != 0 || result.timedOut) return result;
  }
  return results.back();
}

bool temporaryFileUnderWay(const fs::path& inbound) {
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(inbound, ignored)) {
    if (isPacketName(entry.path().filename().string(), ".VQL") && entry.file_size(ignored) > PacketHeaderSize) {
      return true;
    }
  }
  return false;
}

RunResult runKilledWhileWriting(Flavour flavour, const Scene& scene) {
  const std::string program = flavourBinary(flavour);
  const std::string workDir = scene.dir.path().string();
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    if (::chdir(workDir.c_str()) != 0) ::_exit(125);
    ::execl(program.c_str(), program.c_str(), "week.cfg", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  RunResult result;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  int status = 0;
  for (;;) {
    if (temporaryFileUnderWay(scene.inbound)) {
      ::kill(pid, SIGKILL);
      break;
    }
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      // Gone before it could be caught writing: the row fails on this.
      result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      result.output = "the run ended before its .VQL was seen";
      return result;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      result.timedOut = true;
      break;
    }
    ::usleep(200);
  }
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

// The file size limit is 0, so the first write of the packet fails.
RunResult runWithNoRoomToWrite(Flavour flavour, const Scene& scene) {
  RunOptions options;
  options.args = {"-c", "trap '' XFSZ; ulimit -f 0; exec \"$0\" \"$1\"", flavourBinary(flavour), "week.cfg"};
  options.workDir = scene.dir.path();
  return runExecutable("sh", options);
}

// ---------------------------------------------------------------------------
// The table.

const FaultRow Rows[] = {
    {.name = "PacketPathMissing",
     .prepare = [](Scene& s) { s.packetPath = "nowhere"; },
     .dosExitCode = 3,
     .os2ExitCode = 74,
     .consoleEnd = "File \"nowhere/########.VQL\": No such file or directory\n",
     .os2Operation = "creating",
     .check = [](const Scene& s, const RunResult&) { EXPECT_FALSE(fs::exists(s.dir / "nowhere")); }},
    {.name = "PacketPathMissingAscii",
     .prepare =
         [](Scene& s) {
           s.packetPath = "nowhere";
           s.asciiOutput = true;
         },
     .dosExitCode = 3,
     .os2ExitCode = 74,
     .consoleEnd = "File \"nowhere/week.VQL\": No such file or directory\n",
     .os2Operation = "creating",
     .check = [](const Scene& s, const RunResult&) { EXPECT_FALSE(fs::exists(s.dir / "nowhere")); }},
    {.name = "PacketPathIsAFile",
     .prepare =
         [](Scene& s) {
           s.packetPath = "inbound/list.txt";
           s.putForeign("list.txt");
         },
     .dosExitCode = 3,
     .os2ExitCode = 74,
     .consoleEnd = "File \"inbound/list.txt/########.VQL\": Not a directory\n",
     .os2Operation = "creating"},
    {.name = "PacketPathIsAFileAscii",
     .prepare =
         [](Scene& s) {
           s.packetPath = "inbound/list.txt";
           s.asciiOutput = true;
           s.putForeign("list.txt");
         },
     .dosExitCode = 3,
     .os2ExitCode = 74,
     .consoleEnd = "File \"inbound/list.txt/week.VQL\": Not a directory\n",
     .os2Operation = "creating"},
    // A damaged configuration line: the NUL must not cut the path short,
    // which would make the report replace the packet it names.
    {.name = "PacketPathWithANulByte",
     .prepare =
         [](Scene& s) {
           s.packetPath = std::string("inbound/") + hexName(FixedSeconds, ".PKT") + '\0' + "x";
           s.asciiOutput = true;
           s.putForeign(hexName(FixedSeconds, ".PKT"));
         },
     .dosExitCode = 3,
     .os2ExitCode = 74,
     .consoleEnd = std::string("File \"inbound/36E6C12F.PKT") + '\0' + "x/week.VQL\": No such file or directory\n",
     .os2Operation = "creating"},
    // Every write to a file fails: last week's report stays as it was.
    {.name = "AsciiReportOnAFullDisk",
     .prepare =
         [](Scene& s) {
           s.asciiOutput = true;
           s.putForeign("week.VQL");
         },
     .run = [](Flavour flavour,
               const Scene& s) { return runFlavourWithFailingCall(flavour, sceneRun(s), "write", "ENOSPC"); },
     .dosExitCode = 101,
     .os2ExitCode = 74,
     .consoleEnd = "File \"inbound/week.VQL\": No space left on device\n",
     .os2Operation = "writing"},
    {.name = "PacketWriteFails",
     .run = runWithNoRoomToWrite,
     .dosExitCode = 101,
     .os2ExitCode = 74,
     .consoleEnd = "File \"inbound/########.VQL\": File too large\n",
     .os2Operation = "writing",
     .temporaryFiles = 1},
    {.name = "LogIsADirectory",
     .prepare =
         [](Scene& s) {
           s.logFile = "logs";
           fs::create_directory(s.dir / "logs");
         },
     .dosExitCode = 6,
     .os2ExitCode = 6,
     .consoleEnd = "Analysing log: logs\n\nFile logs cannot be read: Is a directory.\n\n"},
    {.name = "ConfigIsADirectory",
     .prepare = [](Scene& s) { fs::create_directory(s.dir / "week.cfg"); },
     .dosExitCode = 2,
     .os2ExitCode = 2,
     .consoleEnd = "  Config file: week.cfg\n\nFile week.cfg cannot be read: Is a directory.\n\n"},
    // Rotated away between the configuration and the run.
    {.name = "LogVanished",
     .prepare = [](Scene& s) { fs::remove(s.dir / "binkd.log"); },
     .dosExitCode = 6,
     .os2ExitCode = 6,
     .consoleEnd = "Analysing log: binkd.log\n\nFile binkd.log not found.\n\n"},
    // The tests run as root, whom no file mode keeps from reading; the
    // kernel refuses reads of /proc/self/mem at offset 0 (EIO) for anyone.
    {.name = "LogCannotBeRead",
     .prepare = [](Scene& s) { s.logFile = "/proc/self/mem"; },
     .dosExitCode = 100,
     .os2ExitCode = 74,
     .consoleEnd = "File \"/proc/self/mem\": Input/output error\n",
     .os2Operation = "reading"},
    {.name = "FirstPacketNameAndNeighboursTaken",
     .prepare =
         [](Scene& s) {
           for (std::uint32_t t = FixedSeconds - 3; t <= FixedSeconds + 3; ++t) {
             s.putForeign(hexName(t, ".PKT"));
           }
           for (std::uint32_t t = FixedSeconds - 3; t <= FixedSeconds; ++t) {
             s.putForeign(hexName(t, ".VQL"));
           }
         },
     .dosExitCode = 0,
     .os2ExitCode = 0,
     .consoleEnd = " Process line: 4 total lines\n  Output type: .PKT\n  Written: inbound/########.PKT\n",
     .wholePackets = 1},
    {.name = "KilledWhileWriting",
     .prepare = [](Scene& s) { writeManyAddressesLog(s.dir / s.logFile); },
     .run = runKilledWhileWriting,
     .dosExitCode = 128 + SIGKILL,
     .os2ExitCode = 128 + SIGKILL,
     .temporaryFiles = 1,
     .check =
         [](const Scene& s, const RunResult&) {
           // What is left is the start of a packet, not a whole one.
           const std::vector<std::string> names = listDirectory(s.inbound);
           ASSERT_EQ(1u, names.size());
           const std::string left = readFileBytes(s.inbound / names[0]);
           ASSERT_GT(left.size(), 58u);
           EXPECT_EQ(0, left.compare(54, 4, "XPKT"));
           EXPECT_NE("", packetProblem(left));
         }},
    {.name = "TwentyRunsAtOnce",
     .prepare = [](Scene& s) { s.putForeign(hexName(FixedSeconds, ".PKT")); },
     .run = runTwentyAtOnce,
     .dosExitCode = 0,
     .os2ExitCode = 0,
     .consoleEnd = "  Output type: .PKT\n  Written: inbound/########.PKT\n",
     .wholePackets = 20},
};

TEST_P(FaultMatrix, ExitMessageAndWhatIsLeft) {
  const auto& [flavour, row] = GetParam();
  checkFaultRow(flavour, row);
}

INSTANTIATE_TEST_SUITE_P(Rows, FaultMatrix,
                         testing::Combine(testing::Values(Flavour::Dos, Flavour::Os2), testing::ValuesIn(Rows)),
                         rowName<FaultRow>);

}  // namespace
