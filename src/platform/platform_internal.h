// Pieces of the POSIX services that the flavour files share; not part of
// the program's interface.
#pragma once
#include <string_view>

// The DOS error numbers the DOS flavour reports.
enum DosError : int {
  DosFileNotFound = 2,
  DosPathNotFound = 3,
  DosTooManyOpenFiles = 4,
  DosAccessDenied = 5,
  DosDiskReadError = 100,
  DosDiskWriteError = 101,
  DosFileNotOpen = 103,
  DosHeapOverflow = 203,
};

// Flushes standard output and ends its line, so that on a terminal a
// half-written progress line does not swallow the report that follows on
// standard error.
void beginIoErrorReport();
// The line both flavours end the report with, on standard error: the file
// and the OS reason, so the sysop can act on it ("File "X": reason", or
// the reason alone when no file is involved).
void writeIoErrorCause(std::string_view fileName, int osError);

// A path holding a NUL byte names no file on this host: handed to the
// system as a C string it would end at the NUL and name some other file (a
// damaged PKTPATH could make the report replace an existing packet). Such a
// path fails as a missing file.
inline bool namesNoHostFile(std::string_view path) {
  return path.find('\0') != std::string_view::npos;
}
