/*
 * Serves bytes from a descriptor through a function pointer chosen at the open: plain reads, gzip
 * inflation or reads at an offset. readBytes calls that pointer and adds the size it got to
 * delivered, from which readAtOffset works out its next position. When a test hook is set,
 * withHook puts it in front and keeps the displaced function in next.
 */
#include "platform/byte_source.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

std::atomic<ReadBytes> hookForTests{nullptr};

// Hands out the bytes read at the open before reading on.
bool takePending(ByteSource& source, char* buffer, std::size_t capacity, ByteRead* got) {
  if (!source.pending.empty()) {
    // A small buffer takes only part: with two bytes pending and a capacity of 1, the second byte
    // waits for the next read.
    const std::size_t size = source.pending.size() < capacity ? source.pending.size() : capacity;
    std::memcpy(buffer, source.pending.data(), size);
    source.pending.erase(0, size);
    *got = ByteRead{.size = size, .error = 0};
    return true;
  }
  // The error is never cleared, so every later read gives it again and the descriptor is not
  // tried.
  if (source.pendingError != 0) {
    *got = ByteRead{.size = 0, .error = source.pendingError};
    return true;
  }
  return false;
}

ByteRead readPlain(ByteSource& source, char* buffer, std::size_t capacity) {
  ByteRead got;
  if (takePending(source, buffer, capacity, &got)) return got;
  ssize_t result;
  do {
    result = ::read(source.fd, buffer, capacity);
  } while (result < 0 && errno == EINTR);
  if (result < 0) return ByteRead{.size = 0, .error = errno};
  return ByteRead{.size = static_cast<std::size_t>(result), .error = 0};
}

ByteRead readAtOffset(ByteSource& source, char* buffer, std::size_t capacity) {
  // delivered grows only in readBytes, after this returns: calling source.read directly twice
  // would give the same bytes twice.
  return readFileAt(source.fd, source.start + source.delivered, buffer, capacity);
}

ByteRead readDecompressed(ByteSource& source, char* buffer, std::size_t capacity) {
  const GzipRead got = readGzip(*source.gzip, buffer, capacity);
  return ByteRead{.size = got.size, .error = got.problem == GzipProblem::None ? 0 : got.error};
}

ByteSource* withHook(ByteSource* source) {
  const ReadBytes hook = hookForTests.load();
  if (hook != nullptr) {
    source->next = source->read;
    source->read = hook;
  }
  return source;
}

}  // namespace

ByteSource* openPlainByteSource(int fd) {
  auto* source = new ByteSource;
  source->fd = fd;
  source->read = readPlain;
  return withHook(source);
}

ByteSource* openDetectingByteSource(int fd) {
  auto* source = new ByteSource;
  source->fd = fd;
  source->read = readPlain;
  // A pipe may hand out one byte at a time: read until two are there.
  char first[2];
  std::size_t have = 0;
  while (have < sizeof first) {
    const ssize_t result = ::read(fd, first + have, sizeof first - have);
    if (result < 0 && errno == EINTR) continue;
    if (result < 0) source->pendingError = errno;
    // A file of no or one byte ends here with have below 2, too short for the magic, and is served
    // as plain bytes.
    if (result <= 0) break;
    have += static_cast<std::size_t>(result);
  }
  const std::string_view looked(first, have);
  if (source->pendingError == 0 && startsWithGzipMagic(looked)) {
    // The descriptor already stands behind these bytes, so the gzip source gets them here and
    // pending stays empty; in both places they would be delivered twice.
    source->gzip = openGzipSource(fd, looked);
    source->read = readDecompressed;
  } else {
    source->pending.assign(looked);
  }
  return withHook(source);
}

ByteSource* openByteSourceAt(const ReadFile& file, std::uint64_t offset, int* osError) {
  int fd;
  do {
    // The duplicate shares its file position with file.fd, which is why this source must read by
    // offset.
    fd = ::fcntl(file.fd, F_DUPFD_CLOEXEC, 0);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    *osError = errno;
    return nullptr;
  }
  auto* source = new ByteSource;
  source->fd = fd;
  source->ownsFd = true;
  source->start = offset;
  source->read = readAtOffset;
  return withHook(source);
}

void closeByteSource(ByteSource* source) {
  if (source != nullptr && source->ownsFd) ::close(source->fd);
  delete source;
}

void setByteSourceHookForTests(ReadBytes hook) { hookForTests.store(hook); }
