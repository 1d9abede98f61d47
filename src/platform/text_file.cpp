// The text file reader the configuration and the log are read with. It is
// called for every line of logs that run to gigabytes, so a line
// that lies whole in the buffer is handed out in place, without a copy.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cassert>
#include <cerrno>
#include <cstring>

#include "platform/byte_source.h"
#include "platform/platform.h"
#include "platform/platform_internal.h"
#include "platform/read_ahead.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// x86-64 processors without AVX2 still run: it is asked for at run time.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VOQL_LINE_BREAKS_AVX2 1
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
// or the file, and one more bit, always set, just past the last byte read.
// The bitmap is made once per fill, 32 or 16 bytes at a time, so finding
// each line's end is a look at a word or two instead of a loop over its
// bytes (it runs for every line of a gigabyte log), and the bit past the
// end stops every search without a bounds test.
std::size_t byteWords(std::size_t capacity) { return (capacity + 7) / 8; }
// The stop word and two more, which findLineBreak reads ahead.
std::size_t maskWords(std::size_t capacity) { return capacity / 64 + 3; }

char* allocateBuffer(std::size_t capacity) {
  return reinterpret_cast<char*>(new std::uint64_t[byteWords(capacity) + maskWords(capacity)]());
}

void releaseBuffer(char* buffer) { delete[] reinterpret_cast<std::uint64_t*>(buffer); }

// Marks bytes [from, size) in the words from from / 64 on; from is a
// multiple of 64.
void markLineBreaksPlain(const char* bytes, std::size_t from, std::size_t size, std::uint64_t* mask) {
  for (std::size_t i = from; i < size; i += 64) {
    std::uint64_t word = 0;
    const std::size_t count = size - i < 64 ? size - i : 64;
    for (std::size_t k = 0; k < count; ++k) {
      if (endsLine(bytes[i + k])) word |= std::uint64_t{1} << k;
    }
    mask[i / 64] = word;
  }
}

// The vector forms test two values, not three: (c | 0x10) == 0x1A holds
// for exactly LF (0x0A) and Ctrl-Z (0x1A), then c == CR.
#if defined(VOQL_LINE_BREAKS_AVX2)
// Built for AVX2 whatever the build's target, and called only where the
// processor has it: 32 bytes per compare halve the marking time of SSE2.
__attribute__((target("avx2"))) void markLineBreaksAvx2(const char* bytes, std::size_t size,
                                                        std::uint64_t* mask) {
  const __m256i bit4 = _mm256_set1_epi8(0x10);
  const __m256i lineFeedOrMark = _mm256_set1_epi8(EndOfFileMark);
  const __m256i carriageReturns = _mm256_set1_epi8(CarriageReturn);
  std::size_t i = 0;
  for (; i + 64 <= size; i += 64) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i + 32));
    const __m256i lowHits = _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_or_si256(low, bit4), lineFeedOrMark),
                                            _mm256_cmpeq_epi8(low, carriageReturns));
    const __m256i highHits = _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_or_si256(high, bit4), lineFeedOrMark),
                                             _mm256_cmpeq_epi8(high, carriageReturns));
    mask[i / 64] = static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(lowHits))) |
                   static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(highHits))) << 32;
  }
  markLineBreaksPlain(bytes, i, size, mask);
}
#endif

void markLineBreaksSse2(const char* bytes, std::size_t size, std::uint64_t* mask) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i bit4 = _mm_set1_epi8(0x10);
  const __m128i lineFeedOrMark = _mm_set1_epi8(EndOfFileMark);
  const __m128i carriageReturns = _mm_set1_epi8(CarriageReturn);
  for (; i + 64 <= size; i += 64) {
    std::uint64_t word = 0;
    for (std::size_t k = 0; k < 64; k += 16) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i + k));
      const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(_mm_or_si128(chunk, bit4), lineFeedOrMark),
                                        _mm_cmpeq_epi8(chunk, carriageReturns));
      word |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(hits))) << k;
    }
    mask[i / 64] = word;
  }
#endif
  markLineBreaksPlain(bytes, i, size, mask);
}

void setStopBit(std::size_t size, std::uint64_t* mask) {
  const std::uint64_t stop = std::uint64_t{1} << (size % 64);
  mask[size / 64] = size % 64 == 0 ? stop : mask[size / 64] | stop;
}

// Marks the line ends of bytes [0, size) and sets the stop bit at size.
void markLineBreaks(const char* bytes, std::size_t size, std::uint64_t* mask) {
#if defined(VOQL_LINE_BREAKS_AVX2)
  if (vectorFormAvailable(VectorForm::Avx2)) {
    markLineBreaksAvx2(bytes, size, mask);
  } else {
    markLineBreaksSse2(bytes, size, mask);
  }
#else
  markLineBreaksSse2(bytes, size, mask);
#endif
  setStopBit(size, mask);
}

// Fills the buffer anew (or takes the fill read ahead); false at the end
// of the file.
bool refill(TextFile* file) {
  if (file->sawEndOfFile) return false;
  std::size_t got = 0;
  if (file->ahead != nullptr) {
    const ReadBlock block = takeNextBlock(file->ahead);
    if (block.error != 0) ioErrorReport(IoOperation::Read, file->path, block.error);
    file->buffer = block.bytes;
    file->lineBreaks = block.lineBreaks;
    file->slot = block.slot;
    got = block.size;
  } else {
    if (file->fd < 0 || file->source == nullptr) ioErrorReport(IoOperation::Read, file->path, EBADF);
    const ByteRead result = readBytes(*file->source, file->buffer, file->capacity);
    if (result.error != 0) ioErrorReport(IoOperation::Read, file->path, result.error);
    got = result.size;
    markLineBreaks(file->buffer, got, file->lineBreaks);
    if (got > 0 && file->work.prepare != nullptr) {
      file->work.prepare(file->work.context, 0, std::string_view(file->buffer, got));
    }
  }
  file->start = 0;
  file->end = got;
  if (got == 0) file->sawEndOfFile = true;
  ++file->fills;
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

// Any line: one that spans buffer fills, ends the file or ends with a CR at
// the end of a fill. Kept apart so that the few steps of the usual line
// inline into the caller's loop.
void text_file_detail::readLineAcrossFills(TextFile* file, std::string_view* line) {
  std::size_t length = 0;      // bytes kept in file->line
  std::size_t tailLength = 0;  // bytes kept in file->lineTail
  bool spilled = false;        // the line began in an earlier buffer fill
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
      // The line goes on in the next fill.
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
      // The line feed that may belong to this CR lies in the next fill,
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
  file->lineBreaks = nullptr;
  return fdStillOurs;
}

bool openText(std::string_view path, std::size_t bufferSize, FillWork work, bool readAhead, TextFile* file,
              int* osError) {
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
  file->ahead = readAhead && S_ISREG(status.st_mode)
                    ? startReadAhead(source, file->capacity, maskWords(file->capacity), markLineBreaks, work)
                    : nullptr;
  file->source = file->ahead == nullptr ? source : nullptr;
  // Reading ahead, the buffers are the thread's: each fill brings its own.
  if (file->ahead == nullptr) {
    file->buffer = allocateBuffer(file->capacity);
    file->lineBreaks = reinterpret_cast<std::uint64_t*>(file->buffer) + byteWords(file->capacity);
  }
  file->start = 0;
  file->end = 0;
  file->sawEndOfFile = false;
  file->tail = std::string_view();
  file->lineLength = 0;
  file->fills = 0;
  return true;
}

}  // namespace

bool openTextFile(std::string_view path, std::size_t bufferSize, TextFile* file, int* osError) {
  return openText(path, bufferSize, FillWork{}, false, file, osError);
}

bool openTextFileReadingAhead(std::string_view path, std::size_t bufferSize, FillWork work, TextFile* file,
                              int* osError) {
  return openText(path, bufferSize, work, true, file, osError);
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

void markLineBreaksWith(VectorForm form, const char* bytes, std::size_t size, std::uint64_t* mask) {
  assert(vectorFormAvailable(form));
  switch (form) {
    case VectorForm::Plain:
      markLineBreaksPlain(bytes, 0, size, mask);
      break;
    case VectorForm::Sse2:
      markLineBreaksSse2(bytes, size, mask);
      break;
    case VectorForm::Avx2:
#if defined(VOQL_LINE_BREAKS_AVX2)
      markLineBreaksAvx2(bytes, size, mask);
#endif
      break;
  }
  setStopBit(size, mask);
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
