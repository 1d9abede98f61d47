// The few operating-system services the program uses: console, files,
// clock, pause, exit, random numbers and the I/O error report. Only the
// platform sources include OS headers; the build links one flavour
// (DOS or OS/2) into each executable, and the flavour constants below are
// where the two builds differ.
#pragma once
#include <atomic>
#include <bit>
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
[[noreturn]] void ioErrorReport(IoOperation operation, std::string_view fileName,
                                int osError);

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

// Memory for a table of megabytes written all over at random places (the
// node list and the call table): asked for in huge pages where the host
// grants them, which saves most of the page faults and address-translation
// misses such a table costs. Running out of memory ends the run as any
// allocation does. Release with the size it was asked for with.
void* allocateTableMemory(std::size_t bytes);
void releaseTableMemory(void* memory, std::size_t bytes);
// A hint for a buffer of megabytes about to be written through (the
// report's text): the whole huge pages inside it are asked for as such.
// No other effect.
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
// directory separator written the DOS way and becomes '/'.

std::string hostPath(std::string_view path);

// What a text file's reader needs to know of a block of bytes before it
// takes lines from it: a bit per byte (bit i is bit i % 64 of word i / 64)
// set at each CR, LF and Ctrl-Z (26) and at the block's size, clear at
// every other byte, in words that can be read up to word size / 64 + 2;
// and the place of the first Ctrl-Z (the size when there is none).
struct BlockMarks {
  const std::uint64_t* lineEnds = nullptr;
  std::size_t firstFileEnd = 0;
};
// The words BlockMarks needs for a block of size bytes.
constexpr std::size_t lineEndWords(std::size_t size) { return size / 64 + 3; }
// The marks made the plain way into words (lineEndWords(bytes.size()) of
// them), as the reader makes them when it is given no work.
BlockMarks markLineEnds(std::string_view bytes, std::uint64_t* words);

// A caller's work on each block a text file reads, done as soon as the
// block is read, on the thread that read it: the bytes and the slot the
// block is held in (0 to the number of blocks held - 1), which stays the
// block's own until the reader has moved past it. The work hands back the
// block's BlockMarks, made however it likes (it may look at the bytes
// only once for its own purposes and the reader's), kept valid just as
// long. Without work the reader marks each block itself.
// callerWaits is true while the caller waits for this very block: work
// that can wait may then be left for the caller to do on its own thread.
// Where the work runs on the caller's thread it is always true.
struct BlockWork {
  BlockMarks (*mark)(void* context, std::size_t slot, std::string_view bytes,
                     const std::atomic<bool>& callerWaits) = nullptr;
  void* context = nullptr;
};

struct ReadAhead;
struct ByteSource;

// A text file read line by line: CR, CR LF and LF end a line, Ctrl-Z (26)
// ends the file, and of a longer line only its first 255 characters count
// (the rest of the line is skipped). Reads a block of the size given at
// open at a time; the size changes no line, only the speed.
struct TextFile {
  int fd = -1;
  std::string path;       // as given, for the I/O error report
  char* buffer = nullptr;  // the block the lines are taken from
  const std::uint64_t* lineEnds = nullptr;  // its BlockMarks
  std::uint64_t* ownMarks = nullptr;  // where the reader marks, given no work
  std::size_t capacity = 0;
  std::size_t start = 0;  // next unread byte in buffer
  std::size_t end = 0;    // one past the last valid byte in buffer
  bool sawEndOfFile = false;  // read() returned 0 or a Ctrl-Z was met
  std::string_view tail;  // lastLineTail(): in buffer or in lineTail
  std::uint64_t lineLength = 0;  // lastLineLength()
  BlockWork work;                // done on every block
  ReadAhead* ahead = nullptr;    // the reading thread, when there is one
  ByteSource* source = nullptr;  // where the bytes come from, without one
  std::size_t slot = 0;          // the block's slot
  char line[256];         // first 255 bytes of a line that spans blocks
  char lineTail[255];     // last 255 bytes of such a line
};

// Opens for reading. Returns false (and sets *osError) when the file cannot
// be opened, or is not a regular file or device that can be read (a
// directory fails here, not at the first read).
[[nodiscard]] bool openTextFile(std::string_view path, std::size_t bufferSize,
                                TextFile* file, int* osError);
// The same for a log, read ahead: while the caller takes the lines of one
// block, a thread of the reader's own reads the next ones, as many as
// blocksHeld allows with the caller's (at least 2), and does the work on
// each, so the copying from the system and the work cost the caller no
// time. A file that is not a regular file (a pipe, a device) is read as
// openTextFile reads it, the work done on the caller's thread at each
// block, always in slot 0.
// A file whose bytes start with the gzip magic is read decompressed,
// whatever its name: its members one after another, as zcat reads them.
// Damage, a stream cut short and bytes behind the last member that start
// none are read errors (EBADMSG), met where they stand in the
// decompressed bytes: after a Ctrl-Z they are never met.
// Lines, errors and their order are those of openTextFile: a read error
// is reported when the caller reaches the block it failed. Nothing is read
// beyond the block that holds the first Ctrl-Z, and the close does not
// wait for a read the caller no longer needs.
[[nodiscard]] bool openTextFileReadingAhead(std::string_view path, std::size_t bufferSize,
                                            std::size_t blocksHeld, BlockWork work, TextFile* file,
                                            int* osError);
// True when no further line can be read (the text file's end-of-file test:
// also true right after the last line, and when only a Ctrl-Z remains).
bool textFileAtEnd(TextFile* file);
// Reads the next line into *line, which stays valid until the next call.
// At the end of the file delivers an empty line. A read failure ends the
// run through the I/O error report. Inline: a caller may call it for every
// line of logs that run to gigabytes.
inline void readTextLine(TextFile* file, std::string_view* line);
// The last up to 255 characters of the line readTextLine delivered last,
// before its line end: the whole line when it has at most 255 characters.
// Empty before the first line and for the empty line at the end of the
// file. Valid until the next read; memory does not grow with the line.
inline std::string_view lastLineTail(const TextFile* file) { return file->tail; }
// The whole length of that line, line end not counted, however long it is.
inline std::uint64_t lastLineLength(const TextFile* file) { return file->lineLength; }
// The block the next line starts in, for a caller that takes whole
// blocks of lines at once: its bytes (those the work was done on), its
// slot, and where in it the next line starts. Valid until the next read.
struct TextBlock {
  std::string_view bytes;
  std::size_t slot = 0;
  std::size_t next = 0;
};
inline TextBlock currentTextBlock(const TextFile* file) {
  return TextBlock{.bytes = {file->buffer, file->end}, .slot = file->slot, .next = file->start};
}
// Passes over the lines of the current block up to to, as if they had
// been read one by one: to lies right behind a line end (an LF, or a CR
// whose next byte is in the block and is not an LF), at or after the
// block's next line start. lastLineTail and lastLineLength then still
// tell of the line read before.
inline void passTextLines(TextFile* file, std::size_t to) { file->start = to; }
// Closes; a failure ends the run through the I/O error report.
void closeTextFile(TextFile* file);

namespace text_file_detail {

// The first byte from buffer + from on that ends a line or the file (CR,
// LF, Ctrl-Z), or buffer + file->end when there is none: the line-end
// bitmap holds a bit for each such byte and one past the last byte read.
// A line of a log ends in the bitmap's word where it starts or in one of
// the next two: the three are looked at without a branch (a branch here
// went wrong for about every other line), longer lines take the loop. The
// words read beyond the stop bit's are allocated and never chosen.
inline const char* findLineBreak(const TextFile* file, std::size_t from) {
  const std::uint64_t* const mask = file->lineEnds;
  std::size_t word = from / 64;
  const auto first = static_cast<std::size_t>(std::countr_zero(mask[word] & (~std::uint64_t{0} << (from % 64))));
  const auto second = static_cast<std::size_t>(std::countr_zero(mask[word + 1]));
  const auto third = static_cast<std::size_t>(std::countr_zero(mask[word + 2]));
  std::size_t at = first < 64 ? first : second < 64 ? 64 + second : 128 + third;
  if (at == 192) {
    word += 3;
    while (mask[word] == 0) ++word;
    at = (word - from / 64) * 64 + static_cast<std::size_t>(std::countr_zero(mask[word]));
  }
  return file->buffer + (from / 64) * 64 + at;
}

// The usual line: whole in the buffer, ended by LF or CR LF (or a CR whose
// next byte is in the buffer too). False, with nothing read, for any other.
inline bool readWholeLine(TextFile* file, std::string_view* line) {
  const char* const begin = file->buffer + file->start;
  const char* const stop = file->buffer + file->end;
  const char* const p = findLineBreak(file, file->start);
  if (p == stop || *p == '\x1a') return false;
  const char* next = p + 1;
  if (*p == '\r') {
    if (next == stop) return false;
    if (*next == '\n') ++next;
  }
  file->start = static_cast<std::size_t>(next - file->buffer);
  const auto size = static_cast<std::size_t>(p - begin);
  file->lineLength = size;
  const std::size_t kept = size < 255 ? size : 255;
  *line = std::string_view(begin, kept);
  file->tail = std::string_view(p - kept, kept);
  return true;
}

// Any other line: one that spans blocks, ends the file or ends with a CR
// at the end of a block.
[[gnu::noinline]] void readLineAcrossBlocks(TextFile* file, std::string_view* line);

}  // namespace text_file_detail

inline void readTextLine(TextFile* file, std::string_view* line) {
  if (file->start != file->end && text_file_detail::readWholeLine(file, line)) return;
  text_file_detail::readLineAcrossBlocks(file, line);
}

// An output file written as raw bytes, unbuffered: each write reaches the
// operating system before it returns. Nothing is ever written into a file
// that existed before: output files are created exclusively, never opened
// through a symbolic link, into a FIFO or with truncation.
struct OutputFile {
  int fd = -1;
  std::string path;  // as given, for the I/O error report
  int createError = 0;  // errno of a failed creation: a later write or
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
[[nodiscard]] bool createOutputFile(std::string_view path, CreateMode mode,
                                    OutputFile* file, int* osError);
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
[[nodiscard]] bool renameNoReplace(std::string_view from, std::string_view to,
                                   int* osError);

// Whether both paths name one existing file (same device and inode,
// symbolic links followed): a report there would replace it. False when
// either does not exist or cannot be examined.
[[nodiscard]] bool sameFile(std::string_view a, std::string_view b);

// Whether the file can be opened for reading as openTextFile opens it (a
// directory cannot); false with *osError otherwise. Opens and closes it,
// reads nothing, and never waits (a FIFO without a writer). A FIFO or a
// character device is not even opened, for that alone can take data that
// was meant for a reader (it lets a writer blocked on a FIFO go on) or
// start a device: of these only the permission to read is asked.
[[nodiscard]] bool fileReadable(std::string_view path, int* osError);

// What a path names (symbolic links followed), asked of its status alone:
// nothing is opened. Missing also when it cannot be examined.
enum class FileKind { Regular, Directory, Fifo, CharacterDevice, BlockDevice, Socket, Missing };
FileKind fileKind(std::string_view path);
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
