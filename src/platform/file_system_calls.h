// The system calls behind the output files, reached through a table so that
// a test can put recorders or failures in their place: the order of the
// calls (bytes flushed before the rename, the directory after it) and the
// report of a failed flush can be seen no other way. The program itself
// never changes the table.
#pragma once
#include <sys/types.h>

#include <cstddef>

struct FileSystemCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  ssize_t (*write)(int fd, const void* bytes, std::size_t size);
  int (*fsync)(int fd);
  int (*close)(int fd);
  // rename(2): replaces whatever has the new name.
  int (*rename)(const char* from, const char* to);
  // renameat2(2) with RENAME_NOREPLACE.
  int (*renameNoReplace)(const char* from, const char* to);
  int (*link)(const char* from, const char* to);
  int (*unlink)(const char* path);
};

// The system's own calls.
extern const FileSystemCalls SystemFileCalls;
// What the output file routines call: SystemFileCalls unless a test says
// otherwise.
extern FileSystemCalls fileSystemCalls;
