#include "platform/gzip_source.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/gzipped.h"
#include "support/temp_dir.h"

namespace {

// Log-like lines that do not compress to nothing: numbered, sizes varying.
std::string logText(int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) {
    text += "+ 07 Dec 02:14:" + std::to_string(10 + i % 50) + " [" + std::to_string(31000 + i * 7) +
            "] rcvd: " + std::to_string(i * 2654435761u) + ".pkt (" + std::to_string(i * 37 % 9973) +
            ", 1.00 CPS, 2:5020/" + std::to_string(i % 311) + ")\n";
  }
  return text;
}

// What the reads gave: the bytes, and the problem that ended them.
struct Outcome {
  std::string bytes;
  GzipRead last;
  int reads = 0;
};

Outcome readAll(int fd, std::string_view alreadyRead, std::size_t capacity) {
  Outcome outcome;
  GzipSourcePointer source = openGzipSource(fd, alreadyRead);
  std::vector<char> buffer(capacity);
  for (;;) {
    const GzipRead read = readGzip(*source, buffer.data(), buffer.size());
    ++outcome.reads;
    if (read.size == 0) {
      outcome.last = read;
      return outcome;
    }
    EXPECT_EQ(GzipProblem::None, read.problem);
    EXPECT_LE(read.size, capacity);
    outcome.bytes.append(buffer.data(), read.size);
  }
}

std::string zeros(std::size_t count) { return std::string(count, '\0'); }

class GzipSourceTest : public testing::Test {
 protected:
  // The file's descriptor, open for reading; closed with the test.
  int openWith(const std::string& bytes) {
    const std::filesystem::path path = dir.path() / ("f" + std::to_string(fds.size()));
    std::ofstream(path, std::ios::binary) << bytes;
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) throw std::runtime_error("cannot open " + path.string());
    fds.push_back(fd);
    return fd;
  }
  ~GzipSourceTest() override {
    for (int fd : fds) ::close(fd);
  }

  TempDir dir{"voql-gzip"};
  std::vector<int> fds;
};

TEST(GzipMagic, FirstTwoBytes) {
  struct Case {
    std::string bytes;
    bool gzip;
  };
  const Case cases[] = {
      {.bytes = "", .gzip = false},
      {.bytes = "\x1f", .gzip = false},
      {.bytes = "\x1f\x8b", .gzip = true},
      {.bytes = gzipped("x"), .gzip = true},
      {.bytes = "\x8b\x1f\x08", .gzip = false},
      {.bytes = "\x1f\x9d", .gzip = false},  // compress(1), not gzip
      {.bytes = "\n+ 07 Dec 02:14:33 [31238] addr: 2:5020/100\n", .gzip = false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(c.gzip, startsWithGzipMagic(c.bytes));
  }
}

// Each file read whole at several buffer sizes (one byte, a few, more than
// the data) and with the caller's first bytes already taken: the bytes
// handed out and the problem that ends them.
TEST_F(GzipSourceTest, MembersDamageAndTheEnd) {
  const std::string a = logText(40);
  const std::string b = logText(3000);
  const std::string one = gzipped(a);
  const std::string big = gzipped(b);
  std::string badCheck = one;
  badCheck[badCheck.size() - 6] ^= 0x01;  // the CRC-32 in the trailer
  std::string badLength = one;
  badLength[badLength.size() - 2] ^= 0x01;  // ISIZE
  std::string badData = big;
  badData[big.size() / 2] ^= 0x55;
  std::string badMethod = one;
  badMethod[2] = 0x07;  // compression method other than deflate
  struct Case {
    const char* name;
    std::string file;
    std::string data;     // what is handed out (a prefix of it, when damaged)
    bool wholeData;       // all of data is handed out, not only a prefix
    GzipProblem problem;  // what ends it
  };
  const Case cases[] = {
      {"one member", one, a, true, GzipProblem::None},
      {"two members", one + big, a + b, true, GzipProblem::None},
      {"an empty member between two", one + gzipped("") + one, a + a, true, GzipProblem::None},
      {"an empty member last", one + gzipped(""), a, true, GzipProblem::None},
      {"only an empty member", gzipped(""), "", true, GzipProblem::None},
      {"no member at all", "", "", true, GzipProblem::CutShort},
      {"cut inside the header", one.substr(0, 5), "", true, GzipProblem::CutShort},
      {"cut inside the data", big.substr(0, big.size() / 2), b, false, GzipProblem::CutShort},
      {"cut inside the trailer", one.substr(0, one.size() - 3), a, true, GzipProblem::CutShort},
      {"second member cut", one + big.substr(0, 40), a + b, false, GzipProblem::CutShort},
      {"wrong CRC-32", badCheck, a, true, GzipProblem::Damaged},
      {"wrong length", badLength, a, true, GzipProblem::Damaged},
      {"damaged data", badData, b, false, GzipProblem::Damaged},
      {"unknown method", badMethod, "", true, GzipProblem::Damaged},
      {"second member with a bad header", one + std::string("\x1f\x8b\x09\x00garbage", 11), a, true,
       GzipProblem::Damaged},
      {"text behind the last member", one + "junk\n", a, true, GzipProblem::TrailingBytes},
      // Zero padding up to the end of the file ends the data as gzip ends
      // it; anything behind the zeros does not, a member neither. Past
      // 256 KiB the zeros take more than one read.
      {"one zero byte behind the last member", one + zeros(1), a, true, GzipProblem::None},
      {"512 zero bytes behind the last member", one + big + zeros(512), a + b, true, GzipProblem::None},
      {"4096 zero bytes behind the last member", one + zeros(4096), a, true, GzipProblem::None},
      {"zero padding longer than a read", one + zeros(300000), a, true, GzipProblem::None},
      {"zero bytes behind an empty member", gzipped("") + zeros(512), "", true, GzipProblem::None},
      {"a byte behind zero padding", one + zeros(512) + "x", a, true, GzipProblem::TrailingBytes},
      {"a member behind zero padding", one + zeros(512) + one, a, true, GzipProblem::TrailingBytes},
      {"a byte behind zero padding longer than a read", one + zeros(300000) + "\n", a, true,
       GzipProblem::TrailingBytes},
      {"a zero byte behind text behind the last member", one + "x" + zeros(1), a, true, GzipProblem::TrailingBytes},
      {"zero bytes first", zeros(2) + one, "", true, GzipProblem::TrailingBytes},
      {"half a magic behind the last member", one + "\x1f", a, true, GzipProblem::TrailingBytes},
      {"a plain log", a, "", true, GzipProblem::TrailingBytes},
  };
  for (const Case& c : cases) {
    for (std::size_t capacity : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 20}) {
      for (std::size_t taken : {std::size_t{0}, std::size_t{1}, std::size_t{3}, c.file.size()}) {
        if (taken > c.file.size()) continue;
        SCOPED_TRACE(std::string(c.name) + ", buffer " + std::to_string(capacity) + ", first " + std::to_string(taken) +
                     " bytes already read");
        const int fd = openWith(c.file);
        ASSERT_EQ(static_cast<off_t>(taken), ::lseek(fd, static_cast<off_t>(taken), SEEK_SET));
        const Outcome outcome = readAll(fd, std::string_view(c.file).substr(0, taken), capacity);
        EXPECT_EQ(c.problem, outcome.last.problem);
        EXPECT_EQ(c.problem == GzipProblem::None ? 0 : EBADMSG, outcome.last.error);
        if (c.wholeData) {
          EXPECT_EQ(c.data, outcome.bytes);
        } else if (c.problem != GzipProblem::Damaged) {
          EXPECT_EQ(c.data.substr(0, outcome.bytes.size()), outcome.bytes);
        }
      }
    }
  }
}

// A caller that stops early never meets the damage behind what it took,
// and a buffer of one byte gets one byte a read.
TEST_F(GzipSourceTest, StopsWhereTheCallerStops) {
  const std::string text = logText(2000);
  const int fd = openWith(gzipped(text) + "junk behind the member");
  GzipSourcePointer source = openGzipSource(fd, "");
  char byte = 0;
  const GzipRead first = readGzip(*source, &byte, 1);
  EXPECT_EQ(1u, first.size);
  EXPECT_EQ(text[0], byte);
  char block[100];
  const GzipRead second = readGzip(*source, block, sizeof block);
  EXPECT_EQ(GzipProblem::None, second.problem);
  EXPECT_EQ(text.substr(1, second.size), std::string(block, second.size));
}

// A problem is final: every later read gives it again, nothing more.
TEST_F(GzipSourceTest, AProblemStays) {
  const int fd = openWith(gzipped("abc") + "junk");
  GzipSourcePointer source = openGzipSource(fd, "");
  char buffer[16];
  EXPECT_EQ(3u, readGzip(*source, buffer, sizeof buffer).size);
  for (int i = 0; i < 3; ++i) {
    const GzipRead read = readGzip(*source, buffer, sizeof buffer);
    EXPECT_EQ(0u, read.size);
    EXPECT_EQ(GzipProblem::TrailingBytes, read.problem);
    EXPECT_EQ(EBADMSG, read.error);
  }
}

TEST_F(GzipSourceTest, AFailedReadIsReportedWithItsError) {
  const int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_LE(0, fd);
  fds.push_back(fd);
  const Outcome outcome = readAll(fd, "", 64);
  EXPECT_EQ(GzipProblem::ReadFailed, outcome.last.problem);
  EXPECT_EQ(EISDIR, outcome.last.error);
}

// A pipe gives the compressed bytes in pieces as small as the writer's:
// members, their headers, the magic between them and zero padding split
// anywhere.
TEST_F(GzipSourceTest, APipeInSmallPieces) {
  const std::string a = logText(500);
  const std::string b = logText(70);
  const std::string members = gzipped(a) + gzipped("") + gzipped(b);
  struct Case {
    const char* name;
    std::string file;
    GzipProblem problem;
  };
  const Case cases[] = {
      {"members", members, GzipProblem::None},
      {"zero padding", members + zeros(4096), GzipProblem::None},
      {"one zero byte", members + zeros(1), GzipProblem::None},
      {"a byte behind zero padding", members + zeros(512) + "x", GzipProblem::TrailingBytes},
      {"a member behind zero padding", members + zeros(512) + gzipped(b), GzipProblem::TrailingBytes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int ends[2];
    ASSERT_EQ(0, ::pipe(ends));
    std::thread writer([&] {
      for (std::size_t at = 0; at < c.file.size(); at += 3) {
        const std::size_t piece = std::min<std::size_t>(3, c.file.size() - at);
        if (::write(ends[1], c.file.data() + at, piece) != static_cast<ssize_t>(piece)) break;
      }
      ::close(ends[1]);
    });
    const Outcome outcome = readAll(ends[0], "", 4096);
    writer.join();
    ::close(ends[0]);
    EXPECT_EQ(c.problem, outcome.last.problem);
    EXPECT_EQ(a + b, outcome.bytes);
  }
}

}  // namespace
