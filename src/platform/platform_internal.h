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

// Flushes the console and starts the report on a line of its own, so a
// half-written progress line does not swallow it.
void beginIoErrorReport();
// The line both flavours end the report with: the file and the OS reason,
// so the sysop can act on it ("File "X": reason", or the reason alone when
// no file is involved).
void writeIoErrorCause(std::string_view fileName, int osError);
