// Pieces of the POSIX services that the flavour files share; not part of
// the program's interface.
#pragma once
#include <signal.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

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
// and the OS reason, so the sysop can act on it ("File "X": reason" with X
// the host path, or the reason alone when no file is involved).
void writeIoErrorCause(std::string_view fileName, int osError);
// Where installIoErrorExit was called: writes the report's cause and ends
// the program with its exit code. Otherwise returns; each flavour's report
// calls it first.
void endOnFixedIoErrorExit(std::string_view fileName, int osError);

// A path holding a NUL byte names no file on this host: handed to the
// system as a C string it would end at the NUL and name some other file (a
// damaged PKTPATH could make the report replace an existing packet). Such a
// path fails as a missing file.
inline bool namesNoHostFile(std::string_view path) { return path.find('\0') != std::string_view::npos; }

// What a file of that mode is.
inline FileKind fileKindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::Regular;
  if (S_ISDIR(mode)) return FileKind::Directory;
  if (S_ISFIFO(mode)) return FileKind::Fifo;
  if (S_ISCHR(mode)) return FileKind::CharacterDevice;
  if (S_ISBLK(mode)) return FileKind::BlockDevice;
  if (S_ISSOCK(mode)) return FileKind::Socket;
  return FileKind::Missing;
}

// Opens the held file itself with the flags (O_RDONLY and the like), never
// its name again: on this host through /proc/self/fd, which names what the
// descriptor holds. The descriptor, or -1 with errno.
int reopenHeldFile(const HeldFile& file, int flags);

// The run's unfinished file: the one it created under a name of its own and
// has not yet renamed. A termination signal removes it (the run would leave
// a stray file otherwise), and so does the I/O error report when it is a
// replacement (an unfinished report is worth nothing; an unfinished packet
// stays for the sysop to see). One at a time: the latest creation counts.
// It is changed only while the termination signals are held back, so their
// handler never sees a name half-written, or one that is no longer ours.
struct TerminationHold {
  sigset_t previous;
};
[[nodiscard]] TerminationHold holdTermination();
void releaseTermination(const TerminationHold& hold);
// With the signals held: the file just created exclusively (host path).
void setUnfinishedFile(const std::string& hostPath, bool removedOnIoError);
// With the signals held: the file was renamed, so the name is no longer ours.
void forgetUnfinishedFile(const std::string& hostPath);
// Called by the I/O error report before it writes a word.
void removeUnfinishedReplacement();
