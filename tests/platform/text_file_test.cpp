#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <future>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/byte_source.h"
#include "platform/platform.h"
#include "platform/text_file.h"
#include "support/gzipped.h"
#include "support/model_lines.h"
#include "support/temp_dir.h"

namespace {

// A scratch directory per test, removed afterwards.
class TextFileTest : public testing::Test {
 protected:
  std::string writeFile(const std::string& name, const std::string& bytes) {
    const std::filesystem::path path = dir / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  TempDir dir{"voql-textfile"};
};

// How a file is read: as the configuration is, or ahead by a thread of
// the reader's own, as the log is (with a caller's work that marks each
// block, or with none, the reader marking it).
enum class Reading { Plain, Ahead, AheadWithoutWork };

// As the configuration is read: the bytes as they are, on the caller's
// thread.
TextFileReading plainReading(std::size_t blockSize) {
  return TextFileReading{.blockSize = blockSize, .detectGzip = false, .blocksHeld = 1, .work = BlockWork{}};
}

// Blocks held at once when reading ahead.
constexpr std::size_t BlocksHeld = 4;
// The size the log is read in.
constexpr std::size_t LargeBlock = 256 * 1024;

// What the work on each block was given, per slot: a copy of the bytes,
// and the marks it handed back.
struct BlockRecorder {
  std::array<std::string, BlocksHeld> bytes;
  std::array<std::vector<std::uint64_t>, BlocksHeld> marks;
  int waited = 0;  // blocks the caller was waiting for as they were marked
};

BlockMarks recordBlock(void* context, std::size_t slot, std::string_view bytes, const std::atomic<bool>& callerWaits) {
  auto* const recorder = static_cast<BlockRecorder*>(context);
  if (callerWaits.load()) ++recorder->waited;
  recorder->bytes[slot] = std::string(bytes);
  recorder->marks[slot].assign(lineEndWords(bytes.size()), ~std::uint64_t{0});
  return markLineEnds(bytes, recorder->marks[slot].data());
}

bool openReading(Reading reading, const std::string& path, std::size_t bufferSize, BlockRecorder* recorder,
                 TextFile* file, int* osError) {
  // Reading ahead, as the log is read: gzip detected.
  const auto ahead = [&](BlockWork work) {
    return TextFileReading{.blockSize = bufferSize, .detectGzip = true, .blocksHeld = BlocksHeld, .work = work};
  };
  switch (reading) {
    case Reading::Plain:
      return openTextFile(path, plainReading(bufferSize), file, osError);
    case Reading::Ahead:
      return openTextFile(path, ahead(BlockWork{.mark = recordBlock, .context = recorder}), file, osError);
    case Reading::AheadWithoutWork:
      return openTextFile(path, ahead(BlockWork{}), file, osError);
  }
  return false;
}

// Reading ahead: the work on the block the reader is in was done on
// exactly its bytes, in the slot the reader names.
void expectWorkOnThisBlock(Reading reading, const TextFile& file, const BlockRecorder& recorder) {
  const TextBlock block = currentTextBlock(&file);
  if (reading == Reading::Ahead && !block.bytes.empty()) {
    EXPECT_EQ(recorder.bytes[block.slot], block.bytes);
  }
}

// Every line of the file the way the configuration reader takes them:
// nothing at all for a file that is at its end from the start.
std::vector<std::string> readAllLines(const std::string& path, std::size_t bufferSize,
                                      Reading reading = Reading::Plain) {
  BlockRecorder recorder;
  TextFile file;
  int osError = 0;
  EXPECT_TRUE(openReading(reading, path, bufferSize, &recorder, &file, &osError)) << osError;
  std::vector<std::string> lines;
  while (!textFileAtEnd(&file)) {
    std::string_view line;
    readTextLine(&file, &line);
    expectWorkOnThisBlock(reading, file, recorder);
    lines.emplace_back(line);
  }
  closeTextFile(&file);
  return lines;
}

// The same, but whole lines taken a block at a time wherever the reader
// has some (as the scan takes them), read one by one from their bytes; the
// lines between, and the line read before, are as readTextLine leaves
// them.
std::vector<std::string> readTakingWholeLines(const std::string& path, std::size_t bufferSize, Reading reading) {
  BlockRecorder recorder;
  TextFile file;
  int osError = 0;
  EXPECT_TRUE(openReading(reading, path, bufferSize, &recorder, &file, &osError)) << osError;
  std::vector<std::string> lines;
  while (!textFileAtEnd(&file)) {
    const TextBlock block = currentTextBlock(&file);
    if (block.wholeEnd > block.next) {
      const std::string_view whole = block.bytes.substr(block.next, block.wholeEnd - block.next);
      // Whole lines: ended by an LF or a CR whose LF, if any, is taken too.
      EXPECT_TRUE(whole.back() == '\n' || (whole.back() == '\r' && block.wholeEnd < block.bytes.size() &&
                                            block.bytes[block.wholeEnd] != '\n'));
      for (const std::string& line : modelLines(whole)) lines.push_back(line);
      const std::string tailBefore(lastLineTail(&file));
      const std::uint64_t lengthBefore = lastLineLength(&file);
      passWholeLines(&file);
      EXPECT_EQ(tailBefore, lastLineTail(&file));
      EXPECT_EQ(lengthBefore, lastLineLength(&file));
      if (textFileAtEnd(&file)) break;
    }
    std::string_view line;
    readTextLine(&file, &line);
    lines.emplace_back(line);
  }
  closeTextFile(&file);
  return lines;
}

struct LineCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

const std::string Long255(255, 'x');

// Buffer sizes that put every line end on a fill boundary somewhere,
// plus the log's real read size.
const std::size_t BufferSizes[] = {1, 2, 3, 7, 256, 4097, 32760, LargeBlock};

// Lines of 1 to 150 characters ended in turn by LF, CR LF and CR, so that
// each kind of line end, and both bytes of a CR LF, fall on every bit of a
// line-end bitmap word and on every fill boundary of the small buffers.
LineCase everyLineEndAtEveryOffset() {
  LineCase c{"every line end at every offset", "", {}};
  const char* const ends[] = {"\n", "\r\n", "\r"};
  for (std::size_t length = 1; length <= 150; ++length) {
    const std::string text = "y" + std::string(length - 1, 'x');
    c.bytes += text + ends[length % 3];
    c.lines.push_back(text);
  }
  return c;
}

TEST_F(TextFileTest, LineEndsCtrlZAndLongLines) {
  const LineCase cases[] = {
      everyLineEndAtEveryOffset(),
      {"lf", "alpha\nbeta\n", {"alpha", "beta"}},
      {"crlf", "alpha\r\nbeta\r\n", {"alpha", "beta"}},
      {"cr", "alpha\rbeta\r", {"alpha", "beta"}},
      {"mixed", "a\rb\r\nc\nd", {"a", "b", "c", "d"}},
      {"lf then crlf is two line ends", "a\n\r\nb", {"a", "", "b"}},
      {"cr cr lf is two line ends", "a\r\r\nb", {"a", "", "b"}},
      {"lf cr is two line ends", "a\n\rb", {"a", "", "b"}},
      {"empty first line as binkd writes", "\n+ 16 Dec line\n", {"", "+ 16 Dec line"}},
      {"empty lines at the end", "a\n\n\n", {"a", "", ""}},
      {"no line end at all", "LOGFILE x", {"LOGFILE x"}},
      {"empty file", "", {}},
      {"only a line end", "\r\n", {""}},
      {"ctrl-z ends the file", "a\r\nb\x1a" "c\r\nd\r\n", {"a", "b"}},
      {"ctrl-z at the start", "\x1a" "a\n", {}},
      {"ctrl-z after the last line end", "a\r\n\x1a", {"a"}},
      {"nul bytes belong to the line", std::string("a\0b\n\0\n", 6), {std::string("a\0b", 3), std::string(1, '\0')}},
      {"high bytes and tabs kept", "\xdf\t\xff\n", {"\xdf\t\xff"}},
      {"255 characters kept whole", Long255 + "\nnext", {Long255, "next"}},
      {"256 characters cut to 255", Long255 + "y\nnext", {Long255, "next"}},
      {"a 1 MB line cut to 255", std::string(1 << 20, 'x') + "\r\nnext\r\n", {Long255, "next"}},
      {"a long line without a line end", std::string(1000, 'x'), {Long255}},
      {"a long line ended by ctrl-z", std::string(300, 'x') + "\x1a" "more", {Long255}},
  };
  for (const LineCase& c : cases) {
    const std::string path = writeFile("lines.txt", c.bytes);
    for (const std::size_t bufferSize : BufferSizes) {
      // Tiny buffers on the megabyte line only cost time.
      if (bufferSize < 256 && c.bytes.size() > 65536) continue;
      SCOPED_TRACE(testing::Message() << c.name << ", buffer " << bufferSize);
      EXPECT_EQ(c.lines, readAllLines(path, bufferSize));
      EXPECT_EQ(c.lines, readAllLines(path, bufferSize, Reading::Ahead));
      EXPECT_EQ(c.lines, readAllLines(path, bufferSize, Reading::AheadWithoutWork));
      for (const Reading reading : {Reading::Plain, Reading::Ahead, Reading::AheadWithoutWork}) {
        EXPECT_EQ(c.lines, readTakingWholeLines(path, bufferSize, reading));
      }
    }
  }
}

// A log whose bytes start with the gzip magic is read decompressed,
// whatever its name, from a regular file (the thread reads it) and from a
// pipe (the caller does): the lines are those of the plain log.
TEST_F(TextFileTest, GzippedLogGivesThePlainLines) {
  std::string numbered;
  std::vector<std::string> numberedLines;
  for (int i = 0; i < 20000; ++i) {
    numberedLines.push_back("+ 01 Dec 00:00:00 [1001] line " + std::to_string(i * 7919 % 10007));
    numbered += numberedLines.back() + "\r\n";
  }
  const LineCase cases[] = {
      everyLineEndAtEveryOffset(),
      {"lf", "alpha\nbeta\n", {"alpha", "beta"}},
      {"no line end at all", "LOGFILE x", {"LOGFILE x"}},
      {"empty member", "", {}},
      {"ctrl-z ends the file", "a\r\nb\x1a" "c\r\nd\r\n", {"a", "b"}},
      {"a 1 MB line cut to 255", std::string(1 << 20, 'x') + "\r\nnext\r\n", {Long255, "next"}},
      {"many fills of lines", numbered, numberedLines},
  };
  for (const LineCase& c : cases) {
    const std::string packed = gzipped(c.bytes);
    const std::string path = writeFile("binkd.1", packed);
    for (const std::size_t bufferSize : {std::size_t{1}, std::size_t{7}, std::size_t{4097}, LargeBlock}) {
      if (bufferSize < 256 && c.bytes.size() > 65536) continue;
      SCOPED_TRACE(testing::Message() << c.name << ", buffer " << bufferSize);
      EXPECT_EQ(c.lines, readAllLines(path, bufferSize, Reading::Ahead));
    }
    // Through a pipe: small enough compressed that the writer never waits
    // for a reader that stopped at a Ctrl-Z.
    ASSERT_LT(packed.size(), 65536u);
    const std::string fifo = (dir / "binkd.fifo").string();
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << packed; });
    SCOPED_TRACE(testing::Message() << c.name << ", pipe");
    EXPECT_EQ(c.lines, readAllLines(fifo, 4097, Reading::Ahead));
    writer.join();
    std::filesystem::remove(fifo);
  }
  // Members one after another read as one text, as zcat reads them; a
  // single byte of the magic is a plain log.
  const std::string twoMembers = writeFile("binkd.2.gz", gzipped("alpha\nbe") + gzipped("ta\ngamma\n"));
  EXPECT_EQ((std::vector<std::string>{"alpha", "beta", "gamma"}), readAllLines(twoMembers, 4097, Reading::Ahead));
  const std::string oneByte = writeFile("binkd.log", "\x1f");
  EXPECT_EQ(std::vector<std::string>{"\x1f"}, readAllLines(oneByte, 4097, Reading::Ahead));
}

// A damaged gzip log ends the run through the I/O error report when the
// damage is met before the first Ctrl-Z; behind it, it is never met.
TEST_F(TextFileTest, DamagedGzipLog) {
  std::string text;
  for (int i = 0; i < 30000; ++i) text += "+ 01 Dec 00:00:00 [1001] line " + std::to_string(i) + "\n";
  const std::string packed = gzipped(text);
  std::string corrupted = packed;
  for (std::size_t i = packed.size() / 2; i < packed.size() / 2 + 16; ++i) corrupted[i] = '\x55';
  std::string badCheck = packed;
  badCheck[packed.size() - 8] = static_cast<char>(badCheck[packed.size() - 8] ^ 1);
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case damaged[] = {
      {"cut short", packed.substr(0, packed.size() / 2)},
      {"corrupted", corrupted},
      {"a wrong check at the end", badCheck},
      {"trailing bytes that start no member", packed + "junk"},
  };
  const int expectedCode = std::string(PlatformLabel) == "DOS" ? 100 : 74;
  for (const Case& c : damaged) {
    SCOPED_TRACE(c.name);
    const std::string path = writeFile("damaged.log", c.bytes);
    EXPECT_EXIT(
        {
          ::dup2(2, 1);
          readAllLines(path, 4097, Reading::Ahead);
          std::_Exit(0);
        },
        testing::ExitedWithCode(expectedCode), "damaged.log\": Bad message");
  }
  // The same damage behind a Ctrl-Z early in the text.
  const std::string ended = gzipped("a\r\n\x1a" + text);
  const Case behindCtrlZ[] = {
      {"cut short", ended.substr(0, ended.size() / 2)},
      {"trailing bytes", ended + "junk"},
  };
  for (const Case& c : behindCtrlZ) {
    SCOPED_TRACE(c.name);
    const std::string path = writeFile("ended.log", c.bytes);
    for (const std::size_t bufferSize : {std::size_t{7}, std::size_t{4097}, LargeBlock}) {
      EXPECT_EQ(std::vector<std::string>{"a"}, readAllLines(path, bufferSize, Reading::Ahead));
    }
  }
}

// Every line's last up to 255 characters, read beside the line itself; its
// whole length goes to *lengths when asked for.
std::vector<std::string> readAllTails(const std::string& path, std::size_t bufferSize,
                                      std::vector<std::size_t>* lengths = nullptr) {
  TextFile file;
  int osError = 0;
  EXPECT_TRUE(openTextFile(path, plainReading(bufferSize), &file, &osError)) << osError;
  EXPECT_EQ("", lastLineTail(&file));
  std::vector<std::string> tails;
  while (!textFileAtEnd(&file)) {
    std::string_view line;
    readTextLine(&file, &line);
    const std::string_view tail = lastLineTail(&file);
    // A short line's tail is the line itself, both valid at once.
    if (line.size() < 255) {
      EXPECT_EQ(line, tail);
    }
    tails.emplace_back(tail);
    if (lengths != nullptr) lengths->push_back(static_cast<std::size_t>(lastLineLength(&file)));
  }
  closeTextFile(&file);
  return tails;
}

// n bytes whose every position shows: a..z repeated, so a tail taken from
// the wrong offset does not match.
std::string patterned(std::size_t n) {
  std::string text(n, ' ');
  for (std::size_t i = 0; i < n; ++i) text[i] = static_cast<char>('a' + i % 26);
  return text;
}
std::string lastOf(const std::string& text, std::size_t n) { return text.substr(text.size() - n); }

TEST_F(TextFileTest, LastLineTailIsTheLinesEnd) {
  const std::string p254 = patterned(254), p255 = patterned(255), p256 = patterned(256),
                    p509 = patterned(509), p510 = patterned(510), p511 = patterned(511),
                    p1000 = patterned(1000), p1M = patterned(1 << 20);
  const LineCase cases[] = {
      {"short lines whole", "alpha\nbeta\r\ngamma\r", {"alpha", "beta", "gamma"}},
      {"empty lines empty", "\n\r\n\r\rx\n", {"", "", "", "", "x"}},
      {"cr cr lf", "a\r\r\nb", {"a", "", "b"}},
      {"nul bytes kept", std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
      {"254 whole", p254 + "\n" + "next\n", {p254, "next"}},
      {"255 whole", p255 + "\r\n" + "next\n", {p255, "next"}},
      {"256: the last 255", p256 + "\n" + "next\n", {lastOf(p256, 255), "next"}},
      {"509", p509 + "\r\n", {lastOf(p509, 255)}},
      {"510", p510 + "\r", {lastOf(p510, 255)}},
      {"511", p511 + "\n", {lastOf(p511, 255)}},
      {"1000 then short", p1000 + "\nab\n", {lastOf(p1000, 255), "ab"}},
      {"a 1 MB line", p1M + "\r\nnext\r\n", {lastOf(p1M, 255), "next"}},
      {"long line without a line end", p1000, {lastOf(p1000, 255)}},
      {"long line ended by ctrl-z", p511 + "\x1a" "more", {lastOf(p511, 255)}},
      {"short line ended by ctrl-z", "abc\x1a" "more", {"abc"}},
      {"short line then long line", "x\n" + p256 + "\n", {"x", lastOf(p256, 255)}},
  };
  const std::size_t tailBufferSizes[] = {1, 2, 3, 7, 64, 254, 255, 256, 257, 4097, LargeBlock};
  for (const LineCase& c : cases) {
    const std::string path = writeFile("tails.txt", c.bytes);
    for (const std::size_t bufferSize : tailBufferSizes) {
      if (bufferSize < 256 && c.bytes.size() > 65536) continue;
      SCOPED_TRACE(testing::Message() << c.name << ", buffer " << bufferSize);
      std::vector<std::size_t> lengths;
      EXPECT_EQ(c.lines, readAllTails(path, bufferSize, &lengths));
      std::vector<std::size_t> wholeLengths;
      for (const std::string& line : modelWholeLines(c.bytes)) wholeLengths.push_back(line.size());
      EXPECT_EQ(wholeLengths, lengths);
    }
  }
}

TEST(LineEndMarks, CrLfAndCtrlZOnlyThenTheStopBit) {
  // Neighbours of the three bytes in the bits a vector form plays with.
  const std::string bytes = "a\nb\rc\x1a" "\x8a\x9a\x2a\x3a\x0b\x1b\x0d\x1a";
  std::uint64_t words[lineEndWords(14)] = {~std::uint64_t{0}, ~std::uint64_t{0}, ~std::uint64_t{0}};
  const BlockMarks marks = markLineEnds(bytes, words);
  EXPECT_EQ(words, marks.lineEnds);
  EXPECT_EQ((std::uint64_t{1} << 1) | (std::uint64_t{1} << 3) | (std::uint64_t{1} << 5) |
                (std::uint64_t{1} << 12) | (std::uint64_t{1} << 13) | (std::uint64_t{1} << 14),
            words[0]);
  EXPECT_EQ(0u, words[1]);
  EXPECT_EQ(0u, words[2]);
  EXPECT_EQ(5u, marks.firstFileEnd);
}

TEST(LineEndMarks, StopBitAndFirstCtrlZAtEverySize) {
  for (std::size_t size = 0; size <= 200; ++size) {
    SCOPED_TRACE(size);
    std::string bytes(size, 'x');
    if (size > 70) bytes[70] = '\x1a';
    std::vector<std::uint64_t> words(lineEndWords(size), ~std::uint64_t{0});
    const BlockMarks marks = markLineEnds(bytes, words.data());
    EXPECT_EQ(size > 70 ? 70u : size, marks.firstFileEnd);
    for (std::size_t i = 0; i < words.size() * 64; ++i) {
      const bool set = (words[i / 64] >> (i % 64) & 1) != 0;
      ASSERT_EQ(i == size || (size > 70 && i == 70), set) << "bit " << i;
    }
  }
}

// Where a block's whole lines end: behind the last LF, or CR with its LF,
// before the first Ctrl-Z; a CR that is the block's last byte may have its
// LF in the next block, so its line is not yet whole.
TEST(TextBlockRules, WholeLinesEndAndLineBreaks) {
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t wholeEnd;
  };
  const Case cases[] = {
      {"empty", "", 0},
      {"no line end", "abc", 0},
      {"lf at the end", "a\nb\n", 4},
      {"a line after the last lf", "a\nbc", 2},
      {"crlf at the end", "a\r\n", 3},
      {"cr at the end", "a\nb\r", 2},
      {"the only line end a cr at the end", "ab\r", 0},
      {"cr cr at the end", "a\r\r", 2},
      {"lf cr at the end", "a\n\r", 2},
      {"cr before the last byte", "a\rb", 2},
      {"ctrl-z: nothing behind it", "a\nb\n\x1a" "c\n", 4},
      {"ctrl-z first", "\x1a" "a\n", 0},
      {"cr right before a ctrl-z", "a\r\x1a", 2},
      {"far back", "a\n" + std::string(300, 'x'), 2},
      {"far back across words", "a\n" + std::string(300, 'x') + "\r", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint64_t> words(lineEndWords(c.bytes.size()));
    const BlockMarks marks = markLineEnds(c.bytes, words.data());
    EXPECT_EQ(c.wholeEnd, wholeLinesEnd(c.bytes, marks));
    // Every position's next break is its first CR, LF or Ctrl-Z, or the size.
    for (std::size_t from = 0; from <= c.bytes.size(); ++from) {
      const std::size_t found = c.bytes.find_first_of(std::string("\r\n\x1a", 3), from);
      ASSERT_EQ(found == std::string::npos ? c.bytes.size() : found, nextLineBreak(marks.lineEnds, from)) << from;
    }
  }
}

TEST_F(TextFileTest, ReadingAtTheEndDeliversEmptyLines) {
  // The scanner reads a first line even from an empty file.
  const std::string path = writeFile("empty.log", "");
  TextFile file;
  int osError = 0;
  ASSERT_TRUE(openTextFile(path, plainReading(4097), &file, &osError));
  EXPECT_TRUE(textFileAtEnd(&file));
  std::string_view line = "not touched";
  readTextLine(&file, &line);
  EXPECT_EQ("", line);
  EXPECT_EQ("", lastLineTail(&file));
  EXPECT_TRUE(textFileAtEnd(&file));
  closeTextFile(&file);
}

TEST_F(TextFileTest, LineStaysValidUntilTheNextRead) {
  const std::string path = writeFile("two.txt", "first line\nsecond line\n");
  TextFile file;
  int osError = 0;
  ASSERT_TRUE(openTextFile(path, plainReading(4097), &file, &osError));
  std::string_view first;
  readTextLine(&file, &first);
  EXPECT_FALSE(textFileAtEnd(&file));
  EXPECT_EQ("first line", first);
  std::string_view second;
  readTextLine(&file, &second);
  EXPECT_EQ("second line", second);
  closeTextFile(&file);
}

TEST_F(TextFileTest, OpenFailures) {
  TextFile file;
  int osError = 0;
  EXPECT_FALSE(openTextFile((dir / "missing.cfg").string(), plainReading(4097), &file, &osError));
  EXPECT_EQ(ENOENT, osError);

  // A directory is refused at open, not at the first read.
  std::filesystem::create_directory(dir / "logs");
  osError = 0;
  EXPECT_FALSE(openTextFile((dir / "logs").string(), plainReading(4097), &file, &osError));
  EXPECT_EQ(EISDIR, osError);

  if (::geteuid() != 0) {
    const std::string locked = writeFile("locked.cfg", "LOGFILE x\n");
    ::chmod(locked.c_str(), 0);
    osError = 0;
    EXPECT_FALSE(openTextFile(locked, plainReading(4097), &file, &osError));
    EXPECT_EQ(EACCES, osError);
  }
}

TEST_F(TextFileTest, BackslashesAreDirectorySeparators) {
  std::filesystem::create_directory(dir / "fido");
  writeFile("fido/week.cfg", "LOGFILE x\r\n");
  const std::string dosStyle = dir.string() + "\\fido\\week.cfg";
  EXPECT_EQ(dir.string() + "/fido/week.cfg", hostPath(dosStyle));
  EXPECT_EQ(std::vector<std::string>{"LOGFILE x"}, readAllLines(dosStyle, 4097));
}

TEST_F(TextFileTest, ReadFailureEndsTheRunThroughTheReport) {
  // Reading /proc/self/mem at offset 0 fails with EIO: a real read error.
  // It is a regular file, so reading ahead meets it on the thread, and the
  // reader reports it where the failed fill would be.
  const int expectedCode = std::string(PlatformLabel) == "DOS" ? 100 : 74;
  for (const Reading reading : {Reading::Plain, Reading::Ahead}) {
    EXPECT_EXIT(
        {
          ::dup2(2, 1);
          BlockRecorder recorder;
          TextFile file;
          int osError = 0;
          if (!openReading(reading, "/proc/self/mem", 4097, &recorder, &file, &osError)) std::_Exit(9);
          std::string_view line;
          readTextLine(&file, &line);
          std::_Exit(0);
        },
        testing::ExitedWithCode(expectedCode), "/proc/self/mem\": Input/output error");
  }
}

// A pipe is read without the thread (a read there may wait for ever), the
// work done at each fill all the same.
TEST_F(TextFileTest, PipeIsReadAheadOfNothingButGetsItsWork) {
  const std::string path = (dir / "binkd.fifo").string();
  ASSERT_EQ(0, ::mkfifo(path.c_str(), 0600));
  std::string bytes;
  std::vector<std::string> lines;
  for (int i = 0; i < 2000; ++i) {
    lines.push_back("+ 01 Dec 00:00:00 [1001] line " + std::to_string(i));
    bytes += lines.back() + "\n";
  }
  std::thread writer([&] { std::ofstream(path, std::ios::binary) << bytes; });
  EXPECT_EQ(lines, readAllLines(path, 4097, Reading::Ahead));
  writer.join();
  // The work runs on the caller's thread: the caller waits for every block.
  std::thread again([&] { std::ofstream(path, std::ios::binary) << bytes; });
  BlockRecorder recorder;
  TextFile file;
  int osError = 0;
  ASSERT_TRUE(openReading(Reading::Ahead, path, 4097, &recorder, &file, &osError));
  while (!textFileAtEnd(&file)) {
    std::string_view line;
    readTextLine(&file, &line);
    EXPECT_EQ(0u, currentTextBlock(&file).slot);
  }
  closeTextFile(&file);
  again.join();
  EXPECT_GE(recorder.waited, static_cast<int>(bytes.size() / 4097));
}

// The threads of this process.
std::size_t threadCount() {
  const std::filesystem::directory_iterator tasks("/proc/self/task");
  return static_cast<std::size_t>(std::distance(begin(tasks), end(tasks)));
}

// A file shorter than oneBlockBelow is read without the thread, in one
// block, the work done on the caller's thread, and read on to its new end
// when it grows after the opening; one of that size or longer is read
// ahead as before. Either way it gives its lines. The blocks are smaller
// than the files read ahead, which fill more blocks than are held: their
// thread then waits for the caller while the threads are counted, rather
// than meeting the end and leaving first.
TEST_F(TextFileTest, SmallFileIsReadInOneBlockWithoutTheThread) {
  struct Case {
    const char* name;
    std::size_t size;  // of the file when it is opened
    bool readAhead;
  };
  constexpr std::size_t Below = 4096;
  constexpr std::size_t Block = 512;
  static_assert(Below / Block > BlocksHeld);
  const Case cases[] = {
      {"empty", 0, false},
      {"one line", 40, false},
      {"one byte short", Below - 1, false},
      {"as long", Below, true},
      {"longer", 3 * Below, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes;
    for (int i = 0; bytes.size() < c.size; ++i) bytes += "+ 01 Dec 00:00:00 [1001] line " + std::to_string(i) + "\n";
    bytes.resize(c.size, 'x');
    const std::string grown = "+ 01 Dec 00:00:09 [1002] written after the opening\n";
    const std::string path = writeFile("binkd.log", bytes);
    BlockRecorder recorder;
    TextFile file;
    int osError = 0;
    const std::size_t threadsBefore = threadCount();
    ASSERT_TRUE(openTextFile(path,
                             TextFileReading{.blockSize = Block,
                                             .detectGzip = true,
                                             .blocksHeld = BlocksHeld,
                                             .work = BlockWork{.mark = recordBlock, .context = &recorder},
                                             .oneBlockBelow = Below},
                             &file, &osError));
    EXPECT_EQ(threadsBefore + (c.readAhead ? 1 : 0), threadCount());
    // Read ahead, the thread may have met the end before the file grew.
    if (!c.readAhead) std::ofstream(path, std::ios::binary | std::ios::app) << grown;
    std::vector<std::string> lines;
    while (!textFileAtEnd(&file)) {
      std::string_view line;
      readTextLine(&file, &line);
      if (!c.readAhead) {
        EXPECT_EQ(0u, currentTextBlock(&file).slot);
      }
      lines.emplace_back(line);
    }
    closeTextFile(&file);
    EXPECT_EQ(modelLines(c.readAhead ? bytes : bytes + grown), lines);
  }
}

// Closing while the thread is ahead (a Ctrl-Z ended the text early, or the
// caller stopped) stops the thread and ends the reading cleanly.
TEST_F(TextFileTest, ClosingEarlyStopsTheReadingThread) {
  std::string bytes = "first\n\x1Asecond\n";
  bytes += std::string(1 << 20, 'x');
  const std::string path = writeFile("early.log", bytes);
  EXPECT_EQ(std::vector<std::string>{"first"}, readAllLines(path, 4096, Reading::Ahead));
  BlockRecorder recorder;
  TextFile file;
  int osError = 0;
  ASSERT_TRUE(openReading(Reading::Ahead, path, 4096, &recorder, &file, &osError));
  closeTextFile(&file);
}

// A file system whose reads past an offset never answer (a stalled network
// mount), until the test lets them: installed as the byte source hook.
struct Stall {
  std::atomic<std::uint64_t> from{0};
  std::atomic<bool> released{false};
  std::atomic<int> started{0};   // reads that met the stall
  std::atomic<int> finished{0};  // of them, the ones that returned
};
Stall stall;

ByteRead stallingRead(ByteSource& source, char* buffer, std::size_t capacity) {
  const std::uint64_t from = stall.from.load();
  if (source.delivered >= from) {
    ++stall.started;
    while (!stall.released.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const ByteRead got = source.next(source, buffer, capacity);
    ++stall.finished;
    return got;
  }
  const std::uint64_t room = from - source.delivered;
  return source.next(source, buffer, capacity < room ? capacity : static_cast<std::size_t>(room));
}

// Reads behind the stall offset hang until released; the hook is set for
// the test and cleared after, once every stalled read has returned.
class StalledReadTest : public TextFileTest {
 protected:
  void stallFrom(std::uint64_t offset) {
    stall.from = offset;
    stall.released = false;
    stall.started = 0;
    stall.finished = 0;
    setByteSourceHookForTests(stallingRead);
  }
  void TearDown() override {
    stall.released = true;
    while (stall.finished.load() < stall.started.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    setByteSourceHookForTests(nullptr);
  }
  // Runs work on a thread of its own and tells whether it ended within the
  // bound a hang exceeds; a hang is ended by releasing the stall.
  static bool endsInTime(const std::function<void()>& work) {
    std::packaged_task<void()> task(work);
    std::future<void> done = task.get_future();
    std::thread runner(std::move(task));
    const bool inTime = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    stall.released = true;
    runner.join();
    return inTime;
  }
};

// The reading thread reads no further than the fill with the first Ctrl-Z:
// what lies behind it may never answer.
TEST_F(StalledReadTest, NoReadBehindTheFirstCtrlZ) {
  const std::string path = writeFile("binkd.log", "a\r\nb\x1a" + std::string(1 << 20, 'x'));
  for (const std::size_t bufferSize : {std::size_t{4}, std::size_t{4096}, LargeBlock}) {
    SCOPED_TRACE(testing::Message() << "buffer " << bufferSize);
    stallFrom(300);
    std::vector<std::string> lines;
    EXPECT_TRUE(endsInTime([&] { lines = readAllLines(path, bufferSize, Reading::Ahead); }));
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), lines);
    EXPECT_EQ(0, stall.started.load());
  }
  // gzipped, the same.
  const std::string packed = writeFile("binkd.2.gz", gzipped("a\r\nb\x1a" + std::string(1 << 20, 'x')));
  stallFrom(300);
  std::vector<std::string> lines;
  EXPECT_TRUE(endsInTime([&] { lines = readAllLines(packed, 4096, Reading::Ahead); }));
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), lines);
  EXPECT_EQ(0, stall.started.load());
}

// A caller that stops early closes at once, though the thread is in a read
// that never answers; the thread ends by itself once it does.
TEST_F(StalledReadTest, CloseDoesNotWaitForAReadNoLongerNeeded) {
  std::string bytes;
  for (int i = 0; i < 5000; ++i) bytes += "+ 01 Dec 00:00:00 [1001] line " + std::to_string(i) + "\n";
  const std::string path = writeFile("binkd.log", bytes);
  stallFrom(8192);
  BlockRecorder recorder;
  TextFile file;
  int osError = 0;
  ASSERT_TRUE(openReading(Reading::Ahead, path, 4096, &recorder, &file, &osError));
  std::string_view line;
  readTextLine(&file, &line);
  EXPECT_EQ("+ 01 Dec 00:00:00 [1001] line 0", line);
  while (stall.started.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(endsInTime([&] { closeTextFile(&file); }));
}

// A read that stalls before the Ctrl-Z is waited for, as any read the
// caller needs; a termination signal still ends the run as the signal.
TEST_F(StalledReadTest, SignalDuringAStalledReadEndsTheRun) {
  const std::string path = writeFile("binkd.log", "a\nb\n" + std::string(100000, 'y') + "\n");
  EXPECT_EXIT(
      {
        installSignalHandlers();
        stallFrom(10);
        BlockRecorder recorder;
        TextFile file;
        int osError = 0;
        if (!openReading(Reading::Ahead, path, 4096, &recorder, &file, &osError)) std::_Exit(9);
        std::thread killer([] {
          while (stall.started.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          ::kill(::getpid(), SIGTERM);
        });
        killer.detach();
        while (!textFileAtEnd(&file)) {
          std::string_view line;
          readTextLine(&file, &line);
        }
        std::_Exit(0);
      },
      testing::KilledBySignal(SIGTERM), "");
}

}  // namespace
