// Files opened for their bytes: read in order through a byte source
// (byte_source.h), or a piece at any offset of a regular file, which
// several threads may do at once on one descriptor.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

struct ReadFile {
  int fd = -1;
  std::string path;  // as given, for the I/O error report
  // Regular, or what else it is (a FIFO, a pipe, a device): only a regular
  // file is read at offsets.
  FileKind kind = FileKind::Missing;
  // The size the system gave at the opening: 0 for a file it does not know
  // the size of (one under /proc), and a log may grow or shrink later.
  std::uint64_t size = 0;
};

// Opens the file at path (as typed, through hostPath) for reading. False
// with *osError when it cannot be opened, or is a directory (EISDIR: a
// directory opens on this host but cannot be read).
[[nodiscard]] bool openReadFile(std::string_view path, ReadFile* file, int* osError);
// Opens the held file (platform.h) itself for reading, whatever its name
// names now; file->path is the path it was held by, as typed, for the I/O
// error report. A FIFO is opened as openReadFile opens it, waiting for a
// writer: the caller decides which kinds it opens. False with *osError as
// openReadFile.
[[nodiscard]] bool openHeldFile(const HeldFile& held, ReadFile* file, int* osError);
// Closes; a failure ends the run through the I/O error report. A byte
// source opened at an offset of the file holds a descriptor of its own and
// may outlive this.
void closeReadFile(ReadFile* file);

// What one read gave: size bytes; size 0 with error 0 is the end of the
// file. error is an errno value the I/O error report can name.
struct ByteRead {
  std::size_t size = 0;
  int error = 0;
};
// Reads up to capacity bytes at offset, as many as the file holds there:
// fewer only at its end or on an error (met behind the bytes given, which
// are then given first; the error comes with the next read).
ByteRead readFileAt(int fd, std::uint64_t offset, char* buffer, std::size_t capacity);

// The processors this process may run on (its affinity mask), at least 1.
unsigned usableProcessors();
