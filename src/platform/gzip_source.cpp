#include "platform/gzip_source.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <climits>
#include <cstring>

namespace {

// Compressed bytes read per read(2): large enough that the system calls
// cost little next to inflating.
constexpr std::size_t InputSize = 256 * 1024;

constexpr unsigned char GzipMagic[] = {0x1F, 0x8B};

// zlib's window bits for a gzip wrapper only (no zlib or raw stream).
constexpr int GzipWindowBits = 15 + 16;

}  // namespace

struct GzipSource {
  int fd = -1;
  z_stream stream{};
  bool streamReady = false;                // inflateInit2 succeeded
  std::unique_ptr<unsigned char[]> input;  // compressed bytes, stream.next_in into them
  std::size_t inputCapacity = 0;
  bool inputEnded = false;     // read(2) gave 0
  bool betweenMembers = true;  // before the first member or after one's end
  bool anyMember = false;
  bool finished = false;  // the last member ended, nothing behind it
  GzipRead failure;       // the first problem, given again on every read
};

void GzipSourceDeleter::operator()(GzipSource* source) const {
  if (source->streamReady) inflateEnd(&source->stream);
  delete source;
}

bool startsWithGzipMagic(std::string_view firstBytes) {
  return firstBytes.size() >= 2 && static_cast<unsigned char>(firstBytes[0]) == GzipMagic[0] &&
         static_cast<unsigned char>(firstBytes[1]) == GzipMagic[1];
}

GzipSourcePointer openGzipSource(int fd, std::string_view alreadyRead) {
  GzipSourcePointer source(new GzipSource);
  source->fd = fd;
  assert(alreadyRead.size() <= UINT_MAX);
  source->inputCapacity = std::max(InputSize, alreadyRead.size());
  source->input.reset(new unsigned char[source->inputCapacity]);
  if (!alreadyRead.empty()) std::memcpy(source->input.get(), alreadyRead.data(), alreadyRead.size());
  source->stream.next_in = source->input.get();
  source->stream.avail_in = static_cast<uInt>(alreadyRead.size());
  const int status = inflateInit2(&source->stream, GzipWindowBits);
  source->streamReady = status == Z_OK;
  if (!source->streamReady) {
    source->failure = {.size = 0,
                       .problem = status == Z_MEM_ERROR ? GzipProblem::OutOfMemory : GzipProblem::Damaged,
                       .error = status == Z_MEM_ERROR ? ENOMEM : EBADMSG};
  }
  return source;
}

namespace {

// Records the problem; it is given from the next read on that hands out no
// bytes.
bool fail(GzipSource& source, GzipProblem problem, int error) {
  source.failure = {.size = 0, .problem = problem, .error = error};
  return false;
}

// Reads more compressed bytes behind the ones not yet inflated (moved to
// the front). False on a read error (in *error); at the end of the file
// it sets inputEnded.
bool readMoreInput(GzipSource& source, int* error) {
  unsigned char* input = source.input.get();
  const std::size_t left = source.stream.avail_in;
  assert(left < source.inputCapacity);
  std::memmove(input, source.stream.next_in, left);
  source.stream.next_in = input;
  ssize_t got;
  do {
    got = ::read(source.fd, input + left, source.inputCapacity - left);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    *error = errno;
    return false;
  }
  if (got == 0) source.inputEnded = true;
  source.stream.avail_in = static_cast<uInt>(left + static_cast<std::size_t>(got));
  return true;
}

std::string_view pendingInput(const GzipSource& source) {
  return {reinterpret_cast<const char*>(source.stream.next_in), source.stream.avail_in};
}

// Behind a member, a zero byte starts padding (a tape's or dd's last
// block), which gzip ignores: the data ends there if only zero bytes
// follow up to the end of the file. Any other byte behind the zeros, the
// magic of a member included, is trailing bytes. Sets finished, or fails.
bool endInZeroPadding(GzipSource& source) {
  int error = 0;
  for (;;) {
    const std::string_view pending = pendingInput(source);
    if (pending.find_first_not_of('\0') != std::string_view::npos) {
      return fail(source, GzipProblem::TrailingBytes, EBADMSG);
    }
    source.stream.next_in += pending.size();
    source.stream.avail_in = 0;
    if (source.inputEnded) {
      source.finished = true;
      return true;
    }
    if (!readMoreInput(source, &error)) return fail(source, GzipProblem::ReadFailed, error);
  }
}

// Inflates into the stream's output room until some bytes are there, the
// last member ended, or a problem (recorded by fail) stops it.
bool inflateSome(GzipSource& source) {
  z_stream& stream = source.stream;
  const uInt room = stream.avail_out;
  int error = 0;
  while (stream.avail_out == room) {
    if (source.betweenMembers) {
      // Two bytes tell whether another member starts; none, that the data
      // ended where it may.
      while (stream.avail_in < 2 && !source.inputEnded) {
        if (!readMoreInput(source, &error)) return fail(source, GzipProblem::ReadFailed, error);
      }
      if (stream.avail_in == 0) {
        if (!source.anyMember) return fail(source, GzipProblem::CutShort, EBADMSG);
        source.finished = true;
        return true;
      }
      if (source.anyMember && pendingInput(source)[0] == '\0') return endInZeroPadding(source);
      if (!startsWithGzipMagic(pendingInput(source))) {
        return fail(source, GzipProblem::TrailingBytes, EBADMSG);
      }
      if (inflateReset(&stream) != Z_OK) return fail(source, GzipProblem::Damaged, EBADMSG);
      source.betweenMembers = false;
      source.anyMember = true;
    }
    if (stream.avail_in == 0) {
      if (source.inputEnded) return fail(source, GzipProblem::CutShort, EBADMSG);
      if (!readMoreInput(source, &error)) return fail(source, GzipProblem::ReadFailed, error);
      continue;
    }
    switch (inflate(&stream, Z_NO_FLUSH)) {
      case Z_STREAM_END:
        source.betweenMembers = true;
        break;
      case Z_OK:
      case Z_BUF_ERROR:  // all input taken: more is read above
        break;
      case Z_MEM_ERROR:
        return fail(source, GzipProblem::OutOfMemory, ENOMEM);
      default:  // Z_DATA_ERROR, Z_NEED_DICT, Z_STREAM_ERROR
        return fail(source, GzipProblem::Damaged, EBADMSG);
    }
  }
  return true;
}

}  // namespace

GzipRead readGzip(GzipSource& source, char* buffer, std::size_t capacity) {
  assert(capacity > 0);
  if (source.failure.problem != GzipProblem::None) return source.failure;
  if (source.finished) return {};
  const uInt room = static_cast<uInt>(std::min<std::size_t>(capacity, UINT_MAX));
  source.stream.next_out = reinterpret_cast<Bytef*>(buffer);
  source.stream.avail_out = room;
  inflateSome(source);
  // Bytes inflated in the call that met a problem are handed out first; the
  // problem comes with the next read.
  const std::size_t produced = room - source.stream.avail_out;
  if (produced == 0 && source.failure.problem != GzipProblem::None) return source.failure;
  return {.size = produced, .problem = GzipProblem::None, .error = 0};
}
