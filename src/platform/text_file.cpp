// The text file reader. It may be called for every line of files that run
// to gigabytes, so a line that lies whole in the block is handed out in
// place, without a copy.
#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/byte_source.h"
#include "platform/platform.h"
#include "platform/platform_internal.h"
#include "platform/read_ahead.h"

struct TextFileState {
  int fd = -1;
  std::string path;        // as given, for the I/O error report
  char* buffer = nullptr;  // the block the lines are taken from
  const std::uint64_t* lineEnds = nullptr;  // its BlockMarks
  std::uint64_t* ownMarks = nullptr;  // where the reader marks, reading without a thread
  std::size_t capacity = 0;
  std::size_t start = 0;      // next unread byte in buffer
  std::size_t end = 0;        // one past the last valid byte in buffer
  std::size_t wholeEnd = 0;   // wholeLinesEnd of the block
  bool sawEndOfFile = false;  // read() returned 0 or a Ctrl-Z was met
  std::string_view tail;      // lastLineTail(): in buffer or in lineTail
  std::uint64_t lineLength = 0;  // lastLineLength()
  BlockWork work;                // done on every block
  ReadAhead* ahead = nullptr;    // the reading thread, when there is one
  ByteSource* source = nullptr;  // where the bytes come from, without one
  std::size_t slot = 0;          // the block's slot
  char line[256];      // first 255 bytes of a line that spans blocks
  char lineTail[255];  // last 255 bytes of such a line
};

namespace {

constexpr char LineFeed = '\n';
constexpr char CarriageReturn = '\r';
constexpr char EndOfFileMark = 26;  // Ctrl-Z
constexpr std::size_t MaxLineLength = 255;

// Without a thread the buffer is one allocation of 64-bit words: the bytes
// read, then the line-end bits (BlockMarks) the reader makes itself.
std::size_t byteWords(std::size_t capacity) { return (capacity + 7) / 8; }

char* allocateBuffer(std::size_t capacity) {
  return reinterpret_cast<char*>(new std::uint64_t[byteWords(capacity) + lineEndWords(capacity)]());
}

void releaseBuffer(char* buffer) { delete[] reinterpret_cast<std::uint64_t*>(buffer); }

// A block read on the caller's own thread: the caller waits for it.
const std::atomic<bool> CallerReads{true};

std::string_view blockOf(const TextFileState* file) { return {file->buffer, file->end}; }

// Reads the next block (or takes the one read ahead); false at the end of
// the file.
bool refill(TextFileState* file) {
  if (file->sawEndOfFile) return false;
  std::size_t got = 0;
  BlockMarks marks;
  if (file->ahead != nullptr) {
    const ReadBlock block = takeNextBlock(file->ahead);
    if (block.error != 0) ioErrorReport(IoOperation::Read, file->path, block.error);
    file->buffer = block.bytes;
    file->slot = block.slot;
    got = block.size;
    marks = block.marks;
  } else {
    if (file->fd < 0 || file->source == nullptr) ioErrorReport(IoOperation::Read, file->path, EBADF);
    const ByteRead result = readBytes(*file->source, file->buffer, file->capacity);
    if (result.error != 0) ioErrorReport(IoOperation::Read, file->path, result.error);
    got = result.size;
    marks = markBlock(file->work, 0, std::string_view(file->buffer, got), CallerReads, file->ownMarks);
  }
  file->lineEnds = marks.lineEnds;
  file->start = 0;
  file->end = got;
  file->wholeEnd = wholeLinesEnd(blockOf(file), marks);
  if (got == 0) file->sawEndOfFile = true;
  return got > 0;
}

// The usual line: whole in the block, ended by LF, CR LF or a CR that is
// not the block's last byte. False, with nothing read, for any other.
inline bool readWholeLine(TextFileState* file, std::string_view* line) {
  const char* const begin = file->buffer + file->start;
  const std::size_t at = nextLineBreak(file->lineEnds, file->start);
  const char* const p = file->buffer + at;
  if (at == file->end || *p == EndOfFileMark || returnAtBlockEnd(blockOf(file), at)) return false;
  const char* next = p + 1;
  if (*p == CarriageReturn && *next == LineFeed) ++next;
  file->start = static_cast<std::size_t>(next - file->buffer);
  const auto size = static_cast<std::size_t>(p - begin);
  file->lineLength = size;
  const std::size_t kept = size < MaxLineLength ? size : MaxLineLength;
  *line = std::string_view(begin, kept);
  file->tail = std::string_view(p - kept, kept);
  return true;
}

// Keeps what still fits of a piece of the line in file->line.
void spill(TextFileState* file, std::size_t* length, const char* piece, std::size_t size) {
  const std::size_t room = MaxLineLength - *length;
  const std::size_t taken = size < room ? size : room;
  std::memcpy(file->line + *length, piece, taken);
  *length += taken;
}

// Keeps the last 255 bytes of the line so far in file->lineTail, a piece of
// the line at a time.
void spillTail(TextFileState* file, std::size_t* length, const char* piece, std::size_t size) {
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

// Any other line: one that spans blocks, ends the file or ends with a CR
// at the end of a block. Kept apart so that the few steps of the usual
// line stay small wherever they are inlined.
[[gnu::noinline]] void readLineAcrossBlocks(TextFileState* file, std::string_view* line) {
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
    const std::size_t at = nextLineBreak(file->lineEnds, file->start);
    const char* const p = file->buffer + at;
    const std::size_t size = static_cast<std::size_t>(p - begin);
    file->lineLength += size;
    if (at == file->end) {
      // The line goes on in the next block.
      spill(file, &length, begin, size);
      spillTail(file, &tailLength, begin, size);
      spilled = true;
      file->start = file->end;
      continue;
    }

    const char terminator = *p;
    const bool returnAtEnd = returnAtBlockEnd(blockOf(file), at);
    file->start = at + 1;
    if (terminator == EndOfFileMark) {
      file->sawEndOfFile = true;
      file->start = file->end;
    } else if (returnAtEnd) {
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

// Gives up the buffer and the byte source, or stops the reading thread
// with its own. False when the thread was left in a read, taking fd (-1:
// none) to close when it ends.
bool releaseReading(TextFileState* file, int fd) {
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

}  // namespace

bool openTextFile(std::string_view path, const TextFileReading& reading, TextFile* handle, int* osError) {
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
  if (handle->state == nullptr) {
    handle->state = new TextFileState;
  } else {
    (void)releaseReading(handle->state, -1);
  }
  TextFileState* const file = handle->state;
  file->fd = fd;
  file->path = std::string(path);
  file->capacity = reading.blockSize > 0 ? reading.blockSize : 1;
  const auto size = static_cast<std::uint64_t>(status.st_size);
  const bool oneBlock = S_ISREG(status.st_mode) && size < reading.oneBlockBelow;
  if (oneBlock && size + 1 < file->capacity) file->capacity = static_cast<std::size_t>(size + 1);
  file->work = reading.work;
  file->slot = 0;
  ByteSource* const source = reading.detectGzip ? openDetectingByteSource(fd) : openPlainByteSource(fd);
  // Only a regular file is read ahead: a read from a pipe may wait for
  // ever, and a thread waiting there could not be stopped at the close.
  file->ahead = S_ISREG(status.st_mode) && reading.blocksHeld >= 2 && !oneBlock
                    ? startReadAhead(source, file->capacity, reading.blocksHeld, reading.work)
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
  file->wholeEnd = 0;
  file->sawEndOfFile = false;
  file->tail = std::string_view();
  file->lineLength = 0;
  return true;
}

bool textFileAtEnd(TextFile* handle) {
  TextFileState* const file = handle->state;
  if (file->start == file->end && !refill(file)) return true;
  if (file->buffer[file->start] == EndOfFileMark) {
    file->sawEndOfFile = true;
    file->start = file->end;
    return true;
  }
  return false;
}

void readTextLine(TextFile* handle, std::string_view* line) {
  TextFileState* const file = handle->state;
  if (file->start != file->end && readWholeLine(file, line)) return;
  readLineAcrossBlocks(file, line);
}

std::string_view lastLineTail(const TextFile* file) { return file->state->tail; }

std::uint64_t lastLineLength(const TextFile* file) { return file->state->lineLength; }

TextBlock currentTextBlock(const TextFile* handle) {
  const TextFileState* const file = handle->state;
  return TextBlock{.bytes = blockOf(file), .slot = file->slot, .next = file->start, .wholeEnd = file->wholeEnd};
}

void passWholeLines(TextFile* handle) {
  TextFileState* const file = handle->state;
  if (file->wholeEnd > file->start) file->start = file->wholeEnd;
}

void closeTextFile(TextFile* handle) {
  TextFileState* const file = handle->state;
  if (file == nullptr) ioErrorReport(IoOperation::Close, "", EBADF);
  const int fd = file->fd;
  const bool fdStillOurs = releaseReading(file, fd);
  if (fd < 0) ioErrorReport(IoOperation::Close, file->path, EBADF);
  const std::string path = file->path;
  delete file;
  handle->state = nullptr;
  // The thread left in a read closes the file when its read returns.
  if (!fdStillOurs) return;
  if (::close(fd) != 0 && errno != EINTR) ioErrorReport(IoOperation::Close, path, errno);
}
