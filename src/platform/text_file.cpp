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
#include "platform/platform_internal.h"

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

// The buffer is one allocation of 64-bit words: the bytes read, then a
// bitmap with one bit per buffer byte that is set where a byte ends a line
// or the file. The bitmap is made once per fill, 16 bytes at a time where
// the processor allows it, so finding each line's end is a look at a few
// words instead of a loop over its bytes (it runs for every line of a
// gigabyte log).
std::size_t byteWords(std::size_t capacity) { return (capacity + 7) / 8; }
std::size_t maskWords(std::size_t capacity) { return (capacity + 63) / 64; }

std::uint64_t* lineBreakMask(TextFile* file) {
  return reinterpret_cast<std::uint64_t*>(file->buffer) + byteWords(file->capacity);
}

char* allocateBuffer(std::size_t capacity) {
  return reinterpret_cast<char*>(new std::uint64_t[byteWords(capacity) + maskWords(capacity)]);
}

void releaseBuffer(char* buffer) { delete[] reinterpret_cast<std::uint64_t*>(buffer); }

void markLineBreaks(const char* bytes, std::size_t size, std::uint64_t* mask) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i lineFeeds = _mm_set1_epi8(LineFeed);
  const __m128i carriageReturns = _mm_set1_epi8(CarriageReturn);
  const __m128i endMarks = _mm_set1_epi8(EndOfFileMark);
  auto groupOf16 = [&](const char* at) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i hits = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(chunk, lineFeeds), _mm_cmpeq_epi8(chunk, carriageReturns)),
        _mm_cmpeq_epi8(chunk, endMarks));
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hits)));
  };
  for (; i + 64 <= size; i += 64) {
    mask[i / 64] = groupOf16(bytes + i) | groupOf16(bytes + i + 16) << 16 | groupOf16(bytes + i + 32) << 32 |
                   groupOf16(bytes + i + 48) << 48;
  }
#endif
  for (; i < size; i += 64) {
    std::uint64_t word = 0;
    const std::size_t count = size - i < 64 ? size - i : 64;
    for (std::size_t k = 0; k < count; ++k) {
      if (endsLine(bytes[i + k])) word |= std::uint64_t{1} << k;
    }
    mask[i / 64] = word;
  }
}

// The first byte in [buffer + from, buffer + file->end) that ends a line or
// the file, or the end.
const char* findLineBreak(TextFile* file, std::size_t from) {
  const std::uint64_t* const mask = lineBreakMask(file);
  const std::size_t last = (file->end + 63) / 64;
  std::size_t word = from / 64;
  std::uint64_t bits = mask[word] & (~std::uint64_t{0} << (from % 64));
  while (bits == 0) {
    if (++word >= last) return file->buffer + file->end;
    bits = mask[word];
  }
  const std::size_t at = word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
  return file->buffer + (at < file->end ? at : file->end);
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
  markLineBreaks(file->buffer, file->end, lineBreakMask(file));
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
  releaseBuffer(file->buffer);
  file->fd = fd;
  file->path = std::string(path);
  file->capacity = bufferSize > 0 ? bufferSize : 1;
  file->buffer = allocateBuffer(file->capacity);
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
    const char* const p = findLineBreak(file, file->start);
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
  releaseBuffer(file->buffer);
  file->buffer = nullptr;
  file->capacity = 0;
  file->start = 0;
  file->end = 0;
  if (fd < 0) ioErrorReport(IoOperation::Close, file->path, EBADF);
  if (::close(fd) != 0 && errno != EINTR) ioErrorReport(IoOperation::Close, file->path, errno);
}
