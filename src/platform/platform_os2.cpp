// The OS/2 flavour: its constants, and the exception report an OS/2 program
// ends with when a file operation fails.
#include "platform/platform.h"
#include "platform/platform_internal.h"

const char* const PlatformLabel = "OS/2";
const bool PlatformAcceptsPlusSign = false;
const bool PlatformPausesOnProgress = true;

namespace {

// Exit code of every run that ends through this report: the I/O error
// code of the BSD exit-code convention (sysexits EX_IOERR), clear of the
// program's own codes 0 to 6.
constexpr int Os2IoErrorExitCode = 74;

const char* operationText(IoOperation operation) {
  switch (operation) {
    case IoOperation::Open:
      return "opening";
    case IoOperation::Create:
      return "creating";
    case IoOperation::Read:
      return "reading";
    case IoOperation::Write:
      return "writing";
    case IoOperation::Close:
      return "closing";
    case IoOperation::Rename:
      return "renaming";
    case IoOperation::Memory:
      return "allocating memory";
  }
  return "a file operation";
}

}  // namespace

void ioErrorReport(IoOperation operation, std::string_view fileName, int osError) {
  endOnFixedIoErrorExit(fileName, osError);
  beginIoErrorReport();
  // Written in pieces, without the heap: this report also ends a run that
  // ran out of it.
  if (operation == IoOperation::Memory) {
    consoleWriteError("Exception: out of memory.");
  } else {
    consoleWriteError("Exception: input/output error while ");
    consoleWriteError(operationText(operation));
    consoleWriteError(".");
  }
  consoleEndErrorLine();
  consoleWriteError("Program terminated.");
  consoleEndErrorLine();
  writeIoErrorCause(fileName, osError);
  exitProgram(Os2IoErrorExitCode);
}
