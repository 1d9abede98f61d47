// What a file or directory allows, asked without reading or writing it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/platform.h"
#include "platform/platform_internal.h"

bool holdFile(std::string_view path, HeldFile* file, FileKind* kind, int* osError) {
  *kind = FileKind::Missing;
  if (namesNoHostFile(path)) {
    *osError = ENOENT;
    return false;
  }
  int fd;
  do {
    fd = ::open(hostPath(path).c_str(), O_PATH | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    *osError = errno;
    return false;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    *osError = errno;
    ::close(fd);
    return false;
  }
  file->fd = fd;
  file->path = std::string(path);
  *kind = fileKindOf(status.st_mode);
  *osError = 0;
  return true;
}

int reopenHeldFile(const HeldFile& file, int flags) {
  const std::string held = "/proc/self/fd/" + std::to_string(file.fd);
  int fd;
  do {
    fd = ::open(held.c_str(), flags | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

void releaseFile(HeldFile* file) {
  if (file->fd >= 0) ::close(file->fd);
  file->fd = -1;
}

bool fileReadable(std::string_view path, FileKind* kind, int* osError) {
  HeldFile held;
  if (!holdFile(path, &held, kind, osError)) return false;
  switch (*kind) {
    case FileKind::Regular: {
      // What is held is a regular file and stays one (a name swapped to a
      // FIFO names another file): opening it takes nothing from anyone.
      const int fd = reopenHeldFile(held, O_RDONLY | O_NONBLOCK);
      *osError = fd < 0 ? errno : 0;
      if (fd >= 0) ::close(fd);
      break;
    }
    case FileKind::Directory:
      *osError = EISDIR;
      break;
    case FileKind::Socket:
      *osError = ENXIO;  // what opening one gives
      break;
    default: {
      // The permission alone, asked of the held file through the name
      // /proc gives its descriptor: faccessat opens nothing.
      const std::string heldName = "/proc/self/fd/" + std::to_string(held.fd);
      *osError = ::faccessat(AT_FDCWD, heldName.c_str(), R_OK, AT_EACCESS) == 0 ? 0 : errno;
      break;
    }
  }
  releaseFile(&held);
  return *osError == 0;
}

bool directoryWritable(std::string_view dir, int* osError) {
  if (namesNoHostFile(dir)) {
    *osError = ENOENT;
    return false;
  }
  const std::string path = dir.empty() ? std::string(".") : hostPath(dir);
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    *osError = errno;
    return false;
  }
  if (!S_ISDIR(status.st_mode)) {
    *osError = ENOTDIR;
    return false;
  }
  // As the run's own user: creating a file takes write and search.
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    *osError = errno;
    return false;
  }
  *osError = 0;
  return true;
}

FileKind fileKind(std::string_view path) {
  struct stat status {};
  if (namesNoHostFile(path) || ::stat(hostPath(path).c_str(), &status) != 0) return FileKind::Missing;
  return fileKindOf(status.st_mode);
}
