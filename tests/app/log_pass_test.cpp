// The run's pass over its log as the console shows it: "Analysing log: ",
// " Process line: ", the count every hundred lines on a terminal, the
// final count, and exit code 6 for a log that cannot be opened; on every
// engine, in one stretch and in several.
#include "app/log_pass.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/scan_engines.h"
#include "support/temp_dir.h"

namespace {

class LogPassTest : public ::testing::Test {
 protected:
  std::string writeLog(const std::string& bytes) {
    const std::string path = (dir / "binkd.log").string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  TempDir dir{"voql-logpass"};
};

// The console decides once per process whether it is a terminal, so each
// console check runs the pass in a fresh process (the death-test child),
// with standard output on a file or on a pseudo terminal. The child exits
// 0 when the console bytes are the expected ones, else 1 with both shown.
void scanAndCompareConsole(const std::string& path, bool terminal, const std::string& expected, ScanEngine engine,
                           unsigned stretches) {
  int reader = -1;
  std::FILE* captured = nullptr;
  if (terminal) {
    int writer = -1;
    if (::openpty(&reader, &writer, nullptr, nullptr, nullptr) != 0) std::_Exit(2);
    termios mode{};
    ::tcgetattr(writer, &mode);
    ::cfmakeraw(&mode);  // no LF to CR LF translation
    ::tcsetattr(writer, TCSANOW, &mode);
    ::dup2(writer, 1);
  } else {
    captured = std::tmpfile();
    if (captured == nullptr) std::_Exit(2);
    ::dup2(::fileno(captured), 1);
  }
  ScanSettings settings = runScanSettings(ScanExtent{});
  settings.engine = engine;
  settings.stretches = stretches;
  (void)scanLogShowingProgress(path, settings);
  std::string got;
  char buffer[4096];
  if (terminal) {
    ::fcntl(reader, F_SETFL, O_NONBLOCK);
    for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<std::size_t>(n));
  } else {
    std::rewind(captured);
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, captured)) > 0;) got.append(buffer, n);
  }
  if (got == expected) std::_Exit(0);
  std::fprintf(stderr, "console differs\nexpected: [%s]\n     got: [%s]\n", expected.c_str(), got.c_str());
  std::_Exit(1);
}

TEST_F(LogPassTest, ConsoleShowsTheFinalCountOffATerminal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* name;
    std::string bytes;
    int lines;
  };
  std::string lines250;
  for (int i = 0; i < 250; ++i) lines250 += "line\n";
  const Case cases[] = {
      {"one line", "+ 12 Mar 12:34:56 [1234] addr: 2:1/1", 1},
      {"empty file counts one line", "", 1},
      {"250 lines", lines250, 250},
      {"cr only", "a\rb\rc", 3},
      {"mixed", "a\r\nb\nc\rd\n", 4},
      {"ctrl-z in the middle",
       "a\nb\x1a"
       "c\nd\n",
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = writeLog(c.bytes);
    const std::string expected =
        "Analysing log: " + path + "\n Process line: " + std::to_string(c.lines) + " total lines\n";
    for (const ScanEngine engine : scanEnginesToTest()) {
      SCOPED_TRACE(scanEngineName(engine));
      for (const unsigned stretches : {1u, 3u}) {
        EXPECT_EXIT(scanAndCompareConsole(path, false, expected, engine, stretches), ::testing::ExitedWithCode(0), "");
      }
    }
  }
}

TEST_F(LogPassTest, ConsoleShowsProgressEveryHundredLinesOnATerminal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::string lines250;
  for (int i = 0; i < 250; ++i) lines250 += "line\n";
  const std::string path = writeLog(lines250);
  const std::string expected =
      "Analysing log: " + path + "\n\x1b[1G Process line: \x1b[16G100\x1b[16G200\x1b[16G250 total lines\n";
  for (const ScanEngine engine : scanEnginesToTest()) {
    SCOPED_TRACE(scanEngineName(engine));
    for (const unsigned stretches : {1u, 3u}) {
      EXPECT_EXIT(scanAndCompareConsole(path, true, expected, engine, stretches), ::testing::ExitedWithCode(0), "");
    }
  }
}

void scanWithConsoleOnStandardError(const std::string& path) {
  ::dup2(2, 1);
  (void)scanLogShowingProgress(path, runScanSettings(ScanExtent{}));
}

TEST_F(LogPassTest, MissingLogEndsWithCodeSix) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string path = (dir / "no such.log").string();
  EXPECT_EXIT(scanWithConsoleOnStandardError(path), ::testing::ExitedWithCode(6),
              "Analysing log: .*/no such\\.log\n\nFile .*/no such\\.log not found\\.\n\n");
  // A directory is no log either.
  EXPECT_EXIT(scanWithConsoleOnStandardError(dir.string()), ::testing::ExitedWithCode(6),
              "cannot be read: Is a directory\\.");
}

}  // namespace
