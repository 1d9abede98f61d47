/*
 * Exercises the platform layer on real files in a temporary directory and compares the bytes on
 * disk, the errno handed back and the exit code with what each flavour promises. Calls that can
 * fail softly return false and set osError; those that end the run are started in a child process
 * by EXPECT_EXIT, which matches the child's exit code and its standard error. The expected codes
 * and wording depend on the flavour, which isDos() picks at run time. The last tests cover running
 * out of memory, the clock, random numbers and the flavour's constants.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "platform/file_system_calls.h"
#include "platform/platform.h"
#include "platform/read_file.h"
#include "support/temp_dir.h"

namespace {

// Sets up and reads back files with plain streams, not with the functions under test, so a fault
// in those cannot hide itself. Each test gets a fixture object, and so a dir, of its own.
class OutputFileTest : public testing::Test {
 protected:
  std::string pathOf(const std::string& name) const { return (dir / name).string(); }
  // The stream is a temporary: it is flushed and closed at the end of the statement, so the bytes
  // are on disk when the method returns.
  void writeFile(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
  // A file that cannot be opened reads as an empty string, so comparing with non-empty text also
  // proves that the file exists.
  std::string readFile(const std::string& name) const {
    std::ifstream in(dir / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  TempDir dir{"voql-files"};
};

// The length 8 is given because the second byte is zero: without it the string would end after one
// byte. The carriage returns, the line feed and 0x1A are there to show that no text-mode
// translation takes place.
const std::string RawBytes("\x02\x00\r\n\r\xdf\x1a\xff", 8);

TEST_F(OutputFileTest, BytesReachTheFileUnchanged) {
  OutputFile file;
  int osError = 0;
  // ASSERT rather than EXPECT: writing to a file whose creation failed ends the process, and the
  // remaining tests with it.
  ASSERT_TRUE(createOutputFile(pathOf("REPORT.VQL"), CreateMode::Replace, &file, &osError));
  writeOutputFile(&file, RawBytes);
  // An empty write in the middle must neither add a byte nor disturb the write after it.
  writeOutputFile(&file, "");
  writeOutputFile(&file, "end");
  closeOutputFile(&file);
  EXPECT_EQ(RawBytes + "end", readFile("REPORT.VQL"));
}

TEST_F(OutputFileTest, ReplaceEmptiesAnExistingFile) {
  writeFile("week.VQL", "an older and much longer report");
  OutputFile file;
  int osError = 0;
  ASSERT_TRUE(createOutputFile(pathOf("week.VQL"), CreateMode::Replace, &file, &osError));
  writeOutputFile(&file, "new");
  closeOutputFile(&file);
  // Comparing the whole content shows that no tail of the 31 older bytes is left behind the 3 new
  // ones.
  EXPECT_EQ("new", readFile("week.VQL"));
}

TEST_F(OutputFileTest, ExclusiveNeverTouchesAnExistingFile) {
  writeFile("36DFCF70.VQL", "somebody else's");
  OutputFile file;
  int osError = 0;
  EXPECT_FALSE(createOutputFile(pathOf("36DFCF70.VQL"), CreateMode::Exclusive, &file, &osError));
  EXPECT_EQ(EEXIST, osError);
  EXPECT_EQ("somebody else's", readFile("36DFCF70.VQL"));

  // The same OutputFile object is used again, so a refused creation must leave it fit for another
  // one.
  ASSERT_TRUE(createOutputFile(pathOf("36DFCF71.VQL"), CreateMode::Exclusive, &file, &osError));
  writeOutputFile(&file, "ours");
  closeOutputFile(&file);
  EXPECT_EQ("ours", readFile("36DFCF71.VQL"));
}

TEST_F(OutputFileTest, CreateInAMissingDirectoryFails) {
  OutputFile file;
  int osError = 0;
  EXPECT_FALSE(createOutputFile(pathOf("nowhere/week.VQL"), CreateMode::Replace, &file, &osError));
  EXPECT_EQ(ENOENT, osError);
}

TEST_F(OutputFileTest, PathsWithBackslashes) {
  std::filesystem::create_directory(dir / "outbound");
  OutputFile file;
  int osError = 0;
  // The file is created through backslashes and read back through a forward slash, which proves
  // that a directory was entered and no file with backslashes in its name was made.
  ASSERT_TRUE(createOutputFile(dir.string() + "\\outbound\\week.VQL", CreateMode::Replace, &file, &osError));
  writeOutputFile(&file, "x");
  closeOutputFile(&file);
  EXPECT_EQ("x", readFile("outbound/week.VQL"));
  ASSERT_TRUE(
      renameNoReplace(dir.string() + "\\outbound\\week.VQL", dir.string() + "\\outbound\\36DFCF70.PKT", &osError));
  EXPECT_EQ("x", readFile("outbound/36DFCF70.PKT"));
}

TEST_F(OutputFileTest, RenameNeverReplaces) {
  writeFile("36DFCF70.PKT", "the tosser's packet");
  writeFile("36DFCD00.VQL", "our packet");
  int osError = 0;
  EXPECT_FALSE(renameNoReplace(pathOf("36DFCD00.VQL"), pathOf("36DFCF70.PKT"), &osError));
  EXPECT_EQ(EEXIST, osError);
  // A refused rename must leave both ends alone: the target keeps its bytes and the source stays
  // under its old name, so that another name can be tried, as below.
  EXPECT_EQ("the tosser's packet", readFile("36DFCF70.PKT"));
  EXPECT_EQ("our packet", readFile("36DFCD00.VQL"));

  ASSERT_TRUE(renameNoReplace(pathOf("36DFCD00.VQL"), pathOf("36DFCF71.PKT"), &osError));
  EXPECT_EQ("our packet", readFile("36DFCF71.PKT"));
  EXPECT_FALSE(std::filesystem::exists(dir / "36DFCD00.VQL"));
}

TEST_F(OutputFileTest, RenameOfAMissingFileFails) {
  int osError = 0;
  EXPECT_FALSE(renameNoReplace(pathOf("gone.VQL"), pathOf("36DFCF70.PKT"), &osError));
  EXPECT_EQ(ENOENT, osError);
  EXPECT_FALSE(std::filesystem::exists(dir / "36DFCF70.PKT"));
}

// A NUL byte in a path (a damaged configuration line) would end the C
// string early and name another file: such a path names no file at all.
TEST_F(OutputFileTest, PathsWithANulByteNameNoFile) {
  // Built by count, since appending the literal "\0" would add nothing.
  const std::string nul(1, '\0');
  writeFile("36DFCF70.PKT", "the tosser's packet");
  writeFile("36DFCD00.VQL", "our packet");
  OutputFile file;
  int osError = 0;
  for (const CreateMode mode : {CreateMode::Replace, CreateMode::Exclusive}) {
    // Cut at the zero byte, this path would be the existing packet, which Replace would overwrite.
    // The content check after the loop would show that.
    EXPECT_FALSE(createOutputFile(pathOf("36DFCF70.PKT") + nul + "\\week.VQL", mode, &file, &osError));
    EXPECT_EQ(ENOENT, osError);
  }
  EXPECT_EQ("the tosser's packet", readFile("36DFCF70.PKT"));

  // osError still holds ENOENT from the loop. Clearing it before each call makes sure that the
  // value checked comes from that call.
  osError = 0;
  EXPECT_FALSE(renameNoReplace(pathOf("36DFCD00.VQL"), pathOf("36DFCF71.PKT") + nul + "x", &osError));
  EXPECT_EQ(ENOENT, osError);
  osError = 0;
  // Here the zero byte is in the source: cut short, it would name a file that exists, and the
  // rename would succeed.
  EXPECT_FALSE(renameNoReplace(pathOf("36DFCD00.VQL") + nul + "x", pathOf("36DFCF71.PKT"), &osError));
  EXPECT_EQ(ENOENT, osError);
  EXPECT_FALSE(std::filesystem::exists(dir / "36DFCF71.PKT"));
  EXPECT_EQ("our packet", readFile("36DFCD00.VQL"));

  ReadFile read;
  osError = 0;
  EXPECT_FALSE(openReadFile(pathOf("36DFCD00.VQL") + nul + "x", &read, &osError));
  EXPECT_EQ(ENOENT, osError);
}

// What a path names, asked without opening it; a link is followed.
TEST_F(OutputFileTest, FileKindOfEachKindOfPath) {
  writeFile("week.log", "x");
  std::filesystem::create_directory(dir / "in");
  ASSERT_EQ(0, ::mkfifo(pathOf("binkd.fifo").c_str(), 0600));
  std::filesystem::create_symlink(dir / "binkd.fifo", dir / "link");
  const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_LE(0, socket);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = pathOf("s");
  // sun_path is a small fixed array. The strict comparison leaves room for the terminating zero
  // that the memcpy below copies too.
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  // Binding is what creates the socket's entry in the file system; the descriptor alone has no
  // path to ask about.
  ASSERT_EQ(0, ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address));
  struct Case {
    std::string path;
    FileKind kind;
  };
  // Missing also covers a path that goes on below a regular file, and one with a zero byte, though
  // the part before that byte exists.
  const Case cases[] = {
      {pathOf("week.log"), FileKind::Regular},
      {pathOf("in"), FileKind::Directory},
      {pathOf("in") + "\\", FileKind::Directory},  // the DOS way
      {pathOf("binkd.fifo"), FileKind::Fifo},
      {pathOf("link"), FileKind::Fifo},
      {"/dev/null", FileKind::CharacterDevice},
      {socketPath, FileKind::Socket},
      {pathOf("nothere"), FileKind::Missing},
      {pathOf("week.log") + "/x", FileKind::Missing},
      {pathOf("week.log") + std::string(1, '\0') + "x", FileKind::Missing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.kind, fileKind(c.path));
  }
  ::close(socket);
}

// Compares the characters, not the pointers. As this is an ordinary run-time test, both flavours'
// branches are compiled in every build.
bool isDos() { return std::string(PlatformLabel) == "DOS"; }

TEST_F(OutputFileTest, WritingAFileThatWasNotCreatedReportsWhy) {
  // A write to a file whose creation failed reports why the creation
  // failed: that is what the sysop has to mend.
  const std::string path = pathOf("nowhere/week.VQL");
  // In the child, standard output is joined to standard error, the only stream EXPECT_EXIT
  // matches. Exit code 0 is reached only if the write returns, which fails the test.
  EXPECT_EXIT(
      {
        ::dup2(2, 1);
        OutputFile file;
        int osError = 0;
        (void)createOutputFile(path, CreateMode::Replace, &file, &osError);
        writeOutputFile(&file, "heading");
        std::_Exit(0);
      },
      testing::ExitedWithCode(isDos() ? 3 : 74), "week.VQL\": No such file or directory");
}

// The disk fills up while the report is written (every write fails with
// ENOSPC): the run ends through the report naming the file, the earlier
// report stays as it was and the new one's temporary file is gone.
TEST_F(OutputFileTest, WriteFailureEndsTheRunThroughTheReport) {
  writeFile("week.VQL", "last week's report");
  const std::string path = pathOf("week.VQL");
  EXPECT_EXIT(
      {
        ::dup2(2, 1);
        fileSystemCalls.write = [](int, const void*, std::size_t) -> ssize_t {
          // Behaves as a failing write does: errno set and -1 returned. The replacement is made in
          // the child, so the parent's calls stay as they are.
          errno = ENOSPC;
          return -1;
        };
        OutputFile file;
        int osError = 0;
        if (!createOutputFile(path, CreateMode::Replace, &file, &osError)) std::_Exit(9);
        writeOutputFile(&file, "heading");
        std::_Exit(0);
      },
      testing::ExitedWithCode(isDos() ? 101 : 74), "week\\.VQL\": No space left on device");
  // The child worked in the same directory, so the parent can inspect what it left on disk.
  EXPECT_EQ("last week's report", readFile("week.VQL"));
  // One entry is week.VQL itself; a temporary file left behind would make it two.
  EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()));
}

// The report's wording and exit code, by flavour and failure.
TEST(IoErrorReport, WordingAndExitCode) {
  struct Case {
    IoOperation operation;
    int osError;
    int dosNumber;
    const char* os2Action;
  };
  // The DOS number depends on the operation as well as on errno: ENOENT gives 2 when opening but 3
  // when creating, and EIO gives 100 when reading but 101 when closing. OS/2 exits with 74
  // throughout and names the action instead.
  const Case cases[] = {
      {IoOperation::Open, ENOENT, 2, "opening"},     {IoOperation::Create, ENOENT, 3, "creating"},
      {IoOperation::Create, ENOTDIR, 3, "creating"}, {IoOperation::Open, EMFILE, 4, "opening"},
      {IoOperation::Create, EACCES, 5, "creating"},  {IoOperation::Rename, EROFS, 5, "renaming"},
      {IoOperation::Read, EIO, 100, "reading"},      {IoOperation::Write, ENOSPC, 101, "writing"},
      {IoOperation::Close, EIO, 101, "closing"},     {IoOperation::Write, EBADF, 103, "writing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "operation " << static_cast<int>(c.operation) << ", errno " << c.osError);
    // The path is passed with backslashes and expected with forward slashes. The backslashes here
    // only escape the dot for the regular expression.
    const std::string cause = "File \"C:/FIDO/WEEK\\.CFG\": ";
    if (isDos()) {
      EXPECT_EXIT(
          {
            ::dup2(2, 1);
            ioErrorReport(c.operation, "C:\\FIDO\\WEEK.CFG", c.osError);
          },
          testing::ExitedWithCode(c.dosNumber),
          "^\nRuntime error " + std::to_string(c.dosNumber) + " at 0000:0000\\.\n" + cause);
    } else {
      EXPECT_EXIT(
          {
            ::dup2(2, 1);
            ioErrorReport(c.operation, "C:\\FIDO\\WEEK.CFG", c.osError);
          },
          testing::ExitedWithCode(74),
          std::string("^\nException: input/output error while ") + c.os2Action + "\\.\nProgram terminated\\.\n" +
              cause);
    }
  }
}

// The report goes to standard error; only the line end that starts it is
// written to standard output.
TEST(IoErrorReport, OnStandardError) {
  const std::string first = isDos() ? "Runtime error 101 at 0000:0000\\.\n"
                                    : "Exception: input/output error while writing\\.\nProgram terminated\\.\n";
  // With standard output sent to /dev/null, the leading line end disappears, so the pattern can be
  // anchored at both ends: standard error must hold the report and nothing else.
  EXPECT_EXIT(
      {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ioErrorReport(IoOperation::Write, "week.VQL", ENOSPC);
      },
      testing::ExitedWithCode(isDos() ? 101 : 74), "^" + first + "File \"week\\.VQL\": No space left on device\n$");
}

// Where the huge block goes, so the allocation cannot be left out.
char* volatile keptBlock = nullptr;

TEST(IoErrorReport, OutOfMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator reports a huge allocation itself";
#elif defined(__SANITIZE_THREAD__)
  // ThreadSanitizer's operator new reports a failed allocation and ends the
  // process itself (exit 66); it never calls the new-handler, whatever its
  // options say, so no allocation can reach the handler in such a build.
  GTEST_SKIP() << "ThreadSanitizer's operator new ends the process on a failed allocation "
                  "and never calls the new-handler";
#else
  // A request for 2^62 bytes cannot be met, so operator new calls the installed handler. The size
  // is volatile to keep the compiler from judging the allocation beforehand.
  EXPECT_EXIT(
      {
        ::dup2(2, 1);
        installMemoryHandler();
        volatile std::size_t huge = std::size_t{1} << 62;
        keptBlock = new char[huge];
        std::_Exit(0);
      },
      testing::ExitedWithCode(isDos() ? 203 : 74), "Cannot allocate memory");
#endif
}

// A mode with fixed exit codes: memory that runs out ends with its code
// and message, not the I/O error report's.
TEST(MemoryExit, MessageAndExitCode) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator reports a huge allocation itself";
#elif defined(__SANITIZE_THREAD__)
  // As in IoErrorReport.OutOfMemory: the handler is never called.
  GTEST_SKIP() << "ThreadSanitizer's operator new ends the process on a failed allocation "
                  "and never calls the new-handler";
#else
  // Standard output is not joined here, so the message must arrive on standard error itself,
  // followed by two line ends. Code 2 holds for both flavours, in place of 203 or 74.
  EXPECT_EXIT(
      {
        installMemoryHandler();
        installMemoryExit("Not enough memory.", 2);
        volatile std::size_t huge = std::size_t{1} << 62;
        keptBlock = new char[huge];
        std::_Exit(0);
      },
      testing::ExitedWithCode(2), "^Not enough memory\\.\n\n$");
#endif
}

// The real clock is read, so only the limits of each part can be checked.
TEST(Clock, DateAndTimeInRange) {
  const LocalDate date = readLocalDate();
  const LocalTime time = readLocalTime();
  EXPECT_GE(date.year, 1980);
  EXPECT_GE(date.month, 1);
  EXPECT_LE(date.month, 12);
  EXPECT_GE(date.day, 1);
  EXPECT_LE(date.day, 31);
  EXPECT_LE(time.hour, 23);
  EXPECT_LE(time.minute, 59);
  EXPECT_LE(time.second, 59);
}

TEST(Random, DrawsStayInRangeAndVary) {
  for (const std::uint32_t n : {1u, 60u, 600u}) {
    std::set<std::uint32_t> seen;
    for (int i = 0; i < 2000; ++i) {
      const std::uint32_t r = randomBelow(n);
      ASSERT_LT(r, n);
      seen.insert(r);
    }
    // With n = 1 the only possible draw is 0, so variety is asked of the larger ranges alone: more
    // than 30 different values for 60, more than 300 for 600.
    if (n > 1) {
      EXPECT_GT(seen.size(), n / 2) << "n = " << n;
    }
  }
}

// Ties both constants to the label, so that a build cannot mix one flavour's name with the other's
// behaviour.
TEST(FlavourConstants, DifferOnlyWhereTheBuildsDo) {
  if (isDos()) {
    EXPECT_TRUE(PlatformAcceptsPlusSign);
    EXPECT_FALSE(PlatformPausesOnProgress);
  } else {
    EXPECT_STREQ("OS/2", PlatformLabel);
    EXPECT_FALSE(PlatformAcceptsPlusSign);
    EXPECT_TRUE(PlatformPausesOnProgress);
  }
}

}  // namespace
