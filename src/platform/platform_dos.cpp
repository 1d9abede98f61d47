// The DOS flavour: its constants, and the run-time error report a DOS
// program ends with when a file operation fails.
#include <cerrno>
#include <cstdio>

#include "platform/platform.h"
#include "platform/platform_internal.h"

const char* const PlatformLabel = "DOS";
const bool PlatformAcceptsPlusSign = true;
const bool PlatformPausesOnProgress = false;

namespace {

// The DOS error number a sysop would look up for this failure.
int dosErrorNumber(IoOperation operation, int osError) {
  if (operation == IoOperation::Memory) return DosHeapOverflow;
  if (osError == EBADF) return DosFileNotOpen;
  switch (osError) {
    case ENOENT:
      return operation == IoOperation::Create ? DosPathNotFound : DosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return DosPathNotFound;
    case EMFILE:
    case ENFILE:
      return DosTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:
    case ETXTBSY:
      return DosAccessDenied;
    default:
      break;
  }
  switch (operation) {
    case IoOperation::Read:
      return DosDiskReadError;
    case IoOperation::Open:
    case IoOperation::Create:
    case IoOperation::Rename:
      return DosAccessDenied;
    default:
      return DosDiskWriteError;
  }
}

}  // namespace

void ioErrorReport(IoOperation operation, std::string_view fileName, int osError) {
  endOnFixedIoErrorExit(fileName, osError);
  const int number = dosErrorNumber(operation, osError);
  beginIoErrorReport();
  // No code address exists on this host; the segment:offset stays zero.
  // Built without the heap: this report also ends a run that ran out of it.
  char line[48];
  const int size = std::snprintf(line, sizeof line, "Runtime error %d at 0000:0000.", number);
  consoleWriteError(std::string_view(line, size > 0 ? static_cast<std::size_t>(size) : 0));
  consoleEndErrorLine();
  writeIoErrorCause(fileName, osError);
  exitProgram(number);
}
