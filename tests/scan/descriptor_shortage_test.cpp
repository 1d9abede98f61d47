// A process with few descriptors to spare: the scan of a log it can open
// reads it whole, in as many stretches as it can have sources for.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "scan/log_scanner.h"
#include "support/temp_dir.h"

namespace {

// Leaves this process exactly `spare` descriptors to open: every other
// number below the limit taken by /dev/null.
void leaveDescriptors(int spare) {
  int highest = -1;
  for (int fd = 0; fd < 4096; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1) highest = fd;
  }
  struct rlimit limit {};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = static_cast<rlim_t>(highest + 1 + spare);
  ::setrlimit(RLIMIT_NOFILE, &limit);
  int last[64];
  int taken = 0;
  for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;) last[taken++ % 64] = fd;
  for (int i = 0; i < spare && taken > 0; ++i) ::close(last[--taken % 64]);
}

// The scan in a child with room for two descriptors only: exit code 0
// when it read the log's 2,000 lines.
void scanWithTwoDescriptors(const std::string& path, unsigned stretches) {
  leaveDescriptors(2);
  ScanSettings settings;
  settings.engine = ScanEngine::Plain;
  settings.stretches = stretches;
  LogStatistics statistics;
  int osError = 0;
  const bool opened = scanOneLog(path, settings, &statistics, &osError);
  std::_Exit(opened && statistics.lines == 2000 ? 0 : 3);
}

class DescriptorShortage : public testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string bytes;
    for (int i = 0; i < 2000; ++i)
      bytes += "+ 01 Dec 00:00:00 [1] addr: 2:5020/" + std::to_string(i % 10) + "@fidonet\n";
    std::ofstream(path, std::ios::binary) << bytes;
  }
  TempDir dir{"voql-descriptors"};
  std::string path = (dir / "binkd.log").string();
};

// One pass needs the log's descriptor and one more.
TEST_F(DescriptorShortage, OnePassReadsWithTwo) {
  EXPECT_EXIT(scanWithTwoDescriptors(path, 1), testing::ExitedWithCode(0), "");
}

// A split that cannot have a descriptor for every stretch reads on with
// fewer, its stretches without one joining the one before, and never
// ends the run with an I/O error on a log that one pass reads.
TEST_F(DescriptorShortage, SplitReadsWithTwo) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers' runtime opens descriptors of its own to check memory
  // (a pipe), and with none to spare reports the workers' memory as bad.
  GTEST_SKIP() << "under AddressSanitizer: its runtime needs descriptors of its own";
#endif
  EXPECT_EXIT(scanWithTwoDescriptors(path, 4), testing::ExitedWithCode(0), "");
}

}  // namespace
