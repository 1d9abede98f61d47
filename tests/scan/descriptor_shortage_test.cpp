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

// One pass needs the log's descriptor and one more; a split that cannot
// have a descriptor for every stretch reads on with fewer, its stretches
// without one joining the one before, and never ends the run with an I/O
// error on a log that reads well.
TEST(DescriptorShortage, ALogThatOnePassReadsIsReadWhole) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempDir dir{"voql-descriptors"};
  std::string bytes;
  for (int i = 0; i < 2000; ++i) bytes += "+ 01 Dec 00:00:00 [1] addr: 2:5020/" + std::to_string(i % 10) + "@fidonet\n";
  const std::string path = (dir / "binkd.log").string();
  std::ofstream(path, std::ios::binary) << bytes;
  for (const unsigned stretches : {1u, 4u}) {
    SCOPED_TRACE(testing::Message() << stretches << " stretches");
    EXPECT_EXIT(
        {
          // Room for the log's descriptor and one source's, no more.
          leaveDescriptors(2);
          ScanSettings settings;
          settings.engine = ScanEngine::Plain;
          settings.stretches = stretches;
          LogStatistics statistics;
          int osError = 0;
          const bool opened = scanOneLog(path, settings, &statistics, &osError);
          std::_Exit(opened && statistics.lines == 2000 ? 0 : 3);
        },
        testing::ExitedWithCode(0), "");
  }
}

}  // namespace
