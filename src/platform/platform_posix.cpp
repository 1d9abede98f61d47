// The POSIX services both flavours share: console, program path, exit,
// memory handler, host paths, clock, pause and random numbers.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <random>

#include "platform/platform.h"
#include "platform/platform_internal.h"

// ---------------------------------------------------------------------------
// Console

namespace {

constexpr int StandardOutput = 1;
constexpr int StandardError = 2;
constexpr std::size_t ConsoleBufferSize = 4096;

struct ConsoleBuffer {
  char bytes[ConsoleBufferSize];
  std::size_t used = 0;
};
ConsoleBuffer consoleBuffer;

// Nothing can be done about a console stream that does not take our bytes:
// complaining on the other one would only mix the two, so they are dropped.
void writeAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
}

void writeAllToStandardOutput(const char* bytes, std::size_t size) { writeAll(StandardOutput, bytes, size); }

void appendToConsole(const char* bytes, std::size_t size) {
  if (consoleBuffer.used + size > ConsoleBufferSize) consoleFlush();
  if (size >= ConsoleBufferSize) {
    writeAllToStandardOutput(bytes, size);
    return;
  }
  std::memcpy(consoleBuffer.bytes + consoleBuffer.used, bytes, size);
  consoleBuffer.used += size;
}

void appendToConsole(std::string_view bytes) { appendToConsole(bytes.data(), bytes.size()); }

// The 16-colour model numbers its colours blue-green-red, ANSI numbers
// them red-green-blue.
constexpr int AnsiColourOfDos[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void writeEscape(const char* format, int a, int b = 0) {
  char sequence[32];
  const int size = std::snprintf(sequence, sizeof sequence, format, a, b);
  if (size > 0) appendToConsole(sequence, static_cast<std::size_t>(size));
}

}  // namespace

void openClosedStandardStreams() {
  for (const int fd : {0, StandardOutput, StandardError}) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lower ones are open by now, so the lowest free descriptor is fd.
    int opened;
    do {
      opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    } while (opened < 0 && errno == EINTR);
    if (opened < 0) ioErrorReport(IoOperation::Open, "/dev/null", errno);
    if (opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

bool consoleIsTerminal() {
  static const bool isTerminal = ::isatty(StandardOutput) == 1;
  return isTerminal;
}

void consoleWrite(std::string_view bytes) { appendToConsole(bytes); }

void consoleWriteHalfBlocks(int n) {
  // UTF-8 on and off a terminal: what this host's terminals, mail readers
  // (cron's mail is labelled UTF-8) and pagers show; a CP437 byte would
  // come out as a broken character.
  constexpr std::string_view UpperHalfBlock = "\xE2\x96\x80";
  for (int i = 0; i < n; ++i) appendToConsole(UpperHalfBlock);
}

void consoleEndLine() {
  appendToConsole("\n", 1);
  consoleFlush();
}

void consoleFlush() {
  const std::size_t used = consoleBuffer.used;
  consoleBuffer.used = 0;
  writeAllToStandardOutput(consoleBuffer.bytes, used);
}

void consoleSetTextColour(std::uint8_t colour) {
  if (!consoleIsTerminal()) return;
  const int foreground = colour & 15;
  const int ansi = foreground >= 8 ? 90 + AnsiColourOfDos[foreground - 8] : 30 + AnsiColourOfDos[foreground];
  writeEscape("\x1b[%d;%dm", colour > 15 ? 5 : 25, ansi);
}

void consoleSetBackground(std::uint8_t colour) {
  if (!consoleIsTerminal()) return;
  writeEscape("\x1b[%dm", 40 + AnsiColourOfDos[colour & 7]);
}

void consoleResetColours() {
  if (!consoleIsTerminal()) return;
  appendToConsole("\x1b[0m", 4);
}

void consoleGotoColumn(int column) {
  if (!consoleIsTerminal()) return;
  writeEscape("\x1b[%dG", column < 1 ? 1 : column);
}

void consoleWriteError(std::string_view bytes) {
  consoleFlush();
  writeAll(StandardError, bytes.data(), bytes.size());
}

void consoleEndErrorLine() { consoleWriteError("\n"); }

// ---------------------------------------------------------------------------
// Program identity

std::string programPath() {
  char path[PATH_MAX];
  const ssize_t size = ::readlink("/proc/self/exe", path, sizeof path);
  if (size <= 0 || static_cast<std::size_t>(size) >= sizeof path) return "voql";
  return std::string(path, static_cast<std::size_t>(size));
}

// ---------------------------------------------------------------------------
// Exit and the shared part of the I/O error report

[[noreturn]] void exitProgram(int code) {
  consoleFlush();
  // Nothing is closed or freed on the way out (the OS reclaims it), so no
  // destructors or exit handlers run either.
  std::_Exit(code);
}

void beginIoErrorReport() {
  removeUnfinishedReplacement();
  consoleFlush();
  consoleResetColours();
  consoleEndLine();
}

void writeIoErrorCause(std::string_view fileName, int osError) {
  if (!fileName.empty()) {
    consoleWriteError("File \"");
    // The host path, as the system took it (a backslash is '/'), in pieces
    // without the heap.
    for (std::size_t at = fileName.find('\\'); at != std::string_view::npos; at = fileName.find('\\')) {
      consoleWriteError(fileName.substr(0, at));
      consoleWriteError("/");
      fileName.remove_prefix(at + 1);
    }
    consoleWriteError(fileName);
    consoleWriteError("\": ");
  }
  consoleWriteError(osErrorReason(osError));
  consoleEndErrorLine();
}

const char* osErrorReason(int osError) { return osError != 0 ? std::strerror(osError) : "unknown reason"; }

bool osErrorMeansNoSuchFile(int osError) { return osError == ENOENT || osError == ENOTDIR; }

namespace {

[[noreturn]] void reportOutOfMemory() { ioErrorReport(IoOperation::Memory, "", ENOMEM); }

}  // namespace

void installMemoryHandler() { std::set_new_handler(reportOutOfMemory); }

namespace {

std::string_view memoryExitMessage;
int memoryExitCode = 0;

[[noreturn]] void exitOutOfMemory() {
  consoleWriteError(memoryExitMessage);
  consoleEndErrorLine();
  consoleEndErrorLine();
  exitProgram(memoryExitCode);
}

}  // namespace

void installMemoryExit(std::string_view message, int exitCode) {
  memoryExitMessage = message;
  memoryExitCode = exitCode;
  std::set_new_handler(exitOutOfMemory);
}

namespace {
int ioErrorExitCode = 0;  // 0: the flavour's own report
}

void installIoErrorExit(int exitCode) { ioErrorExitCode = exitCode; }

void endOnFixedIoErrorExit(std::string_view fileName, int osError) {
  if (ioErrorExitCode == 0) return;
  removeUnfinishedReplacement();
  writeIoErrorCause(fileName, osError);
  exitProgram(ioErrorExitCode);
}

namespace {
constexpr std::size_t HugePageSize = 2 * 1024 * 1024;
// From this size on a table takes whole huge pages: one page fault instead
// of hundreds (dear on a virtual machine), for at most 2 MB unused.
constexpr std::size_t HugeTableSize = HugePageSize / 8;
}  // namespace

void* allocateTableMemory(std::size_t bytes) {
  if (bytes < HugeTableSize) return ::operator new(bytes);
  const std::size_t rounded = (bytes + HugePageSize - 1) / HugePageSize * HugePageSize;
  void* const memory = ::operator new (rounded, std::align_val_t{HugePageSize});
  // A hint: where the host refuses it, the table lies in small pages.
  (void)::madvise(memory, rounded, MADV_HUGEPAGE);
  return memory;
}

void adviseHugePages(void* memory, std::size_t bytes) {
  const auto start = reinterpret_cast<std::uintptr_t>(memory);
  const std::uintptr_t first = (start + HugePageSize - 1) / HugePageSize * HugePageSize;
  const std::uintptr_t end = (start + bytes) / HugePageSize * HugePageSize;
  if (first < end) (void)::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

void releaseTableMemory(void* memory, std::size_t bytes) {
  if (bytes < HugeTableSize) {
    ::operator delete(memory);
  } else {
    ::operator delete (memory, std::align_val_t{HugePageSize});
  }
}

// ---------------------------------------------------------------------------
// Host paths

std::string hostPath(std::string_view path) {
  std::string result(path);
  for (char& c : result) {
    if (c == '\\') c = '/';
  }
  return result;
}

// ---------------------------------------------------------------------------
// Clock, pause, random

namespace {

std::tm localNow() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  if (::localtime_r(&now, &parts) == nullptr) parts = std::tm{};
  return parts;
}

}  // namespace

LocalDate readLocalDate() {
  const std::tm now = localNow();
  return LocalDate{.year = static_cast<std::uint16_t>(now.tm_year + 1900),
                   .month = static_cast<std::uint16_t>(now.tm_mon + 1),
                   .day = static_cast<std::uint16_t>(now.tm_mday)};
}

LocalTime readLocalTime() {
  const std::tm now = localNow();
  // A leap second (60) is shown as 59, as a DOS clock would.
  return LocalTime{.hour = static_cast<std::uint16_t>(now.tm_hour),
                   .minute = static_cast<std::uint16_t>(now.tm_min),
                   .second = static_cast<std::uint16_t>(now.tm_sec > 59 ? 59 : now.tm_sec)};
}

void pauseOneMillisecond() {
  timespec wait{.tv_sec = 0, .tv_nsec = 1000000};
  while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

std::uint32_t randomBelow(std::uint32_t n) {
  // Seeded by the platform once per run, so two runs in the same second
  // draw different names.
  static std::mt19937 generator{std::random_device{}()};
  if (n == 0) return 0;
  std::uniform_int_distribution<std::uint32_t> range(0, n - 1);
  return range(generator);
}
