// Support for the end-to-end tests: a temporary working directory, files in
// it, and a run of a built flavour executable with its console captured.
// Header-only; every e2e test file includes it.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "report/packet_format.h"
#include "support/temp_dir.h"

extern char** environ;

enum class Flavour { Dos, Os2 };

inline const char* flavourBinary(Flavour flavour) { return flavour == Flavour::Dos ? VOQL_DOS_BIN : VOQL_OS2_BIN; }
inline const char* flavourLabel(Flavour flavour) { return flavour == Flavour::Dos ? "DOS" : "OS/2"; }
// For INSTANTIATE_TEST_SUITE_P names.
inline std::string flavourName(Flavour flavour) { return flavour == Flavour::Dos ? "Dos" : "Os2"; }

// Writes the bytes exactly (no line-end translation), creating parent
// directories as needed.
inline void writeFile(const std::filesystem::path& path, std::string_view bytes) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// The file's bytes; throws when it cannot be read.
inline std::string readFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A log of 200,000 receive lines from as many addresses: writing its
// session table takes long enough (tens of thousands of report lines) for a
// test to stop the run halfway through its output file.
inline void writeManyAddressesLog(const std::filesystem::path& path) {
  std::string log = "\n";
  char line[128];
  for (int i = 0; i < 200000; ++i) {
    std::snprintf(line, sizeof line, "+ 16 Dec 14:39:11 [1] rcvd: a.pkt (1346, 1346.00 CPS, %d:%d/%d)\n", 1 + i / 60000,
                  (i / 200) % 300 + 1, i % 200 + 1);
    log += line;
  }
  writeFile(path, log);
}

// Names of the entries of a directory, sorted.
inline std::vector<std::string> listDirectory(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

struct RunOptions {
  std::vector<std::string> args;  // command-line arguments, without the program
  std::filesystem::path workDir;  // empty: the test's own working directory
  // Extra environment variables (added to or replacing the inherited ones).
  std::vector<std::pair<std::string, std::string>> environment;
  // When not empty, the run goes through
  // `faketime --exclude-monotonic -f '<fakeTime>'` with TZ=UTC (and the
  // ASAN_OPTIONS an ASan build then needs, unless given), e.g.
  // "1999-03-09 18:59:59".
  std::string fakeTime;
  std::chrono::seconds timeLimit{60};
  // Standard output and error on a pseudo-terminal instead of a pipe, to
  // see what a sysop sees (the terminal turns each LF into CR LF).
  bool terminal = false;
  // Standard error on a pipe of its own (RunResult::errors) instead of
  // merged into the output, as when a cron job throws the output away.
  // Not with terminal.
  bool separateErrors = false;
  // The standard descriptors the run starts with closed; a standard input
  // left open reads /dev/null.
  std::vector<int> closedDescriptors = {0};
};

struct RunResult {
  int exitCode = -1;      // the exit code, or 128 + signal when killed
  std::string output;     // stdout, merged with stderr unless separateErrors
  std::string errors;     // stderr when separateErrors, else empty
  bool timedOut = false;  // killed for running past the time limit
};

inline std::ostream& operator<<(std::ostream& out, const RunResult& result) {
  return out << "exit " << result.exitCode << (result.timedOut ? " (timed out)" : "") << ", output:\n"
             << result.output << "\nerrors:\n"
             << result.errors;
}

// faketime's wrapper makes a semaphore and a shared memory object named by
// its own PID and refuses to start when they exist. A wrapper that a test
// kills (a run killed while writing) leaves them behind, and once PIDs
// wrap (32,768 of them, a few thousand processes a test run) a later
// wrapper would fail with "sem_open: File exists". Those of processes that
// are gone are removed before a run under faketime.
inline void removeStaleFaketimeObjects() {
  std::vector<std::filesystem::path> stale;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", error)) {
    const std::string name = entry.path().filename().string();
    for (const std::string_view prefix : {std::string_view("sem.faketime_sem_"), std::string_view("faketime_shm_")}) {
      if (!name.starts_with(prefix)) continue;
      const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
      if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) stale.push_back(entry.path());
    }
  }
  for (const std::filesystem::path& path : stale) std::filesystem::remove(path, error);
}

// faketime preloads its library ahead of the sanitizer runtime of an ASan
// build, which then refuses to start unless told that the order is fine.
inline std::string asanOptionsUnderFaketime() {
  const char* inherited = std::getenv("ASAN_OPTIONS");
  std::string options = inherited != nullptr ? inherited : "";
  if (!options.empty()) options += ":";
  return options + "verify_asan_link_order=0";
}

// Runs the executable with standard input closed (or as closedDescriptors
// says) and standard output and error captured, together or apart. Kills the child by its PID when it
// outlives the time limit.
inline RunResult runExecutable(const std::string& executable, const RunOptions& options) {
  std::vector<std::string> argvStrings;
  if (!options.fakeTime.empty()) {
    removeStaleFaketimeObjects();
    argvStrings = {"faketime", "--exclude-monotonic", "-f", options.fakeTime};
  }
  argvStrings.push_back(executable);
  argvStrings.insert(argvStrings.end(), options.args.begin(), options.args.end());

  std::vector<std::pair<std::string, std::string>> extra = options.environment;
  if (!options.fakeTime.empty()) {
    extra.emplace_back("TZ", "UTC");
    const bool asanOptionsGiven =
        std::any_of(extra.begin(), extra.end(), [](const auto& pair) { return pair.first == "ASAN_OPTIONS"; });
    if (!asanOptionsGiven) extra.emplace_back("ASAN_OPTIONS", asanOptionsUnderFaketime());
  }
  std::vector<std::string> environmentStrings;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view item(*entry);
    const std::string_view name = item.substr(0, item.find('='));
    const bool replaced = std::any_of(extra.begin(), extra.end(), [&](const auto& pair) { return pair.first == name; });
    if (!replaced) environmentStrings.emplace_back(item);
  }
  for (const auto& [name, value] : extra) environmentStrings.push_back(name + "=" + value);

  std::vector<char*> argv;
  for (std::string& s : argvStrings) argv.push_back(s.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& s : environmentStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  const std::string workDir = options.workDir.string();

  int pipeFds[2];  // read end, write end (master and slave of a terminal)
  if (options.terminal) {
    if (::openpty(&pipeFds[0], &pipeFds[1], nullptr, nullptr, nullptr) != 0) {
      throw std::runtime_error("openpty failed");
    }
    ::fcntl(pipeFds[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(pipeFds[1], F_SETFD, FD_CLOEXEC);
  } else if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  int errorFds[2] = {-1, -1};  // standard error's own pipe, when asked for
  const bool separateErrors = options.separateErrors && !options.terminal;
  if (separateErrors && ::pipe2(errorFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (options.terminal) ::setsid();
    ::dup2(pipeFds[1], 1);
    ::dup2(separateErrors ? errorFds[1] : pipeFds[1], 2);
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null != 0) ::dup2(null, 0);
    if (null == 0) ::fcntl(0, F_SETFD, 0);
    for (const int fd : options.closedDescriptors) ::close(fd);
    if (!workDir.empty() && ::chdir(workDir.c_str()) != 0) ::_exit(125);
    ::execvpe(argv[0], argv.data(), envp.data());
    static const char failed[] = "exec failed\n";
    (void)!::write(2, failed, sizeof failed - 1);
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  if (separateErrors) ::close(errorFds[1]);

  RunResult result;
  const auto deadline = std::chrono::steady_clock::now() + options.timeLimit;
  char buffer[65536];
  // Read until every stream has closed: output first, errors second.
  pollfd pollers[2] = {{.fd = pipeFds[0], .events = POLLIN, .revents = 0},
                       {.fd = separateErrors ? errorFds[0] : -1, .events = POLLIN, .revents = 0}};
  std::string* const sinks[2] = {&result.output, &result.errors};
  while (pollers[0].fd >= 0 || pollers[1].fd >= 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      ::kill(pid, SIGKILL);
      result.timedOut = true;
      break;
    }
    const int ready = ::poll(pollers, 2, static_cast<int>(std::min<long long>(left.count(), 1000)));
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    for (int k = 0; k < 2; ++k) {
      if (pollers[k].fd < 0 || pollers[k].revents == 0) continue;
      const ssize_t got = ::read(pollers[k].fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {  // a terminal says EIO once the child has closed it
        ::close(pollers[k].fd);
        pollers[k].fd = -1;
        continue;
      }
      sinks[k]->append(buffer, static_cast<std::size_t>(got));
    }
  }
  for (const pollfd& poller : pollers) {
    if (poller.fd >= 0) ::close(poller.fd);
  }

  // A child that closed its output may still hang: the bound holds here too.
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, result.timedOut ? 0 : WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) break;
    if (done == 0 && std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      result.timedOut = true;
    } else if (done == 0) {
      ::usleep(2000);
    }
  }
  if (WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.exitCode = 128 + WTERMSIG(status);
  }
  return result;
}

inline RunResult runFlavour(Flavour flavour, const RunOptions& options) {
  return runExecutable(flavourBinary(flavour), options);
}

// The usual run: the flavour on week.cfg in the directory, nothing else set.
inline RunResult runOnWeekConfig(Flavour flavour, const std::filesystem::path& workDir) {
  RunOptions options;
  options.args = {"week.cfg"};
  options.workDir = workDir;
  return runFlavour(flavour, options);
}

// Runs the flavour with one kind of system call failing on every file (not
// on the console) through tests/support/fail_calls.cpp: "write", "ENOSPC"
// is a full disk, "fsync", "EIO" a disk that fails to flush.
inline RunResult runFlavourWithFailingCall(Flavour flavour, RunOptions options, const char* call, const char* error) {
  options.args.insert(options.args.begin(), {call, error, flavourBinary(flavour)});
  return runExecutable(VOQL_FAIL_CALLS_BIN, options);
}

// 9 March 1999 18:59:59 on the program's calendar (faketime, TZ=UTC).
inline constexpr const char* FixedClock = "1999-03-09 18:59:59";
inline constexpr std::uint32_t FixedSeconds = 921092399;  // 0x36E6C12F

// A short binkd log: one session of 2:5020/200 with a packet each way.
inline constexpr const char* BinkdLog =
    "\n"
    "+ 16 Dec 14:39:09 [26588] addr: 2:5020/200@fidonet\n"
    "+ 16 Dec 14:39:11 [26588] rcvd: d6a0b9ec.pkt (1346, 1346.00 CPS, 2:5020/200@fidonet)\n"
    "+ 16 Dec 14:39:12 [26588] sent: /var/spool/binkd/outb/139c00c8.out (870, 870.00 CPS, "
    "2:5020/200@fidonet)\n";

// The log of tests/golden/e2e_week.vql.txt (derivation there).
inline constexpr std::string_view WeekLog =
    "\n"
    "+ 16 Dec 14:39:09 [4711] BEGIN, binkd/1.1a-112/Linux -p binkd.cfg\n"
    "- 16 Dec 14:39:09 [4711] call to 1:2/3@fidonet\n"
    "+ 16 Dec 14:39:10 [4711] addr: 1:2/3@fidonet\n"
    "+ 16 Dec 14:39:11 [4711] addr: 2:5020/1@fidonet\n"
    "+ 16 Dec 14:39:12 [4711] rcvd: 0000abcd.pkt (1234, 617.00 CPS, 2:5020/1@fidonet)\n"
    "+ 16 Dec 14:39:13 [4711] sent: /var/spool/fido/out/12345678.mo0 (250000, 100000.00 CPS, "
    "2:5020/1@fidonet)\n"
    "+ 16 Dec 14:39:14 [4711] done (to 2:5020/1@fidonet, OK, S/R: 1/1 (250000/1234 bytes))\n"
    "+ 16 Dec 14:40:00 [4712] addr: 2:463/68.1@fidonet\n"
    "+ 16 Dec 14:40:02 [4712] rcvd: report.txt (999, 0.00 CPS, 2:463/68.1@fidonet)\n";

// Someone else's file in the inbound; it must come through every run
// byte for byte.
inline constexpr const char* ForeignBytes = "mail the tosser has not read yet";

// The packet or temporary file name the given second gives: eight
// hexadecimal digits and the extension.
inline std::string hexName(std::uint32_t seconds, const char* extension) {
  char name[16];
  std::snprintf(name, sizeof name, "%08X%s", static_cast<unsigned>(seconds), extension);
  return name;
}

// Eight hexadecimal digits and the extension.
inline bool isPacketName(const std::string& name, const char* extension) {
  const std::string ext(extension);
  return name.size() == 8 + ext.size() && name.substr(8) == ext && name.find_first_not_of("0123456789ABCDEF") == 8;
}

// The little-endian 16-bit word at the offset.
inline unsigned wordAt(const std::string& bytes, std::size_t offset) {
  return static_cast<unsigned char>(bytes[offset]) |
         static_cast<unsigned>(static_cast<unsigned char>(bytes[offset + 1])) << 8;
}

// Empty when the bytes are a whole type 2+ packet holding one packed
// message of ours: the 58-byte header, the message header, a 19-character
// date and three zero-terminated fields, a text ending at its zero with
// our kludges (chrs, the character set's, among them) and origin in it, and
// the two-byte terminator right behind it. Otherwise what is wrong.
inline std::string packetProblem(const std::string& p, std::string_view chrs = "CHRS: CP437 2") {
  constexpr std::size_t header = PacketHeaderSize;
  if (p.size() < header + MessageFixedSize + MessageDateLength + 1 + 3 + 3) {
    return "too short (" + std::to_string(p.size()) + " bytes)";
  }
  if (wordAt(p, PacketTypeOffset) != PacketType) return "packet type is not 2";
  if (p[PacketCapabilityCopyOffset] != 0 || p[PacketCapabilityCopyOffset + 1] != 1 ||
      wordAt(p, PacketCapabilityOffset) != PacketCapabilityWord) {
    return "capability word and its copy";
  }
  if (p.compare(PacketProductDataOffset, PacketProductData.size(), PacketProductData) != 0) {
    return "no XPKT product data";
  }
  if (wordAt(p, header + MessageTypeOffset) != MessageType) return "message type is not 2";
  std::size_t pos = header + MessageDateOffset;
  if (p.find('\0', pos) != pos + MessageDateLength) return "date field not 19 characters and a zero";
  pos += MessageDateLength + 1;
  // To-name, from-name and subject (FTS-0001's field sizes, with their zero).
  for (std::size_t limit : {36u, 36u, 72u}) {
    const std::size_t end = p.find('\0', pos);
    if (end == std::string::npos || end - pos >= limit) return "name or subject field unterminated";
    pos = end + 1;
  }
  const std::size_t textEnd = p.find('\0', pos);
  if (textEnd != p.size() - 3) return "message text does not end right before the terminator";
  if (p[p.size() - 2] != '\0' || p[p.size() - 1] != '\0') return "no two-byte terminator";
  const std::string text = p.substr(pos, textEnd - pos);
  const std::string chrsLine = "\x01" + std::string(chrs) + "\r";
  for (const char* part : {"\x01MSGID: ", "\x01PID: voQL", chrsLine.c_str(), "\r---\r * Origin: "}) {
    if (text.find(part) == std::string::npos) return std::string("text lacks ") + (part + 1);
  }
  return "";
}
