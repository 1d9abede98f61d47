// What the fuzz targets share: a check that ends the run loudly, and a
// memory file (memfd) the readers open by its /proc path as they would open
// any file. The plain models of the rules they compare with are the unit
// tests' (tests/support/). Each target defines FuzzTargetName for
// its messages.
#pragma once
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

extern const char* const FuzzTargetName;

inline void check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "%s: %s\n", FuzzTargetName, what);
  std::abort();
}

// One memory file for the whole fuzzing run, refilled for every file read.
struct MemoryFile {
  int fd = -1;
  std::string path;
};

inline const MemoryFile& memoryFile() {
  static const MemoryFile file = [] {
    MemoryFile made;
    made.fd = ::memfd_create(FuzzTargetName, 0);
    check(made.fd >= 0, "memfd_create failed");
    made.path = "/proc/self/fd/" + std::to_string(made.fd);
    return made;
  }();
  return file;
}

inline void fillMemoryFile(std::string_view bytes) {
  const MemoryFile& file = memoryFile();
  check(::ftruncate(file.fd, 0) == 0, "ftruncate failed");
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::pwrite(file.fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    check(written > 0, "pwrite failed");
    done += static_cast<std::size_t>(written);
  }
}
