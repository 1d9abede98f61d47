// What a run does when the machine or its input fails it, both flavours,
// one row per fault: the exit code, the console's last words, and what is
// left in packetPath. Whatever the row, no ".PKT" is left that is not a
// whole packet, and no file that was there before the run is changed
// (bytes and modification time), in packetPath or anywhere near it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_support.h"

namespace {

namespace fs = std::filesystem;

// A file as it was: what it is, its bytes (up to a limit: the big logs are
// compared by size) and its modification time.
struct FileState {
  fs::file_type type = fs::file_type::none;
  std::string linkTarget;
  std::uintmax_t size = 0;
  std::string bytes;
  std::int64_t modifiedNanoseconds = 0;
  bool operator==(const FileState&) const = default;
};

constexpr std::uintmax_t ComparedBytesLimit = 1 << 20;

FileState stateOf(const fs::path& path) {
  FileState state;
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return state;
  state.type = fs::symlink_status(path).type();
  // A directory's time changes with its entries, which are compared one
  // by one.
  if (state.type == fs::file_type::directory) return state;
  state.modifiedNanoseconds =
      std::int64_t{status.st_mtim.tv_sec} * 1000000000 + status.st_mtim.tv_nsec;
  if (state.type == fs::file_type::symlink) {
    state.linkTarget = fs::read_symlink(path).string();
  } else if (state.type == fs::file_type::regular) {
    state.size = static_cast<std::uintmax_t>(status.st_size);
    if (state.size <= ComparedBytesLimit) state.bytes = readFileBytes(path);
  }
  return state;
}

// Every entry under the directory (links not followed), by path.
std::map<std::string, FileState> snapshot(const fs::path& dir) {
  std::map<std::string, FileState> files;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator();
       ++it) {
    files[fs::relative(it->path(), dir).string()] = stateOf(it->path());
  }
  return files;
}

// One scene per row: the temporary directory, with the inbound that the
// configuration's PKTPATH names, the log and the configuration.
struct Scene {
  TempDir dir;
  fs::path inbound = dir / "inbound";
  std::string packetPath = "inbound";  // as configured, relative to dir
  std::string logFile = "binkd.log";
  bool asciiOutput = false;
  std::chrono::seconds timeLimit{120};
  std::uint64_t logLines = 0;  // when a row counts them while writing the log

  void writeConfig() const {
    std::string config = "LOGFILE " + logFile + "\r\nADDRESS 2:5020/100\r\nPKTPATH " + packetPath +
                         "\r\nOPTIONS SM\r\n";
    if (asciiOutput) config += "ASCIIOUT\r\n";
    writeFile(dir / "week.cfg", config);
  }
  void putForeign(const std::string& name) const { writeFile(inbound / name, ForeignBytes); }
};

RunOptions sceneRun(const Scene& scene) {
  RunOptions options;
  options.args = {"week.cfg"};
  options.workDir = scene.dir.path();
  options.fakeTime = FixedClock;
  options.timeLimit = scene.timeLimit;
  return options;
}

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

// A log with so many addresses that writing the packet's session table
// takes a while: the run is killed as soon as its ".VQL" holds more than
// the packet header, so that it dies halfway through the packet.
void writeManyAddressesLog(const Scene& scene) {
  std::string log = "\n";
  char line[128];
  for (int i = 0; i < 200000; ++i) {
    std::snprintf(line, sizeof line,
                  "+ 16 Dec 14:39:11 [1] rcvd: a.pkt (1346, 1346.00 CPS, %d:%d/%d)\n",
                  1 + i / 60000, (i / 200) % 300 + 1, i % 200 + 1);
    log += line;
  }
  writeFile(scene.dir / scene.logFile, log);
}

bool temporaryFileUnderWay(const fs::path& inbound) {
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(inbound, ignored)) {
    if (isPacketName(entry.path().filename().string(), ".VQL") &&
        entry.file_size(ignored) > PacketHeaderSize) {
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
  options.args = {"-c", "trap '' XFSZ; ulimit -f 0; exec \"$0\" \"$1\"", flavourBinary(flavour),
                  "week.cfg"};
  options.workDir = scene.dir.path();
  return runExecutable("sh", options);
}

// 1 GB of noise: every byte value but Ctrl-Z (which would end the file at
// once, within the first few hundred bytes), then one last line whose stamp
// holds a zero byte, which becomes the end of the analysed period. Returns
// the number of lines the reader makes of it: CR, LF and CR LF end a line.
constexpr std::uint64_t NoiseSize = 1000u * 1000u * 1000u;
constexpr char NoiseTailBytes[] = "\r\n+ 16\0Dec 14:39:09 [1] end of the noise\r\n";
constexpr std::string_view NoiseTail(NoiseTailBytes, sizeof NoiseTailBytes - 1);

struct LineCounter {
  std::uint64_t lineEnds = 0;
  bool afterCarriageReturn = false;
  unsigned char last = 0;

  void add(unsigned char byte) {
    if (byte == '\r' || (byte == '\n' && !afterCarriageReturn)) ++lineEnds;
    afterCarriageReturn = byte == '\r';
    last = byte;
  }
  // A last line without its end counts too.
  std::uint64_t lines() const { return lineEnds + (last == '\r' || last == '\n' ? 0 : 1); }
};

std::uint64_t writeNoiseLog(const fs::path& path) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) throw std::runtime_error("cannot create " + path.string());
  std::vector<unsigned char> chunk(1 << 20);
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  LineCounter counter;
  for (std::uint64_t written = 0; written < NoiseSize; written += chunk.size()) {
    const std::size_t size = static_cast<std::size_t>(
        std::min<std::uint64_t>(chunk.size(), NoiseSize - written));
    for (std::size_t i = 0; i < size; ++i) {
      // xorshift64*: fast, and the same noise every time.
      state ^= state >> 12;
      state ^= state << 25;
      state ^= state >> 27;
      chunk[i] = static_cast<unsigned char>((state * 0x2545F4914F6CDD1Du) >> 56);
      if (chunk[i] == 26) chunk[i] = 27;
      counter.add(chunk[i]);
    }
    if (std::fwrite(chunk.data(), 1, size, out) != size) {
      std::fclose(out);
      throw std::runtime_error("cannot write " + path.string());
    }
  }
  for (const char c : NoiseTail) counter.add(static_cast<unsigned char>(c));
  if (std::fwrite(NoiseTail.data(), 1, NoiseTail.size(), out) != NoiseTail.size() ||
      std::fclose(out) != 0) {
    throw std::runtime_error("cannot write " + path.string());
  }
  return counter.lines();
}

// One line of 100 MB: the reader keeps its first 255 characters and must
// not take anything behind them for a line of its own (the filler is full
// of transfer lines for 9:9/9 that must not count), then a normal line.
void writeHugeLineLog(const Scene& scene) {
  std::string log = "+ 16 Dec 14:39:09 [1] addr: 2:5020/200 " + std::string(300, 'y');
  const std::string filler = " addr: 9:9/9 rcvd: x.pkt (5, 5.00 CPS, 9:9/9)";
  while (log.size() < 100u * 1000u * 1000u) log += filler;
  log += "\n+ 16 Dec 14:39:10 [1] rcvd: a.pkt (1346, 1346.00 CPS, 2:5020/200@fidonet)\n";
  writeFile(scene.dir / scene.logFile, log);
}

// ---------------------------------------------------------------------------
// The table.

struct FaultRow {
  const char* name = "";
  // Makes the scene's files (the small log and the configuration are
  // written before, and may be replaced here).
  std::function<void(Scene&)> prepare = {};
  // How the row runs; empty: one run of the flavour on week.cfg.
  std::function<RunResult(Flavour, const Scene&)> run = {};
  int dosExitCode = 0;
  int os2ExitCode = 0;
  // What the console ends with. The I/O error rows give the flavour's
  // report parts: os2Operation for "Exception: input/output error while
  // <operation>.", and the cause line both end with; '#' stands for one
  // hexadecimal digit of a packet name. Empty: the console is not checked.
  std::string consoleEnd = {};
  const char* os2Operation = nullptr;
  // What the run leaves in packetPath besides what was there.
  int wholePackets = 0;
  int temporaryFiles = 0;
  const char* asciiReport = nullptr;
  // Anything else the row must show.
  std::function<void(const Scene&, const RunResult&)> check = {};
};

// The console's last bytes: the fatal message, or the flavour's I/O error
// report ending in its cause line.
std::string expectedConsoleEnd(const FaultRow& row, Flavour flavour) {
  if (row.os2Operation == nullptr) return row.consoleEnd;
  if (flavour == Flavour::Dos) {
    return "\nRuntime error " + std::to_string(row.dosExitCode) + " at 0000:0000.\n" +
           row.consoleEnd;
  }
  return "\nException: input/output error while " + std::string(row.os2Operation) +
         ".\nProgram terminated.\n" + row.consoleEnd;
}

bool endsWithPattern(const std::string& text, const std::string& pattern) {
  if (text.size() < pattern.size()) return false;
  const std::size_t start = text.size() - pattern.size();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = text[start + i];
    if (pattern[i] == '#' ? std::string_view("0123456789ABCDEF").find(c) == std::string_view::npos
                          : c != pattern[i]) {
      return false;
    }
  }
  return true;
}

const FaultRow Rows[] = {
    {.name = "PacketPathMissing",
     .prepare = [](Scene& s) { s.packetPath = "nowhere"; },
     .dosExitCode = 3,
     .os2ExitCode = 74,
     .consoleEnd = "File \"nowhere\\########.VQL\": No such file or directory\n",
     .os2Operation = "creating",
     .check = [](const Scene& s, const RunResult&) { EXPECT_FALSE(fs::exists(s.dir / "nowhere")); }},
    {.name = "PacketPathMissingAscii",
     .prepare = [](Scene& s) {
       s.packetPath = "nowhere";
       s.asciiOutput = true;
     },
     .dosExitCode = 3,
     .os2ExitCode = 74,
     .consoleEnd = "File \"nowhere\\week.VQL\": No such file or directory\n",
     .os2Operation = "creating",
     .check = [](const Scene& s, const RunResult&) { EXPECT_FALSE(fs::exists(s.dir / "nowhere")); }},
    {.name = "PacketPathIsAFile",
     .prepare = [](Scene& s) {
       s.packetPath = "inbound/list.txt";
       s.putForeign("list.txt");
     },
     .dosExitCode = 3,
     .os2ExitCode = 74,
     .consoleEnd = "File \"inbound/list.txt\\########.VQL\": Not a directory\n",
     .os2Operation = "creating"},
    {.name = "PacketPathIsAFileAscii",
     .prepare = [](Scene& s) {
       s.packetPath = "inbound/list.txt";
       s.asciiOutput = true;
       s.putForeign("list.txt");
     },
     .dosExitCode = 3,
     .os2ExitCode = 74,
     .consoleEnd = "File \"inbound/list.txt\\week.VQL\": Not a directory\n",
     .os2Operation = "creating"},
    // A damaged configuration line: the NUL must not cut the path short,
    // which would make the report replace the packet it names.
    {.name = "PacketPathWithANulByte",
     .prepare = [](Scene& s) {
       s.packetPath = std::string("inbound/") + hexName(FixedSeconds, ".PKT") + '\0' + "x";
       s.asciiOutput = true;
       s.putForeign(hexName(FixedSeconds, ".PKT"));
     },
     .dosExitCode = 3,
     .os2ExitCode = 74,
     .consoleEnd = std::string("File \"inbound/36E6C12F.PKT") + '\0' + "x\\week.VQL\": No such file or directory\n",
     .os2Operation = "creating"},
    {.name = "AsciiReportOnAFullDisk",
     .prepare = [](Scene& s) {
       s.asciiOutput = true;
       fs::create_symlink("/dev/full", s.inbound / "week.VQL");
     },
     .dosExitCode = 101,
     .os2ExitCode = 74,
     .consoleEnd = "File \"inbound\\week.VQL\": No space left on device\n",
     .os2Operation = "writing"},
    {.name = "PacketWriteFails",
     .run = runWithNoRoomToWrite,
     .dosExitCode = 101,
     .os2ExitCode = 74,
     .consoleEnd = "File \"inbound\\########.VQL\": File too large\n",
     .os2Operation = "writing",
     .temporaryFiles = 1},
    {.name = "LogIsADirectory",
     .prepare = [](Scene& s) {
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
     .prepare = [](Scene& s) {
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
     .prepare = writeManyAddressesLog,
     .run = runKilledWhileWriting,
     .dosExitCode = 128 + SIGKILL,
     .os2ExitCode = 128 + SIGKILL,
     .temporaryFiles = 1,
     .check = [](const Scene& s, const RunResult&) {
       // What is left is the start of a packet, not a whole one.
       const std::vector<std::string> names = listDirectory(s.inbound);
       ASSERT_EQ(1u, names.size());
       const std::string left = readFileBytes(s.inbound / names[0]);
       ASSERT_GT(left.size(), 58u);
       EXPECT_EQ(0, left.compare(54, 4, "XPKT"));
       EXPECT_NE("", packetProblem(left));
     }},
    {.name = "OneGigabyteOfNoise",
     .prepare = [](Scene& s) {
       s.logLines = writeNoiseLog(s.dir / s.logFile);
       // Generous: the sanitizer build reads it too.
       s.timeLimit = std::chrono::seconds(480);
     },
     .dosExitCode = 0,
     .os2ExitCode = 0,
     .wholePackets = 1,
     .check = [](const Scene& s, const RunResult& result) {
       EXPECT_TRUE(endsWithPattern(result.output, " Process line: " + std::to_string(s.logLines) +
                                                      " total lines\n  Output type: .PKT\n"
                                                      "  Written: inbound/########.PKT\n"))
           << result;
       // The zero of the last stamp is a blank in the message text, which
       // goes on to its own end (the packet's check above).
       const std::vector<std::string> names = listDirectory(s.inbound);
       ASSERT_EQ(1u, names.size());
       EXPECT_NE(std::string::npos, readFileBytes(s.inbound / names[0]).find(" to 16 Dec 14:39:09\r"));
     }},
    {.name = "OneLineOf100Megabytes",
     .prepare = [](Scene& s) {
       s.asciiOutput = true;
       writeHugeLineLog(s);
     },
     .dosExitCode = 0,
     .os2ExitCode = 0,
     .consoleEnd = " Process line: 2 total lines\n  Output type: ASCII\n  Written: inbound/week.VQL\n",
     .asciiReport = "week.VQL",
     .check = [](const Scene& s, const RunResult&) {
       const std::string report = readFileBytes(s.inbound / "week.VQL");
       EXPECT_NE(std::string::npos, report.find("\xB3" "2:5020/200.0           \xB3     1  \xB3"
                                                "          1,346\xB3"))
           << report;
       EXPECT_EQ(std::string::npos, report.find("9:9/9")) << report;
     }},
    {.name = "TwentyRunsAtOnce",
     .prepare = [](Scene& s) { s.putForeign(hexName(FixedSeconds, ".PKT")); },
     .run = runTwentyAtOnce,
     .dosExitCode = 0,
     .os2ExitCode = 0,
     .consoleEnd = "  Output type: .PKT\n  Written: inbound/########.PKT\n",
     .wholePackets = 20},
};

// The row's name, not its bytes, in a failure's message.
void PrintTo(const FaultRow& row, std::ostream* out) { *out << row.name; }

class FaultMatrix : public testing::TestWithParam<std::tuple<Flavour, FaultRow>> {};

TEST_P(FaultMatrix, ExitMessageAndWhatIsLeft) {
  const auto& [flavour, row] = GetParam();
  Scene scene;
  fs::create_directories(scene.inbound);
  writeFile(scene.dir / "binkd.log", BinkdLog);
  if (row.prepare) row.prepare(scene);
  if (!fs::is_directory(scene.dir / "week.cfg")) scene.writeConfig();

  // Everything there before the run gets an old time, so that any write to
  // it shows.
  for (const auto& entry : fs::recursive_directory_iterator(scene.dir.path())) {
    if (entry.is_symlink()) continue;
    fs::last_write_time(entry.path(),
                        fs::last_write_time(entry.path()) - std::chrono::hours(24 * 365));
  }
  const std::map<std::string, FileState> before = snapshot(scene.dir.path());

  const RunResult result = row.run ? row.run(flavour, scene) : runFlavour(flavour, sceneRun(scene));

  EXPECT_FALSE(result.timedOut) << result;
  EXPECT_EQ(flavour == Flavour::Dos ? row.dosExitCode : row.os2ExitCode, result.exitCode) << result;
  const std::string consoleEnd = expectedConsoleEnd(row, flavour);
  EXPECT_TRUE(endsWithPattern(result.output, consoleEnd))
      << "the console should end with:\n" << consoleEnd << "\n" << result;

  const std::map<std::string, FileState> after = snapshot(scene.dir.path());
  for (const auto& [name, state] : before) {
    const auto found = after.find(name);
    EXPECT_TRUE(found != after.end() && found->second == state) << name << " was changed";
  }
  int wholePackets = 0;
  int temporaryFiles = 0;
  for (const auto& [name, state] : after) {
    if (before.count(name) != 0) continue;
    const fs::path path(name);
    const std::string fileName = path.filename().string();
    EXPECT_EQ(fs::path("inbound"), path.parent_path()) << name << " left outside packetPath";
    if (isPacketName(fileName, ".PKT")) {
      EXPECT_EQ("", packetProblem(readFileBytes(scene.dir / name))) << name;
      ++wholePackets;
    } else if (isPacketName(fileName, ".VQL")) {
      ++temporaryFiles;
    } else {
      EXPECT_TRUE(row.asciiReport != nullptr && fileName == row.asciiReport)
          << name << " left behind";
    }
  }
  EXPECT_EQ(row.wholePackets, wholePackets);
  EXPECT_EQ(row.temporaryFiles, temporaryFiles);
  if (row.check) row.check(scene, result);
}

std::string rowName(const testing::TestParamInfo<FaultMatrix::ParamType>& info) {
  return flavourName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Rows, FaultMatrix,
                         testing::Combine(testing::Values(Flavour::Dos, Flavour::Os2),
                                          testing::ValuesIn(Rows)),
                         rowName);

}  // namespace
