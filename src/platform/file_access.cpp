// What a file or directory allows, asked without reading or writing it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/platform.h"
#include "platform/platform_internal.h"

namespace {

bool openingTakesData(const struct stat& status) { return S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode); }

}  // namespace

bool fileReadable(std::string_view path, int* osError) {
  if (namesNoHostFile(path)) {
    *osError = ENOENT;
    return false;
  }
  const std::string host = hostPath(path);
  struct stat before {};
  if (::stat(host.c_str(), &before) == 0 && openingTakesData(before)) {
    *osError = ::faccessat(AT_FDCWD, host.c_str(), R_OK, AT_EACCESS) == 0 ? 0 : errno;
    return *osError == 0;
  }
  int fd;
  do {
    // Not blocking: opening a FIFO would wait for a writer.
    fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    *osError = errno;
    return false;
  }
  struct stat status {};
  const bool examined = ::fstat(fd, &status) == 0;
  *osError = !examined ? errno : S_ISDIR(status.st_mode) ? EISDIR : 0;
  ::close(fd);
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
  if (S_ISREG(status.st_mode)) return FileKind::Regular;
  if (S_ISDIR(status.st_mode)) return FileKind::Directory;
  if (S_ISFIFO(status.st_mode)) return FileKind::Fifo;
  if (S_ISCHR(status.st_mode)) return FileKind::CharacterDevice;
  if (S_ISBLK(status.st_mode)) return FileKind::BlockDevice;
  if (S_ISSOCK(status.st_mode)) return FileKind::Socket;
  return FileKind::Missing;
}
