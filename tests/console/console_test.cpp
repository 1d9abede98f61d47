#include "console/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

TEST(VersionText, MajorDotMinor) { EXPECT_EQ("0.12", versionText()); }

TEST(FatalExit, MessageOnItsOwnLineThenAnEmptyLine) {
  EXPECT_EXIT(
      {
        ::dup2(2, 1);
        fatalExit("File WEEK.CFG not found.", ExitConfigNotFound);
      },
      testing::ExitedWithCode(2), "^\nFile WEEK\\.CFG not found\\.\n\n$");
}

// The message and the two line ends behind it go to standard error, so it
// still shows when standard output is thrown away; the line end before it
// stays on standard output.
TEST(FatalExit, MessageOnStandardError) {
  EXPECT_EXIT(
      {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        fatalExit("File WEEK.CFG not found.", ExitConfigNotFound);
      },
      testing::ExitedWithCode(2), "^File WEEK\\.CFG not found\\.\n\n$");
}

}  // namespace
