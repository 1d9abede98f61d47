// The text file reader the configuration and the log are read with. It is
// called for every line of logs that run to gigabytes, so a line
// that lies whole in the buffer is handed out in place, without a copy.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>

#include "platform/byte_source.h"
#include "platform/platform.h"
#include "platform/platform_internal.h"
#include "platform/read_ahead.h"

namespace {

constexpr char CarriageReturn = '\r';
constexpr char LineFeed = '\n';
constexpr char EndOfFileMark = 26;  // Ctrl-Z
constexpr std::size_t MaxLineLength = 255;

// True for the three bytes that end a line or the file. Every other byte,
// NUL included, is part of the line.
inline bool endsLine(char c) {
  return c == LineFeed || c == CarriageReturn || c == EndOfFileMark;
}

// Without a caller's work the buffer is one allocation of 64-bit words:
// the bytes read, then the line-end bits (BlockMarks) the reader makes
// itself.
std::size_t byteWords(std::size_t capacity) { return (capacity + 7) / 8; }

char* allocateBuffer(std::size_t capacity) {
  return reinterpret_cast<char*>(new std::uint64_t[byteWords(capacity) + lineEndWords(capacity)]());
}

void releaseBuffer(char* buffer) { delete[] reinterpret_cast<std::uint64_t*>(buffer); }

// The line-end bits of an empty block: the stop bit at 0.
constexpr std::uint64_t EmptyBlockLineEnds[lineEndWords(0)] = {1, 0, 0};

// A block read on the caller's own thread: the caller waits for it.
const std::atomic<bool> CallerReads{true};

// Reads the next block (or takes the one read ahead); false at the end of
// the file.
bool refill(TextFile* file) {
  if (file->sawEndOfFile) return false;
  std::size_t got = 0;
  if (file->ahead != nullptr) {
    const ReadBlock block = takeNextBlock(file->ahead);
    if (block.error != 0) ioErrorReport(IoOperation::Read, file->path, block.error);
    file->buffer = block.bytes;
    file->lineEnds = block.lineEnds;
    file->slot = block.slot;
    got = block.size;
  } else {
    if (file->fd < 0 || file->source == nullptr) ioErrorReport(IoOperation::Read, file->path, EBADF);
    const ByteRead result = readBytes(*file->source, file->buffer, file->capacity);
    if (result.error != 0) ioErrorReport(IoOperation::Read, file->path, result.error);
    got = result.size;
    file->lineEnds = markBlock(file->work, 0, std::string_view(file->buffer, got), CallerReads, file->ownMarks).lineEnds;
  }
  file->start = 0;
  file->end = got;
  if (got == 0) file->sawEndOfFile = true;
  return got > 0;
}

// Keeps what still fits of a piece of the line in file->line.
void spill(TextFile* file, std::size_t* length, const char* piece, std::size_t size) {
  const std::size_t room = MaxLineLength - *length;
  const std::size_t taken = size < room ? size : room;
  std::memcpy(file->line + *length, piece, taken);
  *length += taken;
}

// Keeps the last 255 bytes of the line so far in file->lineTail, a piece of
// the line at a time.
void spillTail(TextFile* file, std::size_t* length, const char* piece, std::size_t size) {
  if (size >= MaxLineLength) {
    std::memcpy(file->lineTail, piece + size - MaxLineLength, MaxLineLength);
    *length = MaxLineLength;
    return;
  }
  const std::size_t kept = *length < MaxLineLength - size ? *length : MaxLineLength - size;
  std::memmove(file->lineTail, file->lineTail + *length - kept, kept);
  std::memcpy(file->lineTail + kept, piece, size);
  *length = kept + size;
}

}  // namespace

// Any line: one that spans blocks, ends the file or ends with a CR at the
// end of a block. Kept apart so that the few steps of the usual line inline
// into the caller's loop.
void text_file_detail::readLineAcrossBlocks(TextFile* file, std::string_view* line) {
  std::size_t length = 0;      // bytes kept in file->line
  std::size_t tailLength = 0;  // bytes kept in file->lineTail
  bool spilled = false;        // the line began in an earlier block
  file->lineLength = 0;
  for (;;) {
    if (file->start == file->end && !refill(file)) {
      // End of file: the line ends here, with or without a line end.
      *line = spilled ? std::string_view(file->line, length) : std::string_view();
      file->tail = spilled ? std::string_view(file->lineTail, tailLength) : std::string_view();
      return;
    }
    const char* const begin = file->buffer + file->start;
    const char* const p = text_file_detail::findLineBreak(file, file->start);
    const std::size_t size = static_cast<std::size_t>(p - begin);
    file->lineLength += size;
    if (p == file->buffer + file->end) {
      // The line goes on in the next block.
      spill(file, &length, begin, size);
      spillTail(file, &tailLength, begin, size);
      spilled = true;
      file->start = file->end;
      continue;
    }

    const char terminator = *p;
    file->start = static_cast<std::size_t>(p - file->buffer) + 1;
    if (terminator == EndOfFileMark) {
      file->sawEndOfFile = true;
      file->start = file->end;
    } else if (terminator == CarriageReturn && file->start == file->end) {
      // The line feed that may belong to this CR lies in the next block,
      // which overwrites the buffer: keep the line first.
      spill(file, &length, begin, size);
      spillTail(file, &tailLength, begin, size);
      if (refill(file) && file->buffer[0] == LineFeed) file->start = 1;
      *line = std::string_view(file->line, length);
      file->tail = std::string_view(file->lineTail, tailLength);
      return;
    } else if (terminator == CarriageReturn && file->buffer[file->start] == LineFeed) {
      ++file->start;
    }

    if (!spilled) {
      const std::size_t kept = size < MaxLineLength ? size : MaxLineLength;
      *line = std::string_view(begin, kept);
      file->tail = std::string_view(p - kept, kept);
      return;
    }
    spill(file, &length, begin, size);
    *line = std::string_view(file->line, length);
    if (size >= MaxLineLength) {
      file->tail = std::string_view(p - MaxLineLength, MaxLineLength);
    } else {
      spillTail(file, &tailLength, begin, size);
      file->tail = std::string_view(file->lineTail, tailLength);
    }
    return;
  }
}


namespace {

// Gives up the buffer and the byte source, or stops the reading thread
// with its own. False when the thread was left in a read, taking fd (-1:
// none) to close when it ends.
bool releaseReading(TextFile* file, int fd) {
  bool fdStillOurs = true;
  if (file->ahead != nullptr) {
    fdStillOurs = stopReadAhead(file->ahead, fd);
    file->ahead = nullptr;
  } else {
    releaseBuffer(file->buffer);
  }
  closeByteSource(file->source);
  file->source = nullptr;
  file->buffer = nullptr;
  file->lineEnds = nullptr;
  file->ownMarks = nullptr;
  return fdStillOurs;
}

bool openText(std::string_view path, std::size_t bufferSize, std::size_t blocksHeld, BlockWork work,
              bool readAhead, TextFile* file, int* osError) {
  if (namesNoHostFile(path)) {
    *osError = ENOENT;
    return false;
  }
  int fd;
  do {
    fd = ::open(hostPath(path).c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    *osError = errno;
    return false;
  }
  // A directory opens on this host but cannot be read: refuse it here, as
  // a missing file, instead of failing at the first read.
  struct stat status {};
  if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
    *osError = S_ISDIR(status.st_mode) ? EISDIR : errno;
    ::close(fd);
    return false;
  }
  (void)releaseReading(file, -1);
  file->fd = fd;
  file->path = std::string(path);
  file->capacity = bufferSize > 0 ? bufferSize : 1;
  file->work = work;
  file->slot = 0;
  // A log may come gzipped; the configuration is always read as it is.
  ByteSource* const source = readAhead ? openDetectingByteSource(fd) : openPlainByteSource(fd);
  // Only a regular file is read ahead: a read from a pipe may wait for
  // ever, and a thread waiting there could not be stopped at the close.
  file->ahead = readAhead && S_ISREG(status.st_mode) && blocksHeld >= 2
                    ? startReadAhead(source, file->capacity, blocksHeld, work)
                    : nullptr;
  file->source = file->ahead == nullptr ? source : nullptr;
  // Reading ahead, the buffers are the thread's: each block brings its own.
  if (file->ahead == nullptr) {
    file->buffer = allocateBuffer(file->capacity);
    file->ownMarks = reinterpret_cast<std::uint64_t*>(file->buffer) + byteWords(file->capacity);
  }
  file->lineEnds = nullptr;
  file->start = 0;
  file->end = 0;
  file->sawEndOfFile = false;
  file->tail = std::string_view();
  file->lineLength = 0;
  return true;
}

}  // namespace

bool openTextFile(std::string_view path, std::size_t bufferSize, TextFile* file, int* osError) {
  return openText(path, bufferSize, 1, BlockWork{}, false, file, osError);
}

bool openTextFileWithWork(std::string_view path, std::size_t bufferSize, BlockWork work, TextFile* file,
                          int* osError) {
  return openText(path, bufferSize, 1, work, false, file, osError);
}

bool openTextFileReadingAhead(std::string_view path, std::size_t bufferSize, std::size_t blocksHeld,
                              BlockWork work, TextFile* file, int* osError) {
  return openText(path, bufferSize, blocksHeld, work, true, file, osError);
}

bool textFileAtEnd(TextFile* file) {
  if (file->start == file->end && !refill(file)) return true;
  if (file->buffer[file->start] == EndOfFileMark) {
    file->sawEndOfFile = true;
    file->start = file->end;
    return true;
  }
  return false;
}

BlockMarks markBlock(const BlockWork& work, std::size_t slot, std::string_view bytes,
                     const std::atomic<bool>& callerWaits, std::uint64_t* ownMarks) {
  if (bytes.empty()) return BlockMarks{.lineEnds = EmptyBlockLineEnds, .firstFileEnd = 0};
  if (work.mark != nullptr) return work.mark(work.context, slot, bytes, callerWaits);
  return markLineEnds(bytes, ownMarks);
}

BlockMarks markLineEnds(std::string_view bytes, std::uint64_t* words) {
  const std::size_t size = bytes.size();
  std::size_t firstFileEnd = size;
  for (std::size_t i = 0; i < size; i += 64) {
    std::uint64_t word = 0;
    const std::size_t count = size - i < 64 ? size - i : 64;
    for (std::size_t k = 0; k < count; ++k) {
      if (endsLine(bytes[i + k])) word |= std::uint64_t{1} << k;
      if (bytes[i + k] == EndOfFileMark && firstFileEnd == size) firstFileEnd = i + k;
    }
    words[i / 64] = word;
  }
  // The stop bit, then clear words up to the last one findLineBreak reads.
  const std::size_t stopWord = size / 64;
  const std::uint64_t stop = std::uint64_t{1} << (size % 64);
  words[stopWord] = size % 64 == 0 ? stop : words[stopWord] | stop;
  for (std::size_t w = stopWord + 1; w < lineEndWords(size); ++w) words[w] = 0;
  return BlockMarks{.lineEnds = words, .firstFileEnd = firstFileEnd};
}

void closeTextFile(TextFile* file) {
  const int fd = file->fd;
  file->fd = -1;
  const bool fdStillOurs = releaseReading(file, fd);
  file->capacity = 0;
  file->start = 0;
  file->end = 0;
  file->tail = std::string_view();
  if (fd < 0) ioErrorReport(IoOperation::Close, file->path, EBADF);
  // The thread left in a read closes the file when its read returns.
  if (!fdStillOurs) return;
  if (::close(fd) != 0 && errno != EINTR) ioErrorReport(IoOperation::Close, file->path, errno);
}
