// What a run does when the files around it are not what they seem, when
// the disk fails to keep what it was given, and when the run is stopped,
// both flavours, one row per case: a link, a FIFO or a hard link where the
// ASCII report goes, a report that would replace the log or the
// configuration, a console nobody reads, the file size limit, a failed
// flush, and a signal halfway through the output. Whatever the row, the run
// ends within its time limit, leaves no temporary file it did not have to
// leave, and changes no file outside packetPath.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/fault_matrix.h"
#include "support/golden_report.h"

namespace {

constexpr std::string_view LastWeeksReport = "last week's report\r\n";

// The temporary directory with the inbound that PKTPATH names, the log
// (tests/golden/e2e_week.vql.txt's) and the configuration.
struct SafetyScene {
  TempDir dir;
  fs::path inbound = dir / "inbound";
  std::string logFile = "binkd.log";
  std::string configFile = "week.cfg";  // as given on the command line
  bool asciiOutput = true;
  std::chrono::seconds timeLimit{60};

  std::string config() const {
    std::string text = "LOGFILE " + logFile + "\nPKTPATH inbound\nOPTIONS sm\n";
    text += asciiOutput ? "ASCIIOUT\n" : "ADDRESS 2:5020/100\n";
    return text;
  }
  void putLastWeeksReport() const { writeFile(inbound / "week.VQL", LastWeeksReport); }
  void putVictim() const { writeFile(dir / "victim.txt", ForeignBytes); }
};

RunOptions sceneRun(const SafetyScene& scene) {
  RunOptions options;
  options.args = {scene.configFile};
  options.workDir = scene.dir.path();
  options.timeLimit = scene.timeLimit;
  return options;
}

// A temporary file in the inbound holding more than a packet header.
bool outputUnderWay(const fs::path& inbound) {
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(inbound, ignored)) {
    const std::string name = entry.path().filename().string();
    if ((isPacketName(name, ".VQL") || isPacketName(name, ".VQT")) && entry.file_size(ignored) > PacketHeaderSize) {
      return true;
    }
  }
  return false;
}

// Runs the flavour with its console (1 and 2) on the given descriptor,
// and with the termination signals as a shell would leave them. Sends the
// signal once stopWhen() says so (none when signal is 0). Killed when it
// outlives the scene's time limit.
RunResult runWithConsole(Flavour flavour, const SafetyScene& scene, int console, int signal,
                         const std::function<bool()>& stopWhen) {
  const std::string program = flavourBinary(flavour);
  const std::string workDir = scene.dir.path().string();
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    for (const int s : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) ::signal(s, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::dup2(console, 1);
    ::dup2(console, 2);
    if (::chdir(workDir.c_str()) != 0) ::_exit(125);
    ::execl(program.c_str(), program.c_str(), scene.configFile.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  RunResult result;
  const auto deadline = std::chrono::steady_clock::now() + scene.timeLimit;
  bool signalled = false;
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      result.timedOut = true;
      ::waitpid(pid, &status, 0);
      break;
    }
    if (signal != 0 && !signalled && stopWhen()) {
      ::kill(pid, signal);
      signalled = true;
    }
    ::usleep(200);
  }
  if (signal != 0 && !signalled) result.output = "the run ended before it could be stopped";
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

std::function<RunResult(Flavour, const SafetyScene&)> stoppedWhileWriting(int signal) {
  return [signal](Flavour flavour, const SafetyScene& scene) {
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const RunResult result =
        runWithConsole(flavour, scene, null, signal, [&] { return outputUnderWay(scene.inbound); });
    ::close(null);
    return result;
  };
}

// The console is a pipe whose reader has gone before the first byte.
RunResult runWithConsoleReaderGone(Flavour flavour, const SafetyScene& scene) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  ::close(ends[0]);
  const RunResult result = runWithConsole(flavour, scene, ends[1], 0, {});
  ::close(ends[1]);
  return result;
}

// `voql-dos week.cfg | head -n 3`: head leaves after the banner's first
// lines, long before the run has read its log. The run's own exit code
// follows on the console.
RunResult runIntoHead(Flavour flavour, const SafetyScene& scene) {
  RunOptions options = sceneRun(scene);
  options.args = {"-c", "{ \"$0\" \"$1\"; echo \"run's exit code $?\" >&2; } | head -n 3", flavourBinary(flavour),
                  scene.configFile};
  return runExecutable("sh", options);
}

// The file size limit is 0, and SIGXFSZ is not ignored by the shell: the
// run must ignore it itself.
//
// ThreadSanitizer's runtime, before main, creates a file in TMPDIR and
// writes half a megabyte into it (the marker it maps over read-only data);
// past a limit of 0 that write would end the run by SIGXFSZ before the run
// had a chance to ignore it. Given a TMPDIR that does not exist, the
// runtime leaves that file out, so the limit meets the run's own writes
// alone. The run itself reads no TMPDIR.
RunResult runWithNoRoomToWrite(Flavour flavour, const SafetyScene& scene) {
  RunOptions options = sceneRun(scene);
  options.args = {"-c", "ulimit -f 0; exec \"$0\" \"$1\"", flavourBinary(flavour), scene.configFile};
#if defined(__SANITIZE_THREAD__)
  options.environment.emplace_back("TMPDIR", (scene.dir / "no-such-directory").string());
#endif
  return runExecutable("sh", options);
}

RunResult runWithFailingFlush(Flavour flavour, const SafetyScene& scene) {
  return runFlavourWithFailingCall(flavour, sceneRun(scene), "fsync", "EIO");
}

// ---------------------------------------------------------------------------
// The table.

struct SafetyRow {
  const char* name = "";
  // Changes the scene (the log and last week's nothing are there before;
  // the configuration is written after).
  std::function<void(SafetyScene&)> prepare = {};
  // How the row runs; empty: one run of the flavour on the configuration.
  std::function<RunResult(Flavour, const SafetyScene&)> run = {};
  int dosExitCode = 0;
  int os2ExitCode = 0;
  // What the console ends with; '#' stands for a hexadecimal digit. The
  // I/O error rows give os2Operation and the cause line only. Empty: not
  // checked.
  std::string consoleEnd = {};
  const char* os2Operation = nullptr;
  // What the inbound holds afterwards, name by name (see describeInbound).
  std::map<std::string, std::string> inbound = {};
  std::function<void(const SafetyScene&, const RunResult&)> check = {};
};

// The inbound's entries: a packet or temporary name as "########.PKT"
// (".VQL", ".VQT"); each entry as "link to <target>", "fifo", or for a file
// "report" (the golden report's bytes), "last week's report", "log",
// "configuration", "whole packet", "unfinished packet" (any ".VQL"), else
// its size.
std::map<std::string, std::string> describeInbound(const SafetyScene& scene, Flavour flavour) {
  const std::string report = readGoldenReport("e2e_week.vql.txt", "\r\n", flavourLabel(flavour));
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::directory_iterator(scene.inbound)) {
    std::string name = entry.path().filename().string();
    for (const char* extension : {".PKT", ".VQL", ".VQT"}) {
      if (isPacketName(name, extension)) name = std::string("########") + extension;
    }
    const fs::file_status status = fs::symlink_status(entry.path());
    std::string what;
    if (fs::is_symlink(status)) {
      what = "link to " + fs::read_symlink(entry.path()).string();
    } else if (fs::is_fifo(status)) {
      what = "fifo";
    } else {
      const std::string bytes = readFileBytes(entry.path());
      if (name == "########.VQL") {
        what = "unfinished packet";
      } else if (name == "########.PKT") {
        what = packetProblem(bytes).empty() ? "whole packet" : "broken packet";
      } else if (bytes == report) {
        what = "report";
      } else if (bytes == LastWeeksReport) {
        what = "last week's report";
      } else if (bytes == WeekLog) {
        what = "log";
      } else if (bytes == scene.config()) {
        what = "configuration";
      } else {
        what = std::to_string(bytes.size()) + " bytes";
      }
    }
    entries[name] = what;
  }
  return entries;
}

// The regular files next to the inbound, with their bytes.
std::map<std::string, std::string> filesBeside(const SafetyScene& scene) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(scene.dir.path())) {
    if (entry.path() == scene.inbound) continue;
    files[entry.path().filename().string()] = entry.is_regular_file() ? readFileBytes(entry.path()) : "(not a file)";
  }
  return files;
}

const std::string ReportWritten = " Process line: 10 total lines\n  Output type: ASCII\n  Written: inbound/week.VQL\n";

const SafetyRow Rows[] = {
    // Planted by anyone who may write in the inbound: a root run must not
    // write through it.
    {.name = "ReportIsALinkToAnotherFile",
     .prepare =
         [](SafetyScene& s) {
           s.putVictim();
           fs::create_symlink("../victim.txt", s.inbound / "week.VQL");
         },
     .consoleEnd = ReportWritten,
     .inbound = {{"week.VQL", "report"}}},
    {.name = "ReportIsALinkToNoFileYet",
     .prepare = [](SafetyScene& s) { fs::create_symlink("../victim.txt", s.inbound / "week.VQL"); },
     .consoleEnd = ReportWritten,
     .inbound = {{"week.VQL", "report"}},
     .check = [](const SafetyScene& s,
                 const RunResult&) { EXPECT_FALSE(fs::exists(fs::symlink_status(s.dir / "victim.txt"))); }},
    {.name = "ReportIsALinkToTheFullDevice",
     .prepare = [](SafetyScene& s) { fs::create_symlink("/dev/full", s.inbound / "week.VQL"); },
     .consoleEnd = ReportWritten,
     .inbound = {{"week.VQL", "report"}}},
    // Opened for writing, a FIFO would hold the run until someone reads it.
    {.name = "ReportIsAFifo",
     .prepare =
         [](SafetyScene& s) {
           ASSERT_EQ(0, ::mkfifo((s.inbound / "week.VQL").c_str(), 0666));
           s.timeLimit = std::chrono::seconds(20);
         },
     .consoleEnd = ReportWritten,
     .inbound = {{"week.VQL", "report"}}},
    {.name = "ReportIsAHardLinkOfAnotherFile",
     .prepare =
         [](SafetyScene& s) {
           s.putVictim();
           fs::create_hard_link(s.dir / "victim.txt", s.inbound / "week.VQL");
         },
     .consoleEnd = ReportWritten,
     .inbound = {{"week.VQL", "report"}}},
    {.name = "ReportIsTheLog",
     .prepare =
         [](SafetyScene& s) {
           fs::remove(s.dir / "binkd.log");
           s.logFile = "inbound/week.VQL";
           writeFile(s.inbound / "week.VQL", WeekLog);
         },
     .dosExitCode = 7,
     .os2ExitCode = 7,
     .consoleEnd = "  Output type: ASCII\n\n"
                   "Report \"inbound\\week.VQL\" would replace the log file "
                   "\"inbound/week.VQL\".\n\n",
     .inbound = {{"week.VQL", "log"}}},
    {.name = "ReportIsAHardLinkOfTheLog",
     .prepare = [](SafetyScene& s) { fs::create_hard_link(s.dir / "binkd.log", s.inbound / "week.VQL"); },
     .dosExitCode = 7,
     .os2ExitCode = 7,
     .consoleEnd = "  Output type: ASCII\n\n"
                   "Report \"inbound\\week.VQL\" would replace the log file \"binkd.log\".\n\n",
     .inbound = {{"week.VQL", "log"}}},
    {.name = "ReportIsTheConfiguration",
     .prepare = [](SafetyScene& s) { s.configFile = "inbound/week.VQL"; },
     .dosExitCode = 7,
     .os2ExitCode = 7,
     .consoleEnd = "  Output type: ASCII\n\nReport \"inbound\\week.VQL\" would replace the "
                   "configuration file \"inbound/week.VQL\".\n\n",
     .inbound = {{"week.VQL", "configuration"}}},
    {.name = "ConsoleReaderGone",
     .prepare = [](SafetyScene& s) { s.asciiOutput = false; },
     .run = runWithConsoleReaderGone,
     .inbound = {{"########.PKT", "whole packet"}}},
    {.name = "ConsoleIntoHead",
     .prepare =
         [](SafetyScene& s) {
           s.asciiOutput = false;
           writeManyAddressesLog(s.dir / s.logFile);
         },
     .run = runIntoHead,
     .inbound = {{"########.PKT", "whole packet"}},
     .check =
         [](const SafetyScene&, const RunResult& result) {
           EXPECT_NE(std::string::npos, result.output.find("run's exit code 0\n")) << result;
         }},
    {.name = "FileSizeLimitPacket",
     .prepare = [](SafetyScene& s) { s.asciiOutput = false; },
     .run = runWithNoRoomToWrite,
     .dosExitCode = 101,
     .os2ExitCode = 74,
     .consoleEnd = "File \"inbound/########.VQL\": File too large\n",
     .os2Operation = "writing",
     .inbound = {{"########.VQL", "unfinished packet"}}},
    {.name = "FileSizeLimitReport",
     .prepare = [](SafetyScene& s) { s.putLastWeeksReport(); },
     .run = runWithNoRoomToWrite,
     .dosExitCode = 101,
     .os2ExitCode = 74,
     .consoleEnd = "File \"inbound/week.VQL\": File too large\n",
     .os2Operation = "writing",
     .inbound = {{"week.VQL", "last week's report"}}},
    {.name = "FlushFailsPacket",
     .prepare = [](SafetyScene& s) { s.asciiOutput = false; },
     .run = runWithFailingFlush,
     .dosExitCode = 101,
     .os2ExitCode = 74,
     .consoleEnd = "File \"inbound/########.VQL\": Input/output error\n",
     .os2Operation = "writing",
     .inbound = {{"########.VQL", "unfinished packet"}}},
    {.name = "FlushFailsReport",
     .prepare = [](SafetyScene& s) { s.putLastWeeksReport(); },
     .run = runWithFailingFlush,
     .dosExitCode = 101,
     .os2ExitCode = 74,
     .consoleEnd = "File \"inbound/week.VQL\": Input/output error\n",
     .os2Operation = "writing",
     .inbound = {{"week.VQL", "last week's report"}}},
    {.name = "TerminatedWhileWritingPacket",
     .prepare =
         [](SafetyScene& s) {
           s.asciiOutput = false;
           writeManyAddressesLog(s.dir / s.logFile);
         },
     .run = stoppedWhileWriting(SIGTERM),
     .dosExitCode = 128 + SIGTERM,
     .os2ExitCode = 128 + SIGTERM,
     .inbound = {}},
    {.name = "InterruptedWhileWritingReport",
     .prepare =
         [](SafetyScene& s) {
           s.putLastWeeksReport();
           writeManyAddressesLog(s.dir / s.logFile);
         },
     .run = stoppedWhileWriting(SIGINT),
     .dosExitCode = 128 + SIGINT,
     .os2ExitCode = 128 + SIGINT,
     .inbound = {{"week.VQL", "last week's report"}}},
    {.name = "HungUpWhileWritingPacket",
     .prepare =
         [](SafetyScene& s) {
           s.asciiOutput = false;
           writeManyAddressesLog(s.dir / s.logFile);
         },
     .run = stoppedWhileWriting(SIGHUP),
     .dosExitCode = 128 + SIGHUP,
     .os2ExitCode = 128 + SIGHUP,
     .inbound = {}},
};

// The row's name, not its bytes, in a failure's message.
void PrintTo(const SafetyRow& row, std::ostream* out) { *out << row.name; }

class Safety : public testing::TestWithParam<std::tuple<Flavour, SafetyRow>> {};

TEST_P(Safety, ExitMessageAndWhatIsLeft) {
  const auto& [flavour, row] = GetParam();
  SafetyScene scene;
  fs::create_directories(scene.inbound);
  writeFile(scene.dir / scene.logFile, WeekLog);
  if (row.prepare) row.prepare(scene);
  writeFile(scene.dir / scene.configFile, scene.config());
  const std::map<std::string, std::string> besideBefore = filesBeside(scene);

  const RunResult result = row.run ? row.run(flavour, scene) : runFlavour(flavour, sceneRun(scene));

  checkRunEnd(flavour, row, result);
  EXPECT_EQ(row.inbound, describeInbound(scene, flavour));
  EXPECT_EQ(besideBefore, filesBeside(scene));
  if (row.check) row.check(scene, result);
}

INSTANTIATE_TEST_SUITE_P(Rows, Safety,
                         testing::Combine(testing::Values(Flavour::Dos, Flavour::Os2), testing::ValuesIn(Rows)),
                         rowName<SafetyRow>);

}  // namespace
