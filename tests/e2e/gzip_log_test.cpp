// Whole runs over a gzipped log: the report and the console are those of
// the plain log, from a file of any name and through a pipe, zero padding
// behind the last member too; a damaged stream ends the run with the I/O
// error report and writes nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "e2e/e2e_support.h"
#include "support/gzipped.h"

namespace {

std::string weekLog() {
  std::string log = "\n";
  for (int day = 10; day < 17; ++day) {
    const std::string stamp = " " + std::to_string(day) + " Dec 10:00:0";
    log += "+" + stamp + "0 [100] addr: 2:5020/100@fidonet\n";
    log += "+" + stamp + "1 [100] rcvd: 0000abcd.pkt (" + std::to_string(day * 100) +
           ", 1000.00 CPS, 2:5020/100@fidonet)\n";
    log += "+" + stamp + "2 [100] sent: 0000abcd.mo1 (5000, 2000.00 CPS, 2:5020/100@fidonet)\n";
    log += "+" + stamp + "3 [100] done (from 2:5020/100@fidonet, OK, S/R: 1/1 (5000/2000 bytes))\n";
    log += "?" + stamp + "4 [101] connection to 2:5020/200@fidonet failed: Connection refused\n";
  }
  return log;
}

constexpr const char* AsciiConfig = "LOGFILE binkd.log\nOPTIONS smcd\nPKTPATH out\nASCIIOUT\n";
constexpr const char* PacketConfig = "LOGFILE binkd.log\nPKTPATH out\nADDRESS 2:5020/1\n";

// Writes bytes into the FIFO at path once the program opens it for
// reading, giving up after the time limit (the program ended before).
void feedFifo(const std::filesystem::path& path, std::string bytes) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int fd = -1;
  while ((fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 &&
         std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (fd < 0) return;
  ::fcntl(fd, F_SETFL, 0);
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written <= 0) break;
    done += static_cast<std::size_t>(written);
  }
  ::close(fd);
}

class GzipLogRun : public testing::TestWithParam<Flavour> {
 protected:
  // Runs the configuration in a directory of its own on a log named
  // binkd.log, a file holding logBytes or a FIFO fed with them.
  RunResult run(const char* config, const std::string& logBytes, bool throughPipe = false) {
    const std::filesystem::path dir = scratch_ / std::to_string(runs_++);
    std::filesystem::create_directories(dir / "out");
    writeFile(dir / "week.cfg", config);
    std::thread feeder;
    if (throughPipe) {
      EXPECT_EQ(0, ::mkfifo((dir / "binkd.log").c_str(), 0600));
      feeder = std::thread(feedFifo, dir / "binkd.log", logBytes);
    } else {
      writeFile(dir / "binkd.log", logBytes);
    }
    const RunResult result = runOnWeekConfig(GetParam(), dir);
    if (feeder.joinable()) feeder.join();
    lastDir_ = dir;
    return result;
  }
  std::filesystem::path out() const { return lastDir_ / "out"; }

  TempDir scratch_;
  int runs_ = 0;
  std::filesystem::path lastDir_;
};

TEST_P(GzipLogRun, SameReportAndConsoleAsThePlainLog) {
  const std::string log = weekLog();
  const RunResult plain = run(AsciiConfig, log);
  ASSERT_EQ(0, plain.exitCode) << plain;
  const std::string report = readFileBytes(out() / "week.VQL");
  ASSERT_NE(std::string::npos, report.find("2:5020/100")) << report;

  // Noise does not compress: a cut near the end lies far behind the Ctrl-Z.
  std::mt19937 random(19);
  std::string noise(20000, ' ');
  for (char& c : noise) c = static_cast<char>(random());
  const std::string behindCtrlZ = gzipped(log + "\x1a" + noise);
  struct Case {
    const char* name;
    std::string bytes;
    bool throughPipe;
  };
  const Case cases[] = {
      {"one member", gzipped(log), false},
      {"members one after another", gzipped(log.substr(0, 200)) + gzipped(log.substr(200)), false},
      // The first Ctrl-Z ends the log: damage behind it is never met.
      {"ctrl-z, then a cut member", behindCtrlZ.substr(0, behindCtrlZ.size() - 100), false},
      {"ctrl-z, then bytes that start no member", gzipped(log + "\x1a") + "not gzip", false},
      {"through a pipe", gzipped(log), true},
      // Zero padding behind the last member (a tape's or dd's block), as
      // zcat reads it.
      {"one zero byte behind the member", gzipped(log) + std::string(1, '\0'), false},
      {"512 zero bytes behind the member", gzipped(log) + std::string(512, '\0'), false},
      {"4096 zero bytes behind the members",
       gzipped(log.substr(0, 200)) + gzipped(log.substr(200)) + std::string(4096, '\0'), false},
      {"one zero byte, through a pipe", gzipped(log) + std::string(1, '\0'), true},
      {"512 zero bytes, through a pipe", gzipped(log) + std::string(512, '\0'), true},
      {"4096 zero bytes, through a pipe", gzipped(log) + std::string(4096, '\0'), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult result = run(AsciiConfig, c.bytes, c.throughPipe);
    ASSERT_EQ(0, result.exitCode) << result;
    EXPECT_EQ(plain.output, result.output);
    EXPECT_EQ(report, readFileBytes(out() / "week.VQL"));
  }
}

TEST_P(GzipLogRun, DamagedStreamEndsTheRunWritingNothing) {
  const std::string packed = gzipped(weekLog());
  std::string corrupted = packed;
  for (std::size_t i = 20; i < 40; ++i) corrupted[i] = '\x55';
  struct Case {
    const char* name;
    std::string bytes;
    bool throughPipe;
  };
  const Case cases[] = {
      {"cut short", packed.substr(0, packed.size() - 20), false},
      {"corrupted", corrupted, false},
      {"bytes behind the member that start none", packed + "not gzip", false},
      {"cut short, through a pipe", packed.substr(0, packed.size() - 20), true},
      // Only zero bytes may follow zero padding; zcat warns of the rest.
      {"a byte behind zero padding", packed + std::string(512, '\0') + "x", false},
      {"a member behind zero padding", packed + std::string(512, '\0') + packed, false},
      {"a byte behind zero padding, through a pipe", packed + std::string(4096, '\0') + "\n", true},
      {"a member behind zero padding, through a pipe", packed + std::string(1, '\0') + packed, true},
  };
  const int expectedCode = GetParam() == Flavour::Dos ? 100 : 74;
  for (const Case& c : cases) {
    for (const char* config : {AsciiConfig, PacketConfig}) {
      SCOPED_TRACE(testing::Message() << c.name << ", " << config);
      const RunResult result = run(config, c.bytes, c.throughPipe);
      EXPECT_EQ(expectedCode, result.exitCode) << result;
      EXPECT_NE(std::string::npos, result.output.find("File \"binkd.log\": Bad message\n")) << result;
      EXPECT_TRUE(listDirectory(out()).empty());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Flavours, GzipLogRun, testing::Values(Flavour::Dos, Flavour::Os2),
                         [](const testing::TestParamInfo<Flavour>& info) { return flavourName(info.param); });

}  // namespace
