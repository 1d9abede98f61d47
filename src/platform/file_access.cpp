// What a file or directory allows, asked without reading or writing it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/platform.h"
#include "platform/platform_internal.h"

namespace {

FileKind kindOf(const struct stat& status) {
  if (S_ISREG(status.st_mode)) return FileKind::Regular;
  if (S_ISDIR(status.st_mode)) return FileKind::Directory;
  if (S_ISFIFO(status.st_mode)) return FileKind::Fifo;
  if (S_ISCHR(status.st_mode)) return FileKind::CharacterDevice;
  if (S_ISBLK(status.st_mode)) return FileKind::BlockDevice;
  if (S_ISSOCK(status.st_mode)) return FileKind::Socket;
  return FileKind::Missing;
}

}  // namespace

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
  *kind = kindOf(status);
  *osError = 0;
  return true;
}

std::string heldFilePath(const HeldFile& file) { return "/proc/self/fd/" + std::to_string(file.fd); }

void releaseFile(HeldFile* file) {
  if (file->fd >= 0) ::close(file->fd);
  file->fd = -1;
}

bool fileReadable(std::string_view path, FileKind* kind, int* osError) {
  HeldFile held;
  if (!holdFile(path, &held, kind, osError)) return false;
  const std::string opened = heldFilePath(held);
  if (*kind == FileKind::Fifo || *kind == FileKind::CharacterDevice) {
    *osError = ::faccessat(AT_FDCWD, opened.c_str(), R_OK, AT_EACCESS) == 0 ? 0 : errno;
  } else if (*kind == FileKind::Directory) {
    *osError = EISDIR;
  } else {
    int fd;
    do {
      // The held file cannot have become a FIFO; not blocking all the same.
      fd = ::open(opened.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    *osError = fd < 0 ? errno : 0;
    if (fd >= 0) ::close(fd);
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
  return kindOf(status);
}
