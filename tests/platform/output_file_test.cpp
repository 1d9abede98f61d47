// The output files' safety: a replacement written beside the name it
// replaces, the order of the system calls that makes a name survive a power
// cut, failed flushes and renames through the I/O error report, and the
// test whether two paths name one file.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/file_system_calls.h"
#include "platform/platform.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

bool isDos() { return std::string(PlatformLabel) == "DOS"; }

// A replacement's temporary name: eight hexadecimal digits and ".VQT".
bool isTemporaryName(const std::string& name) {
  return name.size() == 12 && name.substr(8) == ".VQT" && name.find_first_not_of("0123456789ABCDEF") == 8;
}

// The last part of a path, a temporary name as "########.VQT".
std::string shownName(const std::string& path) {
  const std::string name = path.substr(path.rfind('/') + 1);
  return isTemporaryName(name) ? "########.VQT" : name;
}

// ---------------------------------------------------------------------------
// A table of system calls that records each call by the name of its file,
// and fails one kind of call from one occurrence to another.

struct Fault {
  std::string call;  // "open", "write", "fsync", "close", "rename", ...
  int from = 0;      // the first occurrence that fails (1-based); 0: none
  int to = 0;        // the last one
  int error = 0;
};

Fault fault;
std::map<std::string, int> occurrences;
std::vector<std::string> recordedCalls;
std::map<int, std::string> descriptorNames;
std::string openedDirectory;

// Records the call; true when it is to fail (errno is then set).
bool record(const std::string& call, const std::string& name) {
  recordedCalls.push_back(call + " " + name);
  if (call != fault.call) return false;
  const int n = ++occurrences[call];
  if (n < fault.from || n > fault.to) return false;
  errno = fault.error;
  return true;
}

const FileSystemCalls Observed = {
    .open = [](const char* path, int flags, mode_t mode) -> int {
      const bool directory = (flags & O_DIRECTORY) != 0;
      if (directory) openedDirectory = path;
      const std::string name = directory ? "directory" : shownName(path);
      if (record("open", name)) return -1;
      const int fd = SystemFileCalls.open(path, flags, mode);
      if (fd >= 0) descriptorNames[fd] = name;
      return fd;
    },
    .write = [](int fd, const void* bytes, std::size_t size) -> ssize_t {
      if (record("write", descriptorNames[fd])) return -1;
      return SystemFileCalls.write(fd, bytes, size);
    },
    .fsync = [](int fd) -> int {
      if (record("fsync", descriptorNames[fd])) return -1;
      return SystemFileCalls.fsync(fd);
    },
    .close = [](int fd) -> int {
      if (record("close", descriptorNames[fd])) return -1;
      return SystemFileCalls.close(fd);
    },
    .rename = [](const char* from, const char* to) -> int {
      if (record("rename", shownName(from) + " " + shownName(to))) return -1;
      return SystemFileCalls.rename(from, to);
    },
    .renameNoReplace = [](const char* from, const char* to) -> int {
      if (record("renameNoReplace", shownName(from) + " " + shownName(to))) return -1;
      return SystemFileCalls.renameNoReplace(from, to);
    },
    .link = [](const char* from, const char* to) -> int {
      if (record("link", shownName(from) + " " + shownName(to))) return -1;
      return SystemFileCalls.link(from, to);
    },
    .unlink = [](const char* path) -> int {
      if (record("unlink", shownName(path))) return -1;
      return SystemFileCalls.unlink(path);
    },
};

class OutputFileSafety : public testing::Test {
 protected:
  void SetUp() override {
    fault = Fault{};
    occurrences.clear();
    recordedCalls.clear();
    descriptorNames.clear();
    openedDirectory.clear();
    fileSystemCalls = Observed;
  }
  void TearDown() override { fileSystemCalls = SystemFileCalls; }

  std::string pathOf(const std::string& name) const { return (dir / name).string(); }
  void writeFile(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
  // Each entry of the directory as "name=bytes", "name -> target" or
  // "name fifo", sorted; a temporary name shown as "########.VQT".
  std::vector<std::string> entries() const {
    std::vector<std::string> result;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      const std::string name = shownName(entry.path().string());
      const fs::file_status status = fs::symlink_status(entry.path());
      if (fs::is_symlink(status)) {
        result.push_back(name + " -> " + fs::read_symlink(entry.path()).string());
      } else if (fs::is_fifo(status)) {
        result.push_back(name + " fifo");
      } else {
        std::ifstream in(entry.path(), std::ios::binary);
        result.push_back(name + "=" +
                         std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
      }
    }
    std::sort(result.begin(), result.end());
    return result;
  }

  TempDir dir{"voql-safety"};
};

// Whatever has the report's name stays as it is until the report is
// closed, then the name is the report's and nothing else changed: a link
// there is replaced, never followed (its target is not written, not even
// created), a FIFO is replaced, not opened (no run hangs on it), and a hard
// link's other name keeps its bytes.
TEST_F(OutputFileSafety, ReplaceTakesThePlaceOfWhateverHasTheName) {
  struct Case {
    const char* name;
    void (*prepare)(const fs::path& dir);
    std::vector<std::string> before;
    std::vector<std::string> after;
  };
  const Case cases[] = {
      {.name = "nothing", .prepare = [](const fs::path&) {}, .before = {}, .after = {"week.VQL=new"}},
      {.name = "an earlier, longer report",
       .prepare = [](const fs::path& d) { std::ofstream(d / "week.VQL") << "last week's"; },
       .before = {"week.VQL=last week's"},
       .after = {"week.VQL=new"}},
      {.name = "a link to another file",
       .prepare =
           [](const fs::path& d) {
             std::ofstream(d / "victim") << "mail";
             fs::create_symlink("victim", d / "week.VQL");
           },
       .before = {"victim=mail", "week.VQL -> victim"},
       .after = {"victim=mail", "week.VQL=new"}},
      {.name = "a link to no file yet",
       .prepare = [](const fs::path& d) { fs::create_symlink("victim", d / "week.VQL"); },
       .before = {"week.VQL -> victim"},
       .after = {"week.VQL=new"}},
      {.name = "a FIFO",
       .prepare = [](const fs::path& d) { ASSERT_EQ(0, ::mkfifo((d / "week.VQL").c_str(), 0666)); },
       .before = {"week.VQL fifo"},
       .after = {"week.VQL=new"}},
      {.name = "a hard link of another file",
       .prepare =
           [](const fs::path& d) {
             std::ofstream(d / "victim") << "mail";
             fs::create_hard_link(d / "victim", d / "week.VQL");
           },
       .before = {"victim=mail", "week.VQL=mail"},
       .after = {"victim=mail", "week.VQL=new"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator(dir.path())) fs::remove(entry.path());
    c.prepare(dir.path());
    OutputFile file;
    int osError = 0;
    ASSERT_TRUE(createOutputFile(pathOf("week.VQL"), CreateMode::Replace, &file, &osError));
    writeOutputFile(&file, "new");
    std::vector<std::string> whileWriting = c.before;
    whileWriting.push_back("########.VQT=new");
    std::sort(whileWriting.begin(), whileWriting.end());
    EXPECT_EQ(whileWriting, entries());
    closeOutputFile(&file);
    EXPECT_EQ(c.after, entries());
  }
}

// The bytes are on the disk before they get their name, and the name is on
// the disk before the run goes on: file flushed, closed, renamed, then its
// directory flushed. Both ways of naming a file.
TEST_F(OutputFileSafety, FlushedBeforeTheRenameDirectoryAfterIt) {
  OutputFile file;
  int osError = 0;
  ASSERT_TRUE(createOutputFile(pathOf("36DFCD00.VQL"), CreateMode::Exclusive, &file, &osError));
  writeOutputFile(&file, "packet");
  closeOutputFile(&file);
  ASSERT_TRUE(renameNoReplace(pathOf("36DFCD00.VQL"), pathOf("36DFCF70.PKT"), &osError));
  EXPECT_EQ((std::vector<std::string>{"open 36DFCD00.VQL", "write 36DFCD00.VQL", "fsync 36DFCD00.VQL",
                                      "close 36DFCD00.VQL", "renameNoReplace 36DFCD00.VQL 36DFCF70.PKT",
                                      "open directory", "fsync directory", "close directory"}),
            recordedCalls);
  EXPECT_EQ(dir.string() + "/", openedDirectory);

  recordedCalls.clear();
  openedDirectory.clear();
  ASSERT_TRUE(createOutputFile(dir.string() + "\\week.VQL", CreateMode::Replace, &file, &osError));
  writeOutputFile(&file, "report");
  closeOutputFile(&file);
  EXPECT_EQ((std::vector<std::string>{"open ########.VQT", "write ########.VQT", "fsync ########.VQT",
                                      "close ########.VQT", "rename ########.VQT week.VQL", "open directory",
                                      "fsync directory", "close directory"}),
            recordedCalls);
  EXPECT_EQ(dir.string() + "/", openedDirectory);
  EXPECT_EQ((std::vector<std::string>{"36DFCF70.PKT=packet", "week.VQL=report"}), entries());
}

// A failed flush, close or rename ends the run through the I/O error
// report naming the file: an unfinished report is removed and the earlier
// one stays, an unfinished packet stays under its temporary name. Once the
// name is given, a failed flush of the directory is reported too (the
// name might not survive a power cut), but a directory that cannot be
// flushed at all is no failure.
TEST_F(OutputFileSafety, FailuresOnTheWayToTheNameEndTheRunThroughTheReport) {
  struct Case {
    const char* name;
    CreateMode mode;
    Fault fault;
    int dosExitCode;    // 0: the run goes on
    const char* cause;  // the end of the report's last line
    std::vector<std::string> left;
  };
  const std::vector<std::string> earlierReport = {"week.VQL=last week's"};
  const Case cases[] = {
      {.name = "report: file flush fails",
       .mode = CreateMode::Replace,
       .fault = {.call = "fsync", .from = 1, .to = 1, .error = EIO},
       .dosExitCode = 101,
       .cause = "week.VQL\": Input/output error",
       .left = earlierReport},
      {.name = "report: close fails",
       .mode = CreateMode::Replace,
       .fault = {.call = "close", .from = 1, .to = 1, .error = EIO},
       .dosExitCode = 101,
       .cause = "week.VQL\": Input/output error",
       .left = earlierReport},
      {.name = "report: rename fails",
       .mode = CreateMode::Replace,
       .fault = {.call = "rename", .from = 1, .to = 1, .error = EXDEV},
       .dosExitCode = 5,
       .cause = "week.VQL\": Invalid cross-device link",
       .left = earlierReport},
      {.name = "report: directory flush fails",
       .mode = CreateMode::Replace,
       .fault = {.call = "fsync", .from = 2, .to = 2, .error = EIO},
       .dosExitCode = 101,
       .cause = "week.VQL\": Input/output error",
       .left = {"week.VQL=new"}},
      {.name = "report: directory cannot be opened",
       .mode = CreateMode::Replace,
       .fault = {.call = "open", .from = 2, .to = 2, .error = EIO},
       .dosExitCode = 101,
       .cause = "week.VQL\": Input/output error",
       .left = {"week.VQL=new"}},
      {.name = "report: directory may be written, not read",
       .mode = CreateMode::Replace,
       .fault = {.call = "open", .from = 2, .to = 2, .error = EACCES},
       .dosExitCode = 0,
       .cause = "",
       .left = {"week.VQL=new"}},
      {.name = "report: file system cannot flush directories",
       .mode = CreateMode::Replace,
       .fault = {.call = "fsync", .from = 2, .to = 2, .error = EINVAL},
       .dosExitCode = 0,
       .cause = "",
       .left = {"week.VQL=new"}},
      {.name = "packet: file flush fails",
       .mode = CreateMode::Exclusive,
       .fault = {.call = "fsync", .from = 1, .to = 1, .error = EIO},
       .dosExitCode = 101,
       .cause = "36DFCD00.VQL\": Input/output error",
       .left = {"36DFCD00.VQL=new", "week.VQL=last week's"}},
      {.name = "packet: directory flush fails",
       .mode = CreateMode::Exclusive,
       .fault = {.call = "fsync", .from = 2, .to = 2, .error = EIO},
       .dosExitCode = 101,
       .cause = "36DFCF70.PKT\": Input/output error",
       .left = {"36DFCF70.PKT=new", "week.VQL=last week's"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator(dir.path())) fs::remove(entry.path());
    writeFile("week.VQL", "last week's");
    const std::string report = pathOf("week.VQL");
    const std::string temporary = pathOf("36DFCD00.VQL");
    const std::string packet = pathOf("36DFCF70.PKT");
    const auto run = [&] {
      ::dup2(2, 1);
      fault = c.fault;
      OutputFile file;
      int osError = 0;
      const bool isReport = c.mode == CreateMode::Replace;
      if (!createOutputFile(isReport ? report : temporary, c.mode, &file, &osError)) std::_Exit(9);
      writeOutputFile(&file, "new");
      closeOutputFile(&file);
      if (!isReport && !renameNoReplace(temporary, packet, &osError)) std::_Exit(8);
      std::_Exit(0);
    };
    const int exitCode = c.dosExitCode == 0 ? 0 : isDos() ? c.dosExitCode : 74;
    EXPECT_EXIT(run(), testing::ExitedWithCode(exitCode), c.cause);
    EXPECT_EQ(c.left, entries());
  }
}

// The temporary name is drawn again while the names drawn are taken, a
// bounded number of times; then the creation fails naming the report.
TEST_F(OutputFileSafety, TakenTemporaryNamesAreDrawnAgain) {
  struct Case {
    int takenDraws;
    bool created;
  };
  for (const Case c : {Case{.takenDraws = 3, .created = true}, Case{.takenDraws = 100, .created = false}}) {
    SCOPED_TRACE(c.takenDraws);
    for (const auto& entry : fs::directory_iterator(dir.path())) fs::remove(entry.path());
    occurrences.clear();
    fault = Fault{.call = "open", .from = 1, .to = c.takenDraws, .error = EEXIST};
    OutputFile file;
    int osError = 0;
    EXPECT_EQ(c.created, createOutputFile(pathOf("week.VQL"), CreateMode::Replace, &file, &osError));
    EXPECT_EQ(c.takenDraws + (c.created ? 1 : 0), occurrences["open"]);
    if (c.created) {
      writeOutputFile(&file, "new");
      closeOutputFile(&file);
      EXPECT_EQ(std::vector<std::string>{"week.VQL=new"}, entries());
    } else {
      EXPECT_EQ(EEXIST, osError);
      EXPECT_EQ(pathOf("week.VQL"), file.path);
      EXPECT_TRUE(entries().empty());
    }
  }
}

TEST_F(OutputFileSafety, SameFileIsTheSameDeviceAndInode) {
  writeFile("binkd.log", "log");
  writeFile("other.log", "log");
  fs::create_hard_link(dir / "binkd.log", dir / "hard.log");
  fs::create_symlink("binkd.log", dir / "soft.log");
  fs::create_symlink("missing.log", dir / "dangling.log");
  const std::string nul(1, '\0');
  struct Case {
    std::string a;
    std::string b;
    bool same;
  };
  const Case cases[] = {
      {.a = pathOf("binkd.log"), .b = pathOf("binkd.log"), .same = true},
      {.a = pathOf("binkd.log"), .b = dir.string() + "\\.\\binkd.log", .same = true},
      {.a = pathOf("binkd.log"), .b = pathOf("hard.log"), .same = true},
      {.a = pathOf("soft.log"), .b = pathOf("binkd.log"), .same = true},
      {.a = pathOf("binkd.log"), .b = pathOf("other.log"), .same = false},
      {.a = pathOf("binkd.log"), .b = pathOf("missing.log"), .same = false},
      {.a = pathOf("missing.log"), .b = pathOf("missing.log"), .same = false},
      {.a = pathOf("dangling.log"), .b = pathOf("dangling.log"), .same = false},
      {.a = pathOf("binkd.log"), .b = pathOf("binkd.log") + nul + "x", .same = false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + " / " + c.b);
    EXPECT_EQ(c.same, sameFile(c.a, c.b));
    EXPECT_EQ(c.same, sameFile(c.b, c.a));
  }
}

}  // namespace
