// The few operating-system services the program uses: console, files,
// clock, pause, exit, random numbers and the I/O error report. Only the
// platform sources include OS headers; the build links one flavour
// (DOS or OS/2) into each executable, and the flavour constants below are
// where the two builds differ.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// ---------------------------------------------------------------------------
// Flavour constants (defined in platform_dos.cpp / platform_os2.cpp).

// "DOS" or "OS/2": printed in the banner, the report heading and the PID line.
extern const char* const PlatformLabel;
// Whether textToLong/textToWord accept a leading plus sign (DOS yes, OS/2 no).
extern const bool PlatformAcceptsPlusSign;
// Whether a long run pauses 1 ms at each progress step (OS/2 only).
extern const bool PlatformPausesOnProgress;

// ---------------------------------------------------------------------------
// Console. The run's progress goes to standard output; why a run ended
// early (the fatal messages, the I/O error report) goes to standard error,
// so that it still shows when the output is thrown away (cron,
// >/dev/null). The console text the program makes itself is UTF-8, on a
// terminal or not (the banner's half blocks); paths and log text are the
// user's bytes and pass through as they are. On a terminal, colours are
// ANSI escape sequences; on anything else no escape sequence is ever
// written.

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed.
// Called first of all, before anything is opened: a run started with one
// of them closed would otherwise get it for the configuration, the log or
// the output file, and the console text meant for it (an I/O error report)
// would go into a packet. When /dev/null cannot be opened, the run ends
// through the I/O error report naming it, before any file is touched.
void openClosedStandardStreams();

// Whether standard output is a terminal (decided once, at the first call).
bool consoleIsTerminal();
// Writes the bytes as they are (no translation).
void consoleWrite(std::string_view bytes);
// Writes n copies of the upper half block (U+2580, CP437's code 223) in
// UTF-8.
void consoleWriteHalfBlocks(int n);
// Ends the console line (host convention: a line feed).
void consoleEndLine();
void consoleFlush();
// A colour above 15 selects (colour & 15) with blinking on.
void consoleSetTextColour(std::uint8_t colour);
// Uses (colour & 7).
void consoleSetBackground(std::uint8_t colour);
// Back to the terminal's default colours.
void consoleResetColours();
// Moves the cursor to the 1-based column of the current line. Does nothing
// when standard output is not a terminal.
void consoleGotoColumn(int column);

// Writes the bytes as they are to standard error, at once. Standard output
// is flushed first, so on a terminal both appear in the order written. No
// colour or escape sequence goes to standard error.
void consoleWriteError(std::string_view bytes);
// Ends the line on standard error (a line feed, as consoleEndLine).
void consoleEndErrorLine();

// ---------------------------------------------------------------------------
// Program identity.

// The program's own path as the operating system reports it.
std::string programPath();

// ---------------------------------------------------------------------------
// I/O error report and exit.

// What failed, for the I/O error report (the DOS flavour derives its error
// number from this and the OS error).
enum class IoOperation { Open, Create, Read, Write, Close, Rename, Memory };

// Ends the run after a file operation that nothing handles failed: the DOS
// flavour prints a run-time error line and exits with a DOS-style error
// number, the OS/2 flavour prints an exception report naming an I/O error
// and a line saying the program is terminated. Both then name the file by
// its host path (hostPath: a backslash shown as '/') and the OS reason
// (osError is an errno value, 0 when there is none). The exit
// code is never 0. A line end on standard output ends whatever line the
// console was on; the report's lines go to standard error.
[[noreturn]] void ioErrorReport(IoOperation operation, std::string_view fileName, int osError);

// The system's reason for the OS error (an errno value), as the I/O error
// report words it ("Permission denied"); "unknown reason" for 0. Needs no
// heap.
const char* osErrorReason(int osError);
// Whether the OS error says that the file (or a directory on its path)
// does not exist, as opposed to existing and not being readable.
bool osErrorMeansNoSuchFile(int osError);

// Ends the program with the exit code; flushes the console first.
[[noreturn]] void exitProgram(int code);

// Installs the out-of-memory handler (the I/O error report with
// IoOperation::Memory). Called once by the driver at start.
void installMemoryHandler();
// Replaces that handler by one that writes the message, a line end and
// one more to standard error and ends the program with the exit code,
// using no heap: for a mode whose exit codes are fixed. The message must
// stay valid.
void installMemoryExit(std::string_view message, int exitCode);
// Replaces the I/O error report, for a mode whose exit codes are fixed, by
// its last line alone on standard error (the file by its host path and the
// OS reason) and the exit code; nothing goes to standard output. Uses no
// heap.
void installIoErrorExit(int exitCode);

// Memory for a table of megabytes written all over at random places:
// asked for in huge pages where the host grants them, which saves most of
// the page faults and address-translation misses such a table costs. Running out of memory ends the run as any
// allocation does. Release with the size it was asked for with.
void* allocateTableMemory(std::size_t bytes);
void releaseTableMemory(void* memory, std::size_t bytes);
// A hint for a buffer of megabytes about to be written through: the whole
// huge pages inside it are asked for as such. No other effect.
void adviseHugePages(void* memory, std::size_t bytes);

// Sets how the run meets signals; called once by the driver at start.
// SIGPIPE and SIGXFSZ are ignored: console output nobody reads is dropped
// and the run goes on (`voql-dos week.cfg | head -n 3`), and a write past
// the file size limit fails with EFBIG into the I/O error report instead
// of killing the run without a word. SIGTERM, SIGINT and SIGHUP remove the
// file the run created and has not yet renamed (a packet's temporary
// ".VQL", a report's temporary ".VQT"), then end the run as the signal
// would (status 128 + signal). A signal that was ignored when the run
// started (nohup) stays ignored.
void installSignalHandlers();

// ---------------------------------------------------------------------------
// Files. Every path passes through hostPath(): on this host a backslash is a
// directory separator written the DOS way and becomes '/'. Files are read
// for their bytes through read_file.h and byte_source.h.

std::string hostPath(std::string_view path);

// An output file written as raw bytes, unbuffered: each write reaches the
// operating system before it returns. Nothing is ever written into a file
// that existed before: output files are created exclusively, never opened
// through a symbolic link, into a FIFO or with truncation.
struct OutputFile {
  int fd = -1;
  std::string path;           // as given, for the I/O error report
  int createError = 0;        // errno of a failed creation: a later write or
                              // close reports it as the cause
  std::string temporaryPath;  // Replace: where the bytes go until closed
};

// Creates the file for writing; returns false and sets *osError on failure.
// Exclusive: fails (EEXIST) when any file of that name exists.
// Replace: the bytes go to a new file beside it, of a name of eight random
// hexadecimal digits and ".VQT" (no packet's, no report's: no tosser takes
// it), created exclusively; closeOutputFile puts it in the place of
// whatever has the name (a symbolic link there is replaced, its target
// untouched). Until then an earlier file of the name stays as it was, and
// when the run ends through the I/O error report the new file is removed.
// Failures name path, never the temporary name.
// The file created is the run's unfinished file (see installSignalHandlers)
// until it is renamed.
enum class CreateMode { Replace, Exclusive };
[[nodiscard]] bool createOutputFile(std::string_view path, CreateMode mode, OutputFile* file, int* osError);
// Writes all bytes; a failure ends the run through the I/O error report.
// Writing to (or closing) a file whose creation failed reports that
// creation failure (IoOperation::Create with its errno).
void writeOutputFile(OutputFile* file, std::string_view bytes);
// Flushes the file to the disk (fsync), closes it, and for Replace renames
// it over path and flushes the directory: a name given after a power cut
// always holds the whole file. A failure ends the run through the I/O error
// report (a failed flush as IoOperation::Write).
void closeOutputFile(OutputFile* file);

// Renames within one directory and never replaces: fails (EEXIST) when a
// file of the new name exists. Returns false and sets *osError on failure.
// After the rename the directory is flushed to the disk; a failure there
// ends the run through the I/O error report (IoOperation::Write naming
// `to`). A directory the user may write but not read cannot be flushed and
// is left as it is.
[[nodiscard]] bool renameNoReplace(std::string_view from, std::string_view to, int* osError);

// Whether both paths name one existing file (same device and inode,
// symbolic links followed): a report there would replace it. False when
// either does not exist or cannot be examined.
[[nodiscard]] bool sameFile(std::string_view a, std::string_view b);

// What a path names (symbolic links followed), asked of its status alone:
// nothing is opened. Missing also when it cannot be examined.
enum class FileKind { Regular, Directory, Fifo, CharacterDevice, BlockDevice, Socket, Missing };
FileKind fileKind(std::string_view path);

// A file held by its name without being opened for reading or writing
// (O_PATH): what it is comes from the file held, not from its name, and
// openHeldFile (read_file.h) opens that very file, whatever is done to
// the name meanwhile. Holding a FIFO or a device starts nothing: a writer
// waiting on the FIFO still waits.
struct HeldFile {
  int fd = -1;
  std::string path;  // as given: what messages and the I/O error report name
};
// Holds the file at path; false with *osError when there is none (or it
// cannot be reached). *kind is what the held file is.
[[nodiscard]] bool holdFile(std::string_view path, HeldFile* file, FileKind* kind, int* osError);
void releaseFile(HeldFile* file);

// Whether the file can be opened for reading as openReadFile opens it (a
// directory cannot); false with *osError otherwise. *kind is what the file
// is. The file is held first, and only a regular file is then opened
// (through what is held, never by its name again), and closed unread; a
// FIFO or a device is never opened, whatever happens to the name
// meanwhile, for that alone can take data meant for a reader (it lets a
// writer blocked on a FIFO go on) or start a device: of these only the
// permission to read is asked. A socket cannot be opened (ENXIO).
[[nodiscard]] bool fileReadable(std::string_view path, FileKind* kind, int* osError);

// Whether dir (a directory text as PKTPATH gives it, ending in a separator,
// or empty for here) is a directory in which this user may create files;
// false with *osError otherwise (ENOENT, ENOTDIR, EACCES, EROFS, ...).
[[nodiscard]] bool directoryWritable(std::string_view dir, int* osError);

// ---------------------------------------------------------------------------
// Clock, pause, random.

struct LocalDate {
  std::uint16_t year = 0;   // four digits, e.g. 1999
  std::uint16_t month = 0;  // 1..12
  std::uint16_t day = 0;    // 1..31
};
struct LocalTime {
  std::uint16_t hour = 0, minute = 0, second = 0;
};
// Local date and time of day, read in two separate calls, no zone handling.
LocalDate readLocalDate();
LocalTime readLocalTime();

void pauseOneMillisecond();

// A uniform pseudo-random integer from 0 to n-1 (n > 0). The program does
// not seed the source; the platform may.
std::uint32_t randomBelow(std::uint32_t n);
