// What the fuzz targets share: a check that ends the run loudly, a memory
// file (memfd) the readers open by its /proc path as they would open any
// file, and the line rules written plainly to compare the reader with.
// Each target defines FuzzTargetName for its messages.
#pragma once
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "text/text.h"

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
    const ssize_t written = ::pwrite(file.fd, bytes.data() + done, bytes.size() - done,
                                     static_cast<off_t>(done));
    check(written > 0, "pwrite failed");
    done += static_cast<std::size_t>(written);
  }
}

// The line rules, written plainly: CR, CR LF and LF end a line, Ctrl-Z
// ends the file, only the first 255 characters of a line count.
inline std::vector<std::string> modelLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < bytes.size() && bytes[i] != 26) {
    const std::size_t start = i;
    while (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\n' && bytes[i] != 26) ++i;
    lines.emplace_back(cutText(bytes.substr(start, i - start)));
    if (i == bytes.size() || bytes[i] == 26) break;
    if (bytes[i++] == '\r' && i < bytes.size() && bytes[i] == '\n') ++i;
  }
  return lines;
}
