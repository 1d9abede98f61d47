// Where a file's bytes come from, in order, one read at a time: the file's
// own bytes from where its descriptor stands, or, for a file that starts
// with the gzip magic, its decompressed bytes; or a regular file's bytes
// from an offset on, read at their offsets, so that several sources read
// one file at once.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/gzip_source.h"
#include "platform/read_file.h"

struct ByteSource;
// Reads the next bytes, at most capacity (> 0); may give fewer than fit.
using ReadBytes = ByteRead (*)(ByteSource& source, char* buffer, std::size_t capacity);

struct ByteSource {
  ReadBytes read = nullptr;     // the plain read(), the gzip reading or pread
  ReadBytes next = nullptr;     // under a test hook: what read would have been
  int fd = -1;                  // the caller's, or the source's own (ownsFd)
  bool ownsFd = false;          // closed with the source
  std::uint64_t start = 0;      // the offset a source at an offset began at
  std::string pending;          // bytes read at the open, handed out first
  int pendingError = 0;         // a read error met at the open, given after them
  GzipSourcePointer gzip;       // the decompression, for a gzip file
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
// A source that reads the regular file from offset on, each read at its
// offset (the descriptor's position is never used), through a descriptor
// of its own: it may be read on any thread, and left to end by itself
// after the file is closed. Null, with *osError, when no descriptor is to
// be had.
ByteSource* openByteSourceAt(const ReadFile& file, std::uint64_t offset, int* osError);
// Frees the source and closes a descriptor of its own.
void closeByteSource(ByteSource* source);

inline ByteRead readBytes(ByteSource& source, char* buffer, std::size_t capacity) {
  const ByteRead got = source.read(source, buffer, capacity);
  source.delivered += got.size;
  return got;
}

// For tests only: when set, every source opened afterwards reads through
// the hook, which finds the read it stands for in source.next and how far
// the source got in source.start + source.delivered (a read that never
// returns past an offset, say): the file's offset for a plain file, the
// place in the decompressed bytes for a gzip one. Set it before any source is opened, clear it after.
void setByteSourceHookForTests(ReadBytes hook);
