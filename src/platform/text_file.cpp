// The text file reader the configuration and the log are read with. The
// scanner calls it for every line of logs that run to gigabytes, so a line
// that lies whole in the buffer is handed out in place, without a copy.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>

#include "platform/platform.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The first byte in [p, stop) that ends a line or the file, or stop. This
// loop runs over every byte of a gigabyte log: 16 bytes at a time where the
// processor allows it.
const char* findLineBreak(const char* p, const char* stop) {
#if defined(__SSE2__)
  const __m128i lineFeeds = _mm_set1_epi8(LineFeed);
  const __m128i carriageReturns = _mm_set1_epi8(CarriageReturn);
  const __m128i endMarks = _mm_set1_epi8(EndOfFileMark);
  while (stop - p >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hits =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, lineFeeds), _mm_cmpeq_epi8(bytes, carriageReturns)),
                     _mm_cmpeq_epi8(bytes, endMarks));
    const int mask = _mm_movemask_epi8(hits);
    if (mask != 0) return p + std::countr_zero(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  while (p < stop && !endsLine(*p)) ++p;
  return p;
}

// Fills the buffer anew; false at the end of the file.
bool refill(TextFile* file) {
  if (file->sawEndOfFile) return false;
  if (file->fd < 0) ioErrorReport(IoOperation::Read, file->path, EBADF);
  ssize_t got;
  do {
    got = ::read(file->fd, file->buffer, file->capacity);
  } while (got < 0 && errno == EINTR);
  if (got < 0) ioErrorReport(IoOperation::Read, file->path, errno);
  file->start = 0;
  file->end = static_cast<std::size_t>(got);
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

}  // namespace

bool openTextFile(std::string_view path, std::size_t bufferSize, TextFile* file, int* osError) {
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
  delete[] file->buffer;
  file->fd = fd;
  file->path = std::string(path);
  file->capacity = bufferSize > 0 ? bufferSize : 1;
  file->buffer = new char[file->capacity];
  file->start = 0;
  file->end = 0;
  file->sawEndOfFile = false;
  return true;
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

void readTextLine(TextFile* file, std::string_view* line) {
  std::size_t length = 0;   // bytes kept in file->line
  bool spilled = false;     // the line began in an earlier buffer fill
  for (;;) {
    if (file->start == file->end && !refill(file)) {
      // End of file: the line ends here, with or without a line end.
      *line = spilled ? std::string_view(file->line, length) : std::string_view();
      return;
    }
    const char* const begin = file->buffer + file->start;
    const char* const stop = file->buffer + file->end;
    const char* const p = findLineBreak(begin, stop);
    const std::size_t size = static_cast<std::size_t>(p - begin);
    if (p == stop) {
      // The line goes on in the next fill.
      spill(file, &length, begin, size);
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
      // The line feed that may belong to this CR lies in the next fill,
      // which overwrites the buffer: keep the line first.
      spill(file, &length, begin, size);
      if (refill(file) && file->buffer[0] == LineFeed) file->start = 1;
      *line = std::string_view(file->line, length);
      return;
    } else if (terminator == CarriageReturn && file->buffer[file->start] == LineFeed) {
      ++file->start;
    }

    if (spilled) {
      spill(file, &length, begin, size);
      *line = std::string_view(file->line, length);
    } else {
      *line = std::string_view(begin, size < MaxLineLength ? size : MaxLineLength);
    }
    return;
  }
}

void closeTextFile(TextFile* file) {
  const int fd = file->fd;
  file->fd = -1;
  delete[] file->buffer;
  file->buffer = nullptr;
  file->capacity = 0;
  file->start = 0;
  file->end = 0;
  if (fd < 0) ioErrorReport(IoOperation::Close, file->path, EBADF);
  if (::close(fd) != 0 && errno != EINTR) ioErrorReport(IoOperation::Close, file->path, errno);
}
