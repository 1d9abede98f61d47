// Whole runs in ASCII mode, both flavours: the report file byte for byte,
// the console's last lines, an earlier report replaced, and a report that
// cannot be written ending the run with a non-zero code naming the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/e2e_support.h"
#include "support/golden_report.h"

namespace {

std::string weekConfig(std::string_view packetPath) {
  return "; weekly traffic, as a text report\n"
         "LOGFILE binkd.log\n"
         "OPTIONS sm\n"
         "PKTPATH " +
         std::string(packetPath) +
         "\n"
         "ASCIIOUT\n";
}

class AsciiReportRun : public testing::TestWithParam<Flavour> {
 protected:
  // Writes week.cfg and binkd.log into the temporary directory and runs the
  // flavour there on week.cfg (on a full disk: every write to a file fails).
  RunResult runWeek(std::string_view packetPath, bool diskIsFull = false) {
    writeFile(dir_ / "week.cfg", weekConfig(packetPath));
    writeFile(dir_ / "binkd.log", WeekLog);
    RunOptions options;
    options.args = {"week.cfg"};
    options.workDir = dir_.path();
    if (diskIsFull) return runFlavourWithFailingCall(GetParam(), options, "write", "ENOSPC");
    return runFlavour(GetParam(), options);
  }
  std::string expectedReport() const { return readGoldenReport("e2e_week.vql.txt", "\r\n", flavourLabel(GetParam())); }

  TempDir dir_;
};

TEST_P(AsciiReportRun, WritesTheReportAndSaysSo) {
  std::filesystem::create_directory(dir_ / "out");
  const RunResult result = runWeek("out");
  ASSERT_EQ(0, result.exitCode) << result;
  EXPECT_TRUE(sameReportBytes(expectedReport(), readFileBytes(dir_ / "out" / "week.VQL")));
  EXPECT_EQ(std::vector<std::string>{"week.VQL"}, listDirectory(dir_ / "out"));
  // The scan's last line, the output stage's, the file written, and
  // nothing behind it.
  const std::string tail = " Process line: 10 total lines\n  Output type: ASCII\n  Written: out/week.VQL\n";
  ASSERT_GE(result.output.size(), tail.size()) << result;
  EXPECT_EQ(tail, result.output.substr(result.output.size() - tail.size())) << result;
  EXPECT_NE(std::string::npos, result.output.find("  Config file: week.cfg\n")) << result;
}

// The default PKTPATH is the current directory, written the DOS way.
TEST_P(AsciiReportRun, DefaultPacketPathIsTheWorkingDirectory) {
  writeFile(dir_ / "week.cfg", "LOGFILE binkd.log\nOPTIONS sm\nASCIIOUT\n");
  writeFile(dir_ / "binkd.log", WeekLog);
  RunOptions options;
  options.args = {dir_.path().string() + "/week.cfg"};
  options.workDir = dir_.path();
  const RunResult result = runFlavour(GetParam(), options);
  ASSERT_EQ(0, result.exitCode) << result;
  EXPECT_TRUE(sameReportBytes(expectedReport(), readFileBytes(dir_ / "week.VQL")));
}

TEST_P(AsciiReportRun, ReplacesAnEarlierReport) {
  writeFile(dir_ / "out" / "week.VQL", std::string(20000, 'x'));
  const RunResult result = runWeek("out");
  ASSERT_EQ(0, result.exitCode) << result;
  EXPECT_TRUE(sameReportBytes(expectedReport(), readFileBytes(dir_ / "out" / "week.VQL")));
}

// A report that cannot be created or written is an I/O error naming the
// file, never a success. Exit codes: the DOS run-time error number (3 path
// not found, 101 disk write error), OS/2's one I/O error code.
TEST_P(AsciiReportRun, UnwritableReportEndsTheRunNamingTheFile) {
  struct Case {
    const char* name;
    const char* packetPath;
    bool diskIsFull;
    int dosExitCode;
    const char* fileNamed;
  };
  const Case cases[] = {
      {.name = "the disk is full",
       .packetPath = "out",
       .diskIsFull = true,
       .dosExitCode = 101,
       .fileNamed = "out/week.VQL"},
      {.name = "packetPath does not exist",
       .packetPath = "missing",
       .diskIsFull = false,
       .dosExitCode = 3,
       .fileNamed = "missing/week.VQL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir_ / "out");
    std::filesystem::create_directory(dir_ / "out");
    const RunResult result = runWeek(c.packetPath, c.diskIsFull);
    EXPECT_EQ(GetParam() == Flavour::Dos ? c.dosExitCode : 74, result.exitCode) << result;
    EXPECT_NE(std::string::npos, result.output.find(c.fileNamed)) << result;
  }
}

INSTANTIATE_TEST_SUITE_P(Flavours, AsciiReportRun, testing::Values(Flavour::Dos, Flavour::Os2),
                         [](const testing::TestParamInfo<Flavour>& info) { return flavourName(info.param); });

}  // namespace
