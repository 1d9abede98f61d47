#include "console/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

namespace {

TEST(VersionText, MajorDotMinor) { EXPECT_EQ("0.12", versionText()); }

// The path as given; "not found" only when the system says the file is not
// there, else its reason.
TEST(UnopenedFileMessage, NotFoundOrTheReason) {
  struct Case {
    int osError;
    const char* message;
  };
  const Case cases[] = {
      {.osError = ENOENT, .message = "File fido/Week.cfg not found."},
      {.osError = ENOTDIR, .message = "File fido/Week.cfg not found."},
      {.osError = EACCES, .message = "File fido/Week.cfg cannot be read: Permission denied."},
      {.osError = EISDIR, .message = "File fido/Week.cfg cannot be read: Is a directory."},
      {.osError = ELOOP, .message = "File fido/Week.cfg cannot be read: Too many levels of symbolic links."},
      {.osError = EIO, .message = "File fido/Week.cfg cannot be read: Input/output error."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.osError);
    EXPECT_EQ(c.message, unopenedFileMessage("fido/Week.cfg", c.osError));
  }
}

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

// Where standard output holds complete lines of its own only: the message
// and its two line ends go to standard error, and no line end goes before
// it (standard output joins standard error here).
TEST(FatalExit, OnStandardErrorAlone) {
  EXPECT_EXIT(
      {
        ::dup2(2, 1);
        fatalExitOnStandardError("File WEEK.CFG not found.", ExitConfigNotFound);
      },
      testing::ExitedWithCode(2), "^File WEEK\\.CFG not found\\.\n\n$");
}

}  // namespace
