// A path pattern's files: which names are patterns, and what a pattern
// names, in which order: regular files only (links followed), by
// modification time and then the path's bytes, each file once.
#include "platform/file_pattern.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

TEST(IsFilePattern, StarQuestionMarkOrBracket) {
  struct Case {
    const char* path;
    bool pattern;
  };
  const Case cases[] = {
      {.path = "/var/log/binkd/binkd.log", .pattern = false},
      {.path = "binkd.log*", .pattern = true},
      {.path = "binkd.log.?", .pattern = true},
      {.path = "binkd.[0-9]", .pattern = true},
      {.path = "a[*]b", .pattern = true},
      {.path = "C:\\FIDO\\BINKD.LOG", .pattern = false},
      {.path = "{a,b}.log", .pattern = false},
      {.path = "~/binkd.log", .pattern = false},
      {.path = "", .pattern = false},
      {.path = "]", .pattern = false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.pattern, isFilePattern(c.path));
  }
}

class MatchingFiles : public testing::Test {
 protected:
  // A file of the bytes, modified at the second given (since 1970).
  void file(const std::string& name, std::time_t modified, const std::string& bytes = "x\n") {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    setModified(name, modified);
  }
  void setModified(const std::string& name, std::time_t modified, long nanoseconds = 0) {
    const struct timespec times[2] = {{.tv_sec = modified, .tv_nsec = nanoseconds},
                                      {.tv_sec = modified, .tv_nsec = nanoseconds}};
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, (dir_ / name).c_str(), times, 0)) << name;
  }
  std::string in(const std::string& name) const { return (dir_ / name).string(); }
  std::vector<std::string> matched(const std::string& pattern) const { return matchingFiles(in(pattern)); }

  TempDir dir_;
};

// As logrotate leaves them: the oldest rotation first, the live log last,
// whatever their names' order.
TEST_F(MatchingFiles, OldestFirstThenByTheBytesOfThePath) {
  file("binkd.log", 3000);
  file("binkd.log.1", 2000);
  file("binkd.log.2.gz", 1000);
  file("binkd.log.b", 2000);
  file("binkd.log.a", 2000);
  EXPECT_EQ((std::vector<std::string>{in("binkd.log.2.gz"), in("binkd.log.1"), in("binkd.log.a"), in("binkd.log.b"),
                                      in("binkd.log")}),
            matched("binkd.log*"));
}

TEST_F(MatchingFiles, NanosecondsOrderTheSameSecond) {
  file("b.log", 1000);
  file("a.log", 1000);
  setModified("a.log", 1000, 500);
  EXPECT_EQ((std::vector<std::string>{in("b.log"), in("a.log")}), matched("*.log"));
}

// A directory, a link to nowhere and a FIFO are no logs; a link counts
// once, by its target's time, under the name met first; a link to a file
// outside the names matched is read under the link's name.
TEST_F(MatchingFiles, RegularFilesOnceEachLinksFollowed) {
  file("binkd.log", 3000);
  file("binkd.log.1", 2000);
  file("elsewhere", 1000);
  fs::create_directory(dir_ / "binkd.log.d");
  fs::create_symlink(dir_ / "binkd.log.1", dir_ / "binkd.log.0");
  fs::create_symlink(dir_ / "elsewhere", dir_ / "binkd.log.old");
  fs::create_symlink(dir_ / "missing", dir_ / "binkd.log.dangling");
  ASSERT_EQ(0, ::mkfifo(in("binkd.log.fifo").c_str(), 0600));
  EXPECT_EQ((std::vector<std::string>{in("binkd.log.old"), in("binkd.log.0"), in("binkd.log")}), matched("binkd.log*"));
}

TEST_F(MatchingFiles, GlobsRulesWithoutTildeBracesOrHiddenNames) {
  file(".hidden.log", 1000);
  file("a.log", 2000);
  file("b*.log", 3000);
  file("{a,b}.log", 4000);
  struct Case {
    const char* pattern;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {.pattern = "*.log", .names = {"a.log", "b*.log", "{a,b}.log"}},
      {.pattern = ".*.log", .names = {".hidden.log"}},
      {.pattern = "b[*].log", .names = {"b*.log"}},
      {.pattern = "?.log", .names = {"a.log"}},
      {.pattern = "[ab].log", .names = {"a.log"}},
      {.pattern = "{a,b}.log", .names = {"{a,b}.log"}},
      {.pattern = "*.txt", .names = {}},
      {.pattern = "no-such-dir/*.log", .names = {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    std::vector<std::string> expected;
    for (const std::string& name : c.names) expected.push_back(in(name));
    EXPECT_EQ(expected, matched(c.pattern));
  }
}

// The pattern in its host form: a backslash is a separator, never glob's
// escape.
TEST_F(MatchingFiles, BackslashesAreSeparators) {
  fs::create_directory(dir_ / "logs");
  file("logs/binkd.log", 1000);
  EXPECT_EQ((std::vector<std::string>{in("logs/binkd.log")}), matchingFiles(dir_.string() + "\\logs\\binkd.*"));
  EXPECT_EQ(std::vector<std::string>{}, matchingFiles(std::string("a\0*", 3)));
}

}  // namespace
