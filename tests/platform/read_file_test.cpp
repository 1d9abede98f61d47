#include "platform/read_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/byte_source.h"
#include "platform/platform.h"
#include "support/gzipped.h"
#include "support/temp_dir.h"

namespace {

// Log-like lines, numbered so that bytes from the wrong offset show.
std::string logText(int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) text += "+ 01 Dec 00:00:00 [1001] line " + std::to_string(i * 7919 % 10007) + "\r\n";
  return text;
}

// Everything the source gives, in reads of up to capacity bytes, and the
// error that ended it (0: the end).
struct Drained {
  std::string bytes;
  int error = 0;
};
Drained drain(ByteSource* source, std::size_t capacity) {
  Drained drained;
  std::vector<char> buffer(capacity);
  for (;;) {
    const ByteRead got = readBytes(*source, buffer.data(), buffer.size());
    EXPECT_LE(got.size, capacity);
    drained.bytes.append(buffer.data(), got.size);
    if (got.error != 0) {
      drained.error = got.error;
      return drained;
    }
    if (got.size == 0) return drained;
  }
}

// A scratch directory per test, removed afterwards.
class ReadFileTest : public testing::Test {
 protected:
  std::string writeFile(const std::string& name, const std::string& bytes) {
    const std::filesystem::path path = dir.path() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  // The file opened, or the test failed.
  ReadFile opened(const std::string& path) {
    ReadFile file;
    int osError = 0;
    EXPECT_TRUE(openReadFile(path, &file, &osError)) << path << ": " << osError;
    return file;
  }

  TempDir dir{"voql-readfile"};
};

TEST_F(ReadFileTest, OpenFailures) {
  struct Case {
    const char* name;
    std::string path;
    int osError;
  };
  std::filesystem::create_directory(dir.path() / "logs");
  const std::string present = writeFile("binkd.log", "x\n");
  std::vector<Case> cases = {
      {"missing", (dir.path() / "missing.cfg").string(), ENOENT},
      // A directory opens on this host but cannot be read: refused at the
      // opening, not at the first read.
      {"a directory", (dir.path() / "logs").string(), EISDIR},
      // A NUL ends the path for the system: the file it names up to there
      // (present) must not be what is opened.
      {"a NUL inside the path", present + std::string(1, '\0') + "x", ENOENT},
      {"a NUL at the end", present + std::string(1, '\0'), ENOENT},
      {"below a file", present + "/x", ENOTDIR},
  };
  if (::geteuid() != 0) {
    const std::string locked = writeFile("locked.cfg", "LOGFILE x\n");
    ::chmod(locked.c_str(), 0);
    cases.push_back({"no permission", locked, EACCES});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReadFile file;
    int osError = 0;
    EXPECT_FALSE(openReadFile(c.path, &file, &osError));
    EXPECT_EQ(c.osError, osError);
    EXPECT_EQ(-1, file.fd);
  }
}

// What the opening says of the file: its kind and its size then (0 for a
// file under /proc, whose size the system does not know).
TEST_F(ReadFileTest, KindAndSizeAtTheOpening) {
  const std::string path = writeFile("binkd.log", logText(10));
  ReadFile file = opened(path);
  EXPECT_EQ(FileKind::Regular, file.kind);
  EXPECT_EQ(std::filesystem::file_size(path), file.size);
  EXPECT_EQ(path, file.path);
  closeReadFile(&file);
  EXPECT_EQ(-1, file.fd);

  ReadFile proc = opened("/proc/self/status");
  EXPECT_EQ(FileKind::Regular, proc.kind);
  EXPECT_EQ(0u, proc.size);
  closeReadFile(&proc);

  const std::string fifo = (dir.path() / "binkd.fifo").string();
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
  std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << "a\n"; });
  ReadFile pipe = opened(fifo);
  EXPECT_EQ(FileKind::Fifo, pipe.kind);
  ByteSource* source = openPlainByteSource(pipe.fd);
  EXPECT_EQ("a\n", drain(source, 4096).bytes);
  closeByteSource(source);
  closeReadFile(&pipe);
  writer.join();
}

// A held file is the file its name named when it was held: the name
// swapped for a FIFO afterwards changes nothing of what openHeldFile opens,
// and fileReadable asks the FIFO now there for its kind and permission
// without opening it, so a writer waiting to open the FIFO still waits.
// Messages name the path as it was given, never the descriptor's.
TEST_F(ReadFileTest, AHeldFileIsTheFileNotTheName) {
  const std::string path = writeFile("binkd.log", "held\n");
  const std::string fifo = (dir.path() / "binkd.fifo").string();
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
  const pid_t writer = ::fork();
  ASSERT_LE(0, writer);
  if (writer == 0) {
    const int fd = ::open(fifo.c_str(), O_WRONLY);  // waits for a reader
    ::_exit(fd >= 0 ? 0 : 1);
  }
  HeldFile held;
  FileKind kind = FileKind::Missing;
  int osError = 0;
  ASSERT_TRUE(holdFile(path, &held, &kind, &osError)) << osError;
  EXPECT_EQ(FileKind::Regular, kind);
  EXPECT_EQ(path, held.path);
  ASSERT_EQ(0, ::link(fifo.c_str(), (dir.path() / "next").c_str()));
  ASSERT_EQ(0, ::rename((dir.path() / "next").c_str(), path.c_str()));

  ReadFile file;
  ASSERT_TRUE(openHeldFile(held, &file, &osError)) << osError;
  EXPECT_EQ(FileKind::Regular, file.kind);
  EXPECT_EQ(path, file.path);
  ByteSource* source = openPlainByteSource(file.fd);
  EXPECT_EQ("held\n", drain(source, 4096).bytes);
  closeByteSource(source);
  closeReadFile(&file);
  releaseFile(&held);
  EXPECT_EQ(-1, held.fd);

  EXPECT_TRUE(fileReadable(path, &kind, &osError)) << osError;
  EXPECT_EQ(FileKind::Fifo, kind);
  int status = 0;
  EXPECT_EQ(0, ::waitpid(writer, &status, WNOHANG)) << "the writer was let go";
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // lets it go now
  ASSERT_LE(0, reader);
  EXPECT_EQ(writer, ::waitpid(writer, &status, 0));
  ::close(reader);
}

// What fileReadable says of each kind of file: only a regular file is
// opened, a directory is EISDIR, a socket ENXIO (as opening one gives), a
// device and a FIFO are asked for the permission to read alone.
TEST_F(ReadFileTest, FileReadableByKind) {
  std::filesystem::create_directory(dir.path() / "logs");
  const std::string fifo = (dir.path() / "binkd.fifo").string();
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
  const std::string socketPath = (dir.path() / "binkd.sock").string();
  const int socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_LE(0, socketFd);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  socketPath.copy(address.sun_path, socketPath.size());
  ASSERT_EQ(0, ::bind(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof address));
  struct Case {
    std::string path;
    bool readable;
    FileKind kind;
    int osError;
  };
  const Case cases[] = {
      {writeFile("binkd.log", "x\n"), true, FileKind::Regular, 0},
      {(dir.path() / "logs").string(), false, FileKind::Directory, EISDIR},
      {fifo, true, FileKind::Fifo, 0},
      {"/dev/zero", true, FileKind::CharacterDevice, 0},
      {socketPath, false, FileKind::Socket, ENXIO},
      {(dir.path() / "missing").string(), false, FileKind::Missing, ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    FileKind kind = FileKind::Missing;
    int osError = -1;
    EXPECT_EQ(c.readable, fileReadable(c.path, &kind, &osError));
    EXPECT_EQ(c.kind, kind);
    EXPECT_EQ(c.osError, osError);
  }
  ::close(socketFd);
}

TEST_F(ReadFileTest, BackslashesAreDirectorySeparators) {
  std::filesystem::create_directory(dir.path() / "fido");
  writeFile("fido/week.cfg", "LOGFILE x\r\n");
  const std::string dosStyle = dir.path().string() + "\\fido\\week.cfg";
  EXPECT_EQ(dir.path().string() + "/fido/week.cfg", hostPath(dosStyle));
  ReadFile file = opened(dosStyle);
  EXPECT_EQ(dosStyle, file.path);  // as typed, for the I/O error report
  ByteSource* source = openPlainByteSource(file.fd);
  EXPECT_EQ("LOGFILE x\r\n", drain(source, 4096).bytes);
  closeByteSource(source);
  closeReadFile(&file);
}

// A read at an offset gives what the file holds there, as much as asked
// for (fewer only at the end), and never moves the descriptor.
TEST_F(ReadFileTest, ReadAtAnOffset) {
  const std::string text = logText(3000);
  ReadFile file = opened(writeFile("binkd.log", text));
  struct Case {
    std::uint64_t offset;
    std::size_t capacity;
  };
  const Case cases[] = {
      {0, 1},
      {0, text.size()},
      {1, 7},
      {12345, 4097},
      {text.size() - 3, 4096},  // fewer: the end
      {text.size(), 16},        // the end: nothing, no error
      {text.size() + 100, 16},  // past it, the same
      {7, 256 * 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "offset " << c.offset << ", capacity " << c.capacity);
    std::vector<char> buffer(c.capacity);
    const ByteRead got = readFileAt(file.fd, c.offset, buffer.data(), buffer.size());
    EXPECT_EQ(0, got.error);
    const std::string expected = c.offset < text.size() ? text.substr(c.offset, c.capacity) : "";
    EXPECT_EQ(expected, std::string(buffer.data(), got.size));
  }
  EXPECT_EQ(0, ::lseek(file.fd, 0, SEEK_CUR));
  closeReadFile(&file);
}

// A read that fails gives its errno: /proc/self/mem at offset 0 is not
// mapped, a real read error (EIO).
TEST_F(ReadFileTest, AFailedReadGivesItsError) {
  ReadFile file = opened("/proc/self/mem");
  char buffer[4097];
  const ByteRead got = readFileAt(file.fd, 0, buffer, sizeof buffer);
  EXPECT_EQ(0u, got.size);
  EXPECT_EQ(EIO, got.error);
  int osError = 0;
  ByteSource* source = openByteSourceAt(file, 0, &osError);
  ASSERT_NE(nullptr, source);
  EXPECT_EQ(EIO, drain(source, 4097).error);
  closeByteSource(source);
  closeReadFile(&file);
}

// A source at an offset gives the bytes from there to the end, in reads of
// any size, through a descriptor of its own: the file's descriptor is
// never moved, and the source reads on after the file is closed.
TEST_F(ReadFileTest, SourceAtAnOffset) {
  const std::string text = logText(3000);
  const std::string path = writeFile("binkd.log", text);
  for (const std::uint64_t offset : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{40000},
                                     std::uint64_t{text.size()}, std::uint64_t{text.size() + 9}}) {
    for (const std::size_t capacity : {std::size_t{1}, std::size_t{7}, std::size_t{4097}, std::size_t{256 * 1024}}) {
      if (capacity == 1 && offset < 40000) continue;  // a read per byte of the whole file only costs time
      SCOPED_TRACE(testing::Message() << "offset " << offset << ", capacity " << capacity);
      ReadFile file = opened(path);
      int osError = 0;
      ByteSource* source = openByteSourceAt(file, offset, &osError);
      ASSERT_NE(nullptr, source) << osError;
      EXPECT_NE(file.fd, source->fd);
      const Drained drained = drain(source, capacity);
      EXPECT_EQ(0, drained.error);
      EXPECT_TRUE((offset < text.size() ? text.substr(offset) : "") == drained.bytes)
          << drained.bytes.size() << " bytes";
      EXPECT_EQ(0, ::lseek(file.fd, 0, SEEK_CUR));
      closeByteSource(source);
      closeReadFile(&file);
    }
  }

  ReadFile file = opened(path);
  int osError = 0;
  ByteSource* source = openByteSourceAt(file, 100, &osError);
  ASSERT_NE(nullptr, source);
  closeReadFile(&file);
  EXPECT_TRUE(text.substr(100) == drain(source, 4096).bytes);
  closeByteSource(source);
}

// A log written on while it is read: every source reads on to the end the
// file has when it gets there.
TEST_F(ReadFileTest, SourcesReadWhatIsWrittenAfterTheOpening) {
  const std::string before = logText(100);
  const std::string after = "+ 01 Dec 00:00:09 [1002] written after the opening\n";
  const std::string path = writeFile("binkd.log", before);
  ReadFile file = opened(path);
  int osError = 0;
  ByteSource* atOffset = openByteSourceAt(file, 10, &osError);
  ASSERT_NE(nullptr, atOffset);
  ByteSource* plain = openDetectingByteSource(file.fd);
  std::ofstream(path, std::ios::binary | std::ios::app) << after;
  EXPECT_EQ((before + after).substr(10), drain(atOffset, 4096).bytes);
  EXPECT_EQ(before + after, drain(plain, 4096).bytes);
  EXPECT_EQ(before.size(), file.size);  // the size stays the opening's
  closeByteSource(atOffset);
  closeByteSource(plain);
  closeReadFile(&file);
}

// Several sources on one file at once, each on a thread of its own, each
// reading its own piece: together the file.
TEST_F(ReadFileTest, SeveralSourcesOnOneFileAtOnce) {
  const std::string text = logText(20000);
  ReadFile file = opened(writeFile("binkd.log", text));
  constexpr int Pieces = 4;
  std::uint64_t starts[Pieces + 1];
  for (int i = 0; i <= Pieces; ++i) starts[i] = text.size() * static_cast<std::uint64_t>(i) / Pieces;
  std::string pieces[Pieces];
  int errors[Pieces] = {};
  std::vector<std::thread> readers;
  for (int i = 0; i < Pieces; ++i) {
    int osError = 0;
    ByteSource* source = openByteSourceAt(file, starts[i], &osError);
    ASSERT_NE(nullptr, source) << osError;
    readers.emplace_back([&, i, source] {
      std::vector<char> buffer(4093);  // not a divisor of anything
      const std::uint64_t length = starts[i + 1] - starts[i];
      while (pieces[i].size() < length) {
        const std::size_t room =
            static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), length - pieces[i].size()));
        const ByteRead got = readBytes(*source, buffer.data(), room);
        if (got.error != 0 || got.size == 0) {
          errors[i] = got.error != 0 ? got.error : -1;
          break;
        }
        pieces[i].append(buffer.data(), got.size);
      }
      closeByteSource(source);
    });
  }
  for (std::thread& reader : readers) reader.join();
  std::string joined;
  for (int i = 0; i < Pieces; ++i) {
    EXPECT_EQ(0, errors[i]) << "piece " << i;
    joined += pieces[i];
  }
  EXPECT_TRUE(text == joined) << joined.size() << " bytes of " << text.size();
  closeReadFile(&file);
}

// A log whose bytes start with the gzip magic is read decompressed,
// whatever its name, from a regular file and from a pipe; anything else
// as it is, the bytes looked at first handed out too.
TEST_F(ReadFileTest, DetectingSourceGivesThePlainBytes) {
  const std::string numbered = logText(20000);
  struct Case {
    const char* name;
    std::string file;
    std::string bytes;
  };
  const Case cases[] = {
      {"plain", numbered, numbered},
      {"empty", "", ""},
      {"one byte", "x", "x"},
      {"half the magic", "\x1f", "\x1f"},
      {"half the magic and more", "\x1fx\n", "\x1fx\n"},
      {"gzip", gzipped("alpha\nbeta\n"), "alpha\nbeta\n"},
      {"an empty member", gzipped(""), ""},
      {"many reads of lines", gzipped(numbered), numbered},
      {"a 1 MB line", gzipped(std::string(1 << 20, 'x') + "\r\n"), std::string(1 << 20, 'x') + "\r\n"},
      // Members one after another read as one text, as zcat reads them.
      {"two members", gzipped("alpha\nbe") + gzipped("ta\ngamma\n"), "alpha\nbeta\ngamma\n"},
      // A Ctrl-Z is the line rules' business, not the source's.
      {"ctrl-z",
       gzipped("a\r\n\x1a"
               "b\n"),
       "a\r\n\x1a"
       "b\n"},
  };
  for (const Case& c : cases) {
    const std::string path = writeFile("binkd.1", c.file);
    for (const std::size_t capacity : {std::size_t{1}, std::size_t{7}, std::size_t{4097}, std::size_t{256 * 1024}}) {
      if (capacity < 256 && c.bytes.size() > 65536) continue;
      SCOPED_TRACE(testing::Message() << c.name << ", capacity " << capacity);
      ReadFile file = opened(path);
      ByteSource* source = openDetectingByteSource(file.fd);
      const Drained drained = drain(source, capacity);
      EXPECT_EQ(0, drained.error);
      EXPECT_TRUE(c.bytes == drained.bytes) << drained.bytes.size() << " bytes of " << c.bytes.size();
      closeByteSource(source);
      closeReadFile(&file);
    }
    SCOPED_TRACE(testing::Message() << c.name << ", pipe");
    const std::string fifo = (dir.path() / "binkd.fifo").string();
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << c.file; });
    ReadFile file = opened(fifo);
    ByteSource* source = openDetectingByteSource(file.fd);
    const Drained drained = drain(source, 4097);
    EXPECT_EQ(0, drained.error);
    EXPECT_TRUE(c.bytes == drained.bytes) << drained.bytes.size() << " bytes of " << c.bytes.size();
    closeByteSource(source);
    closeReadFile(&file);
    writer.join();
    std::filesystem::remove(fifo);
  }
}

// A pipe may hand over the magic one byte at a time: the source waits for
// the second before it decides. The writer sends the rest only once the
// first byte has left the pipe.
TEST_F(ReadFileTest, DetectingSourceWaitsForTheMagicsSecondByte) {
  const std::string packed = gzipped("alpha\nbeta\n");
  int ends[2];
  ASSERT_EQ(0, ::pipe(ends));
  ASSERT_EQ(1, ::write(ends[1], packed.data(), 1));
  std::thread writer([&] {
    int waiting = 1;
    while (waiting > 0 && ::ioctl(ends[0], FIONREAD, &waiting) == 0) std::this_thread::yield();
    const ssize_t written = ::write(ends[1], packed.data() + 1, packed.size() - 1);
    EXPECT_EQ(static_cast<ssize_t>(packed.size() - 1), written);
    ::close(ends[1]);
  });
  ByteSource* source = openDetectingByteSource(ends[0]);
  const Drained drained = drain(source, 4096);
  writer.join();
  EXPECT_EQ(0, drained.error);
  EXPECT_EQ("alpha\nbeta\n", drained.bytes);
  closeByteSource(source);
  ::close(ends[0]);
}

// Damage comes as EBADMSG, after every byte inflated before it: the
// caller decides whether it was met before the text's end.
TEST_F(ReadFileTest, DamagedGzipEndsInEbadmsg) {
  const std::string text = logText(30000);
  const std::string packed = gzipped(text);
  std::string corrupted = packed;
  for (std::size_t i = packed.size() / 2; i < packed.size() / 2 + 16; ++i) corrupted[i] = '\x55';
  std::string badCheck = packed;
  badCheck[packed.size() - 8] = static_cast<char>(badCheck[packed.size() - 8] ^ 1);
  // What comes before the error: every byte of the text, a part of it, or
  // bytes of any kind (damaged data may inflate to garbage before the
  // damage shows).
  enum class Before { WholeText, Prefix, Anything };
  struct Case {
    const char* name;
    std::string file;
    Before before;
  };
  const Case cases[] = {
      {"cut short", packed.substr(0, packed.size() / 2), Before::Prefix},
      {"corrupted", corrupted, Before::Anything},
      {"a wrong check at the end", badCheck, Before::WholeText},
      {"trailing bytes that start no member", packed + "junk", Before::WholeText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReadFile file = opened(writeFile("damaged.log", c.file));
    ByteSource* source = openDetectingByteSource(file.fd);
    const Drained drained = drain(source, 4097);
    EXPECT_EQ(EBADMSG, drained.error);
    // Compared whole, not printed: a megabyte of text says nothing.
    if (c.before == Before::WholeText) {
      EXPECT_TRUE(text == drained.bytes) << drained.bytes.size() << " bytes of " << text.size();
    } else if (c.before == Before::Prefix) {
      EXPECT_LT(drained.bytes.size(), text.size());
      EXPECT_TRUE(text.starts_with(drained.bytes)) << drained.bytes.size() << " bytes";
    }
    closeByteSource(source);
    closeReadFile(&file);
  }
}

// A read that fails while the source looks at the first bytes is given by
// its first read.
TEST_F(ReadFileTest, DetectingSourceGivesAnEarlyReadErrorFirst) {
  const int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_LE(0, fd);
  ByteSource* source = openDetectingByteSource(fd);
  char buffer[16];
  const ByteRead got = readBytes(*source, buffer, sizeof buffer);
  EXPECT_EQ(0u, got.size);
  EXPECT_EQ(EISDIR, got.error);
  closeByteSource(source);
  ::close(fd);
}

// The hook sees every read of every source opened while it is set, the
// read it stands for in source.next and the file offset the source stands
// at in source.start + source.delivered; a source opened before or after
// reads as it is.
struct HookRecord {
  std::vector<std::uint64_t> offsets;
};
HookRecord hookRecord;
ByteRead threeBytesAtATime(ByteSource& source, char* buffer, std::size_t capacity) {
  hookRecord.offsets.push_back(source.start + source.delivered);
  return source.next(source, buffer, capacity < 3 ? capacity : 3);
}

class ByteSourceHookTest : public ReadFileTest {
 protected:
  void TearDown() override { setByteSourceHookForTests(nullptr); }
};

TEST_F(ByteSourceHookTest, SeesEveryReadAtItsFileOffset) {
  const std::string text = "0123456789abcdefghij";
  ReadFile file = opened(writeFile("binkd.log", text));
  int osError = 0;
  ByteSource* before = openByteSourceAt(file, 0, &osError);
  ASSERT_NE(nullptr, before);

  hookRecord.offsets.clear();
  setByteSourceHookForTests(threeBytesAtATime);
  ByteSource* atOffset = openByteSourceAt(file, 11, &osError);
  ASSERT_NE(nullptr, atOffset);
  EXPECT_EQ(text.substr(11), drain(atOffset, 4096).bytes);
  EXPECT_EQ((std::vector<std::uint64_t>{11, 14, 17, 20}), hookRecord.offsets);
  closeByteSource(atOffset);

  hookRecord.offsets.clear();
  ByteSource* plain = openPlainByteSource(file.fd);
  EXPECT_EQ(text, drain(plain, 4096).bytes);
  EXPECT_EQ((std::vector<std::uint64_t>{0, 3, 6, 9, 12, 15, 18, 20}), hookRecord.offsets);
  closeByteSource(plain);
  setByteSourceHookForTests(nullptr);

  hookRecord.offsets.clear();
  ByteSource* after = openByteSourceAt(file, 0, &osError);
  ASSERT_NE(nullptr, after);
  EXPECT_EQ(text, drain(after, 4096).bytes);
  EXPECT_EQ(text, drain(before, 4096).bytes);
  EXPECT_TRUE(hookRecord.offsets.empty());
  closeByteSource(after);
  closeByteSource(before);
  closeReadFile(&file);
}

// The processors of the affinity mask, not of the machine: a thread bound
// to one processor has one.
TEST(UsableProcessors, TheAffinityMasks) {
  EXPECT_GE(usableProcessors(), 1u);
  EXPECT_LE(usableProcessors(), std::thread::hardware_concurrency());
  unsigned onOne = 0;
  std::thread bound([&] {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return;
    int first = 0;
    while (!CPU_ISSET(first, &set)) ++first;
    CPU_ZERO(&set);
    CPU_SET(first, &set);
    if (::pthread_setaffinity_np(::pthread_self(), sizeof set, &set) != 0) return;
    onOne = usableProcessors();
  });
  bound.join();
  EXPECT_EQ(1u, onOne);
}

}  // namespace
