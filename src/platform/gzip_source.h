// Decompressed bytes of a gzip file, read from an open descriptor a block
// at a time into the caller's buffer, as zcat reads them: the members one
// after another, and zero bytes from the last member's end to the end of
// the file ignored as padding. Nothing is decompressed before it is asked
// for, so a caller that has what it needs stops and never meets what lies
// behind.
#pragma once
#include <cstddef>
#include <memory>
#include <string_view>

// Whether the bytes start with the gzip magic (1F 8B). Fewer than two
// bytes are no gzip file.
bool startsWithGzipMagic(std::string_view firstBytes);

// What ended the decompressed bytes early. Every one but None is final:
// later reads give the same again.
enum class GzipProblem {
  None,
  Damaged,        // a member's header, data or check is wrong
  CutShort,       // the file ends inside a member (or holds no member)
  TrailingBytes,  // bytes where a member could start that start none: behind
                  // the last member (zcat's "trailing garbage"), or first;
                  // also anything behind zero padding, a member too (zcat
                  // warns of both; here they are faults of the data)
  ReadFailed,     // the descriptor's read failed (error holds its errno)
  OutOfMemory,    // zlib could not get its memory
};

// One read's outcome: size bytes were put into the buffer; size 0 with
// problem None is the end of the last member.
struct GzipRead {
  std::size_t size = 0;
  GzipProblem problem = GzipProblem::None;
  // An errno value the I/O error report can name, 0 with problem None:
  // read's own for ReadFailed, ENOMEM for OutOfMemory, EBADMSG ("Bad
  // message") for the three faults of the data.
  int error = 0;
};

// zlib's stream, the compressed bytes read ahead, the position among the
// members (gzip_source.cpp).
struct GzipSource;
struct GzipSourceDeleter {
  void operator()(GzipSource* source) const;
};
using GzipSourcePointer = std::unique_ptr<GzipSource, GzipSourceDeleter>;

// Starts on the gzip file open on fd. alreadyRead is what the caller has
// read from fd so far (the bytes it told the file by, say; on a pipe they
// cannot be read again); the data is alreadyRead followed by what fd
// reads from its current position. The descriptor stays the caller's: it
// is read, never closed or moved otherwise. Holds a 256 KiB buffer of
// compressed bytes (more when alreadyRead is longer) and zlib's state of
// about 44 KiB; zlib's failure to get its memory shows at the first read.
GzipSourcePointer openGzipSource(int fd, std::string_view alreadyRead);

// Puts the next decompressed bytes, at most capacity (> 0), into buffer;
// returns as soon as some are there, so a read may give fewer than fit.
// Reads fd as far as it needs to. A member's check (CRC-32 and length)
// stands at its end, so damage inside a member may show only there, after
// the member's bytes were handed out: every byte inflated before a problem
// is handed out, and the problem comes with the read after.
GzipRead readGzip(GzipSource& source, char* buffer, std::size_t capacity);
