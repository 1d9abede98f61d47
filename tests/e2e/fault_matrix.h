// The fault matrix's machinery: a scene per row (a temporary directory with
// the inbound, the log and the configuration), the row record, and the check
// every row goes through: the exit code, the console's last words, and what
// is left in packetPath. Whatever the row, no ".PKT" is left that is not a
// whole packet, and no file that was there before the run is changed (bytes
// and modification time), in packetPath or anywhere near it.
// Header-only: the quick rows (fault_matrix_test.cpp) and the rows that
// write gigabyte logs (slow_fault_test.cpp) are separate executables. The
// safety table (safety_test.cpp) checks how its runs end the same way
// (checkRunEnd) and what they leave in its own way.
#pragma once
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <tuple>

#include "e2e/e2e_support.h"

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

inline constexpr std::uintmax_t ComparedBytesLimit = 1 << 20;

inline FileState stateOf(const fs::path& path) {
  FileState state;
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return state;
  state.type = fs::symlink_status(path).type();
  // A directory's time changes with its entries, which are compared one
  // by one.
  if (state.type == fs::file_type::directory) return state;
  state.modifiedNanoseconds = std::int64_t{status.st_mtim.tv_sec} * 1000000000 + status.st_mtim.tv_nsec;
  if (state.type == fs::file_type::symlink) {
    state.linkTarget = fs::read_symlink(path).string();
  } else if (state.type == fs::file_type::regular) {
    state.size = static_cast<std::uintmax_t>(status.st_size);
    if (state.size <= ComparedBytesLimit) state.bytes = readFileBytes(path);
  }
  return state;
}

// Every entry under the directory (links not followed), by path.
inline std::map<std::string, FileState> snapshot(const fs::path& dir) {
  std::map<std::string, FileState> files;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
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
    std::string config =
        "LOGFILE " + logFile + "\r\nADDRESS 2:5020/100\r\nPKTPATH " + packetPath + "\r\nOPTIONS SM\r\n";
    if (asciiOutput) config += "ASCIIOUT\r\n";
    writeFile(dir / "week.cfg", config);
  }
  void putForeign(const std::string& name) const { writeFile(inbound / name, ForeignBytes); }
};

inline RunOptions sceneRun(const Scene& scene) {
  RunOptions options;
  options.args = {"week.cfg"};
  options.workDir = scene.dir.path();
  options.fakeTime = FixedClock;
  options.timeLimit = scene.timeLimit;
  return options;
}

// ---------------------------------------------------------------------------
// The row and its check.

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
// report ending in its cause line. Row: a FaultRow, or any row with its
// dosExitCode, consoleEnd and os2Operation.
template <class Row>
std::string expectedConsoleEnd(const Row& row, Flavour flavour) {
  if (row.os2Operation == nullptr) return row.consoleEnd;
  if (flavour == Flavour::Dos) {
    return "\nRuntime error " + std::to_string(row.dosExitCode) + " at 0000:0000.\n" + row.consoleEnd;
  }
  return "\nException: input/output error while " + std::string(row.os2Operation) + ".\nProgram terminated.\n" +
         row.consoleEnd;
}

inline bool endsWithPattern(const std::string& text, const std::string& pattern) {
  if (text.size() < pattern.size()) return false;
  const std::size_t start = text.size() - pattern.size();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = text[start + i];
    if (pattern[i] == '#' ? std::string_view("0123456789ABCDEF").find(c) == std::string_view::npos : c != pattern[i]) {
      return false;
    }
  }
  return true;
}

// The row's name, not its bytes, in a failure's message.
inline void PrintTo(const FaultRow& row, std::ostream* out) { *out << row.name; }

class FaultMatrix : public testing::TestWithParam<std::tuple<Flavour, FaultRow>> {};

// "Dos_<row name>": the test's name for a row of any table over both
// flavours.
template <class Row>
std::string rowName(const testing::TestParamInfo<std::tuple<Flavour, Row>>& info) {
  return flavourName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
}

// How the row's run must end: within its time limit, with the flavour's
// exit code and the console ending as the row says. Row: as for
// expectedConsoleEnd, with os2ExitCode too.
template <class Row>
void checkRunEnd(Flavour flavour, const Row& row, const RunResult& result) {
  EXPECT_FALSE(result.timedOut) << result;
  EXPECT_EQ(flavour == Flavour::Dos ? row.dosExitCode : row.os2ExitCode, result.exitCode) << result;
  const std::string consoleEnd = expectedConsoleEnd(row, flavour);
  EXPECT_TRUE(endsWithPattern(result.output, consoleEnd)) << "the console should end with:\n"
                                                          << consoleEnd << "\n"
                                                          << result;
}

// Runs the row for the flavour and checks what it must leave.
inline void checkFaultRow(Flavour flavour, const FaultRow& row) {
  Scene scene;
  fs::create_directories(scene.inbound);
  writeFile(scene.dir / "binkd.log", BinkdLog);
  if (row.prepare) row.prepare(scene);
  if (!fs::is_directory(scene.dir / "week.cfg")) scene.writeConfig();

  // Everything there before the run gets an old time, so that any write to
  // it shows.
  for (const auto& entry : fs::recursive_directory_iterator(scene.dir.path())) {
    if (entry.is_symlink()) continue;
    fs::last_write_time(entry.path(), fs::last_write_time(entry.path()) - std::chrono::hours(24 * 365));
  }
  const std::map<std::string, FileState> before = snapshot(scene.dir.path());

  const RunResult result = row.run ? row.run(flavour, scene) : runFlavour(flavour, sceneRun(scene));

  checkRunEnd(flavour, row, result);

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
      EXPECT_TRUE(row.asciiReport != nullptr && fileName == row.asciiReport) << name << " left behind";
    }
  }
  EXPECT_EQ(row.wholePackets, wholePackets);
  EXPECT_EQ(row.temporaryFiles, temporaryFiles);
  if (row.check) row.check(scene, result);
}
