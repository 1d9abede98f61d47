// Output files: created exclusively, written, flushed to the disk, closed
// and renamed into place; and the test whether two paths name one file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/file_system_calls.h"
#include "platform/platform.h"
#include "platform/platform_internal.h"

const FileSystemCalls SystemFileCalls = {
    .open = [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
    .write = [](int fd, const void* bytes, std::size_t size) { return ::write(fd, bytes, size); },
    .fsync = [](int fd) { return ::fsync(fd); },
    .close = [](int fd) { return ::close(fd); },
    .rename = [](const char* from, const char* to) { return std::rename(from, to); },
    .renameNoReplace = [](const char* from,
                          const char* to) { return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE); },
    .link = [](const char* from, const char* to) { return ::link(from, to); },
    .unlink = [](const char* path) { return ::unlink(path); },
};

FileSystemCalls fileSystemCalls = SystemFileCalls;

namespace {

// A replacement's name before it takes the place of the final one: no
// tosser takes ".VQT", a packet is ".PKT" or, unfinished, ".VQL", and a
// report's name ends in ".VQL" too, so it is nobody else's name.
constexpr const char* ReplacementExtension = ".VQT";
// 2^32 names: one that is taken was planted there or is another run's, and
// a few more draws pass it. A directory full of them is not worth more.
constexpr int MaxReplacementNameDraws = 100;

// The host path up to and with its last '/', or nothing.
std::string directoryPrefix(const std::string& hostPath) {
  const std::size_t slash = hostPath.rfind('/');
  return slash == std::string::npos ? std::string() : hostPath.substr(0, slash + 1);
}

std::string replacementName(const std::string& hostPath) {
  const std::uint32_t high = randomBelow(0x10000);
  const std::uint32_t low = randomBelow(0x10000);
  char name[16];
  std::snprintf(name, sizeof name, "%08X%s", static_cast<unsigned>(high << 16 | low), ReplacementExtension);
  return directoryPrefix(hostPath) + name;
}

// Creates the file only where no file of the name exists (not even a
// dangling link), and makes it the run's unfinished file before a signal
// could end the run between the two. Returns the descriptor, or -1 with
// errno set.
int createUnfinished(const std::string& hostPath, bool removedOnIoError) {
  const TerminationHold hold = holdTermination();
  int fd;
  do {
    fd = fileSystemCalls.open(hostPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  const int error = errno;
  if (fd >= 0) setUnfinishedFile(hostPath, removedOnIoError);
  releaseTermination(hold);
  errno = error;
  return fd;
}

// Renames the file (with or without replacing) and, if that worked, stops
// calling it unfinished, with no signal in between. Returns 0 or errno.
int renameUnfinished(const std::string& from, const std::string& to, bool replace) {
  const TerminationHold hold = holdTermination();
  int error = 0;
  if (replace) {
    if (fileSystemCalls.rename(from.c_str(), to.c_str()) != 0) error = errno;
  } else if (fileSystemCalls.renameNoReplace(from.c_str(), to.c_str()) != 0) {
    error = errno;
    if (error == EINVAL || error == ENOSYS || error == ENOTSUP) {
      // The file system cannot rename without replacing: a hard link fails
      // with EEXIST when the name is taken, so the old name goes only once
      // the new one is ours. Should the unlink fail, both names lead to the
      // finished file; the new one is what counts.
      error = fileSystemCalls.link(from.c_str(), to.c_str()) == 0 ? 0 : errno;
      if (error == 0) fileSystemCalls.unlink(from.c_str());
    }
  }
  if (error == 0) forgetUnfinishedFile(from);
  releaseTermination(hold);
  return error;
}

// Flushes the directory that holds the new name: only then does the name
// survive a power cut. A directory that may be written but not read (a
// drop box) cannot be opened to be flushed, and a file system that cannot
// flush directories says EINVAL: both are left as they are.
void flushDirectoryOf(const std::string& hostPath, std::string_view nameForReport) {
  const std::string prefix = directoryPrefix(hostPath);
  const std::string directory = prefix.empty() ? "." : prefix;
  int fd;
  do {
    fd = fileSystemCalls.open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == EACCES || errno == EPERM) return;
    ioErrorReport(IoOperation::Write, nameForReport, errno);
  }
  if (fileSystemCalls.fsync(fd) != 0 && errno != EINVAL) {
    ioErrorReport(IoOperation::Write, nameForReport, errno);
  }
  fileSystemCalls.close(fd);
}

[[noreturn]] void reportFailedCreation(const OutputFile& file) {
  // A file whose creation failed is reported with the reason it could not
  // be created: that is what the sysop has to fix.
  ioErrorReport(IoOperation::Create, file.path, file.createError != 0 ? file.createError : EBADF);
}

}  // namespace

bool createOutputFile(std::string_view path, CreateMode mode, OutputFile* file, int* osError) {
  file->path = std::string(path);
  file->createError = 0;
  file->temporaryPath.clear();
  file->fd = -1;
  int fd = -1;
  if (namesNoHostFile(path)) {
    errno = ENOENT;
  } else if (mode == CreateMode::Exclusive) {
    fd = createUnfinished(hostPath(path), false);
  } else {
    const std::string finalName = hostPath(path);
    for (int draw = 1; fd < 0; ++draw) {
      const std::string temporary = replacementName(finalName);
      fd = createUnfinished(temporary, true);
      if (fd >= 0) {
        file->temporaryPath = temporary;
      } else if (errno != EEXIST || draw == MaxReplacementNameDraws) {
        break;
      }
    }
  }
  file->fd = fd;
  if (fd < 0) {
    file->createError = errno;
    *osError = errno;
    return false;
  }
  return true;
}

void writeOutputFile(OutputFile* file, std::string_view bytes) {
  if (file->fd < 0) reportFailedCreation(*file);
  const char* next = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t written = fileSystemCalls.write(file->fd, next, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      ioErrorReport(IoOperation::Write, file->path, errno);
    }
    next += written;
    left -= static_cast<std::size_t>(written);
  }
}

void closeOutputFile(OutputFile* file) {
  if (file->fd < 0) reportFailedCreation(*file);
  const int fd = file->fd;
  file->fd = -1;
  // The bytes reach the disk before any name is given to them: renamed
  // first, a power cut soon after can leave the name on an empty file.
  int synced;
  do {
    synced = fileSystemCalls.fsync(fd);
  } while (synced != 0 && errno == EINTR);
  if (synced != 0) ioErrorReport(IoOperation::Write, file->path, errno);
  // Delayed write errors (a full disk on a network file system) show up
  // here; the file is closed either way, so EINTR is not retried.
  if (fileSystemCalls.close(fd) != 0 && errno != EINTR) {
    ioErrorReport(IoOperation::Close, file->path, errno);
  }
  if (file->temporaryPath.empty()) return;
  const std::string finalName = hostPath(file->path);
  const int error = renameUnfinished(file->temporaryPath, finalName, true);
  if (error != 0) ioErrorReport(IoOperation::Rename, file->path, error);
  file->temporaryPath.clear();
  flushDirectoryOf(finalName, file->path);
}

bool renameNoReplace(std::string_view from, std::string_view to, int* osError) {
  if (namesNoHostFile(from) || namesNoHostFile(to)) {
    *osError = ENOENT;
    return false;
  }
  const std::string target = hostPath(to);
  const int error = renameUnfinished(hostPath(from), target, false);
  if (error != 0) {
    *osError = error;
    return false;
  }
  flushDirectoryOf(target, to);
  return true;
}

bool sameFile(std::string_view a, std::string_view b) {
  if (namesNoHostFile(a) || namesNoHostFile(b)) return false;
  struct stat first {};
  struct stat second {};
  if (::stat(hostPath(a).c_str(), &first) != 0 || ::stat(hostPath(b).c_str(), &second) != 0) {
    return false;
  }
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}
