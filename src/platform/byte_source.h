// Where a text file's bytes come from, one read at a time: the file's own
// bytes, or, for a file that starts with the gzip magic, its decompressed
// bytes. Not part of the program's interface: text_file.cpp and
// read_ahead.cpp use it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/gzip_source.h"

// One read's outcome: size bytes were put into the buffer; size 0 with
// error 0 is the end of the bytes. error is an errno value the I/O error
// report can name.
struct ByteRead {
  std::size_t size = 0;
  int error = 0;
};

struct ByteSource;
// Reads the next bytes, at most capacity (> 0); may give fewer than fit.
using ReadBytes = ByteRead (*)(ByteSource& source, char* buffer, std::size_t capacity);

struct ByteSource {
  ReadBytes read = nullptr;  // the plain read() or the gzip reading
  ReadBytes next = nullptr;  // under a test hook: what read would have been
  int fd = -1;               // the caller's; never closed here
  std::string pending;       // bytes read at the open, handed out first
  int pendingError = 0;      // a read error met at the open, given after them
  GzipSourcePointer gzip;    // the decompression, for a gzip file
  std::uint64_t delivered = 0;  // bytes handed out so far
};

// A source that reads fd as it is.
ByteSource* openPlainByteSource(int fd);
// A source that looks at the first bytes of fd: when they start with the
// gzip magic, it hands out the decompressed bytes of the members one after
// another (damage, a stream cut short and bytes behind the last member
// that start none come as EBADMSG, after every byte inflated before); else
// the bytes as they are. Reads at most two bytes now, on a pipe too (they
// are handed out first); a read error now is given by the first read.
ByteSource* openDetectingByteSource(int fd);
void closeByteSource(ByteSource* source);

inline ByteRead readBytes(ByteSource& source, char* buffer, std::size_t capacity) {
  const ByteRead got = source.read(source, buffer, capacity);
  source.delivered += got.size;
  return got;
}

// For tests only: when set, every source opened afterwards reads through
// the hook, which finds the read it stands for in source.next and how far
// the source got in source.delivered (a read that never returns past an
// offset, say). Set it before any source is opened, clear it after.
void setByteSourceHookForTests(ReadBytes hook);
