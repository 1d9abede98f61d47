// How a run meets signals: a termination signal takes the unfinished file
// with it, a console nobody reads and the file size limit do not kill it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

bool isDos() { return std::string(PlatformLabel) == "DOS"; }

class Termination : public testing::Test {
 protected:
  void SetUp() override { std::ofstream(dir / "week.VQL") << "last week's"; }

  std::string pathOf(const std::string& name) const { return (dir / name).string(); }
  // The names in the directory, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> result;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      result.push_back(entry.path().filename().string());
    }
    std::sort(result.begin(), result.end());
    return result;
  }
  std::string bytesOf(const std::string& name) const {
    std::ifstream in(dir / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  TempDir dir{"voql-signals"};
};

// Stopped halfway through its output, the run leaves neither a temporary
// packet nor a temporary report, and ends as the signal says.
TEST_F(Termination, SignalRemovesTheUnfinishedFile) {
  struct Case {
    int signal;
    CreateMode mode;
  };
  const Case cases[] = {
      {.signal = SIGTERM, .mode = CreateMode::Exclusive}, {.signal = SIGTERM, .mode = CreateMode::Replace},
      {.signal = SIGINT, .mode = CreateMode::Exclusive},  {.signal = SIGINT, .mode = CreateMode::Replace},
      {.signal = SIGHUP, .mode = CreateMode::Exclusive},  {.signal = SIGHUP, .mode = CreateMode::Replace},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "signal " << c.signal << ", mode " << static_cast<int>(c.mode));
    const std::string path = pathOf(c.mode == CreateMode::Exclusive ? "36DFCD00.VQL" : "week.VQL");
    EXPECT_EXIT(
        {
          installSignalHandlers();
          OutputFile file;
          int osError = 0;
          if (!createOutputFile(path, c.mode, &file, &osError)) std::_Exit(9);
          writeOutputFile(&file, "half a report");
          ::raise(c.signal);
          std::_Exit(0);
        },
        testing::KilledBySignal(c.signal), "");
    EXPECT_EQ(std::vector<std::string>{"week.VQL"}, names());
    EXPECT_EQ("last week's", bytesOf("week.VQL"));
  }
}

// Once renamed the file is the run's output, and no signal takes it away.
TEST_F(Termination, RenamedFileStays) {
  const std::string temporary = pathOf("36DFCD00.VQL");
  const std::string packet = pathOf("36DFCF70.PKT");
  const std::string report = pathOf("week.VQL");
  EXPECT_EXIT(
      {
        installSignalHandlers();
        OutputFile file;
        int osError = 0;
        if (!createOutputFile(temporary, CreateMode::Exclusive, &file, &osError)) std::_Exit(9);
        writeOutputFile(&file, "packet");
        closeOutputFile(&file);
        if (!renameNoReplace(temporary, packet, &osError)) std::_Exit(8);
        if (!createOutputFile(report, CreateMode::Replace, &file, &osError)) std::_Exit(7);
        writeOutputFile(&file, "report");
        closeOutputFile(&file);
        ::raise(SIGTERM);
        std::_Exit(0);
      },
      testing::KilledBySignal(SIGTERM), "");
  EXPECT_EQ((std::vector<std::string>{"36DFCF70.PKT", "week.VQL"}), names());
  EXPECT_EQ("packet", bytesOf("36DFCF70.PKT"));
  EXPECT_EQ("report", bytesOf("week.VQL"));
}

// Started under nohup, the run keeps ignoring SIGHUP and goes on.
TEST_F(Termination, SignalIgnoredAtStartStaysIgnored) {
  const std::string temporary = pathOf("36DFCD00.VQL");
  EXPECT_EXIT(
      {
        ::signal(SIGHUP, SIG_IGN);
        installSignalHandlers();
        OutputFile file;
        int osError = 0;
        if (!createOutputFile(temporary, CreateMode::Exclusive, &file, &osError)) std::_Exit(9);
        ::raise(SIGHUP);
        writeOutputFile(&file, "packet");
        closeOutputFile(&file);
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ("packet", bytesOf("36DFCD00.VQL"));
}

// `voql-dos week.cfg | head -n 3`: the console's reader has gone, what is
// left to show is dropped, and the run goes on to write its report.
TEST_F(Termination, ConsoleNobodyReadsIsNoReasonToStop) {
  const std::string report = pathOf("week.VQL");
  EXPECT_EXIT(
      {
        installSignalHandlers();
        int ends[2];
        if (::pipe(ends) != 0) std::_Exit(9);
        ::close(ends[0]);
        ::dup2(ends[1], 1);
        consoleWrite("nobody reads this");
        consoleEndLine();
        OutputFile file;
        int osError = 0;
        if (!createOutputFile(report, CreateMode::Replace, &file, &osError)) std::_Exit(8);
        writeOutputFile(&file, "report");
        closeOutputFile(&file);
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ("report", bytesOf("week.VQL"));
}

// Under `ulimit -f` the write that passes the limit fails with EFBIG and
// the run ends through the I/O error report (an unfinished report is
// removed, the earlier one stays), not killed without a word.
TEST_F(Termination, FileSizeLimitEndsTheRunThroughTheReport) {
  const std::string report = pathOf("week.VQL");
  EXPECT_EXIT(
      {
        ::dup2(2, 1);
        installSignalHandlers();
        rlimit limit{};
        // Room for the console's few lines (a death test's output goes to
        // a file too), not for the report.
        limit.rlim_cur = 4096;
        limit.rlim_max = RLIM_INFINITY;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(9);
        OutputFile file;
        int osError = 0;
        if (!createOutputFile(report, CreateMode::Replace, &file, &osError)) std::_Exit(8);
        writeOutputFile(&file, std::string(8192, 'x'));
        std::_Exit(0);
      },
      testing::ExitedWithCode(isDos() ? 101 : 74), "week\\.VQL\": File too large");
  EXPECT_EQ(std::vector<std::string>{"week.VQL"}, names());
  EXPECT_EQ("last week's", bytesOf("week.VQL"));
}

}  // namespace
