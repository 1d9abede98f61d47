// What a file or directory allows, asked without reading or writing it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/platform.h"
#include "platform/platform_internal.h"

bool fileReadable(std::string_view path, int* osError) {
  if (namesNoHostFile(path)) {
    *osError = ENOENT;
    return false;
  }
  int fd;
  do {
    // Not blocking: opening a FIFO would wait for a writer.
    fd = ::open(hostPath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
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
