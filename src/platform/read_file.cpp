/*
 * Opens files for reading, reads pieces of them at given offsets and counts usable processors.
 * Both ways of opening end in one check, which fills the ReadFile only on success and otherwise
 * leaves no descriptor open. Reads take the bare descriptor and keep no position between calls.
 */
#include "platform/read_file.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/platform_internal.h"

namespace {

// The opened descriptor into *file, or closed with *osError: a directory
// opens on this host but cannot be read (EISDIR).
bool takeOpenedFile(int fd, std::string_view path, ReadFile* file, int* osError) {
  if (fd < 0) {
    *osError = errno;
    return false;
  }
  struct stat status {};
  // status starts zeroed, so after a failed fstat its mode is no directory and errno is reported,
  // taken before close can change it.
  if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
    *osError = S_ISDIR(status.st_mode) ? EISDIR : errno;
    ::close(fd);
    return false;
  }
  file->fd = fd;
  file->path = std::string(path);
  file->kind = fileKindOf(status.st_mode);
  file->size = status.st_size > 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
  return true;
}

}  // namespace

bool openReadFile(std::string_view path, ReadFile* file, int* osError) {
  if (namesNoHostFile(path)) {
    *osError = ENOENT;
    return false;
  }
  int fd;
  do {
    fd = ::open(hostPath(path).c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return takeOpenedFile(fd, path, file, osError);
}

bool openHeldFile(const HeldFile& held, ReadFile* file, int* osError) {
  return takeOpenedFile(reopenHeldFile(held, O_RDONLY), held.path, file, osError);
}

void closeReadFile(ReadFile* file) {
  const int fd = file->fd;
  file->fd = -1;
  if (fd < 0) ioErrorReport(IoOperation::Close, file->path, EBADF);
  // On Linux an interrupted close has already released the descriptor; a retry could close one
  // another thread just opened.
  if (::close(fd) != 0 && errno != EINTR) ioErrorReport(IoOperation::Close, file->path, errno);
}

ByteRead readFileAt(int fd, std::uint64_t offset, char* buffer, std::size_t capacity) {
  std::size_t got = 0;
  while (got < capacity) {
    const ssize_t result = ::pread(fd, buffer + got, capacity - got, static_cast<off_t>(offset + got));
    if (result < 0 && errno == EINTR) continue;
    // If 60 bytes came before the failure, the result is 60 with error 0.
    if (result < 0) return ByteRead{.size = got, .error = got == 0 ? errno : 0};
    if (result == 0) break;
    got += static_cast<std::size_t>(result);
  }
  return ByteRead{.size = got, .error = 0};
}

unsigned usableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // Fails too when the kernel's mask is larger than cpu_set_t.
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  const int count = CPU_COUNT(&set);
  return count > 0 ? static_cast<unsigned>(count) : 1;
}
