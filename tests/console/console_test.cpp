#include "console/console.h"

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

}  // namespace
