// Text files read line by line: CR, CR LF and LF end a line, Ctrl-Z (26)
// ends the file, and of a longer line only its first 255 characters count
// (the rest of the line is skipped). The file is read a block at a time;
// the block's size changes no line, only the speed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/text_block.h"

// A text file open for reading. The record is the reader's own; callers
// hold it and pass it to the routines below.
struct TextFileState;
struct TextFile {
  TextFileState* state = nullptr;
};

// How a file is read.
struct TextFileReading {
  // Bytes read at a time (0 counts as 1).
  std::size_t blockSize = 4096;
  // A file whose bytes start with the gzip magic is read decompressed,
  // whatever its name: its members one after another, as zcat reads them.
  // Damage, a stream cut short and bytes behind the last member that start
  // none are read errors (EBADMSG), met where they stand in the
  // decompressed bytes: after a Ctrl-Z they are never met. Without it the
  // bytes are read as they are.
  bool detectGzip = false;
  // Blocks held at once, the one the caller takes lines from included.
  // From 2 on, a regular file is read ahead: while the caller takes the
  // lines of one block, a thread of the reader's own reads the next ones,
  // as many as this allows, and does the work on each, so the copying
  // from the system and the work cost the caller no time. A file that is
  // not a regular file (a pipe, a device) is read on the caller's thread,
  // a block when the caller needs it, as it is with fewer than 2: a read
  // from a pipe may wait for ever, and a thread waiting there could not be
  // stopped at the close. Lines, errors and their order are the same
  // either way: a read error is reported when the caller reaches the
  // block it failed. Nothing is read beyond the block that holds the first
  // Ctrl-Z, and the close does not wait for a read the caller no longer
  // needs.
  std::size_t blocksHeld = 1;
  // Done on every block, on the thread that read it (the caller's when
  // there is no thread of the reader's own, always in slot 0).
  BlockWork work;
  // A regular file shorter than this when it is opened is read as with
  // blocksHeld 1, in blocks of its size and one byte (at most blockSize):
  // one block holds it, and a thread with buffers it never fills costs
  // their start and page faults. A gzip file counts by its size on disk:
  // its decompressed bytes, read in blocks of that size, may fill many.
  // 0: every file as blocksHeld says. The lines and errors are the same; a
  // file that grows after the opening is read on to its new end.
  std::uint64_t oneBlockBelow = 0;
};

// Opens for reading. Returns false (and sets *osError) when the file cannot
// be opened, or is not a regular file or device that can be read (a
// directory fails here, not at the first read).
[[nodiscard]] bool openTextFile(std::string_view path, const TextFileReading& reading, TextFile* file,
                                int* osError);
// True when no further line can be read (the text file's end-of-file test:
// also true right after the last line, and when only a Ctrl-Z remains).
bool textFileAtEnd(TextFile* file);
// Reads the next line into *line, which stays valid until the next call.
// At the end of the file delivers an empty line. A read failure ends the
// run through the I/O error report.
void readTextLine(TextFile* file, std::string_view* line);
// The last up to 255 characters of the line readTextLine delivered last,
// before its line end: the whole line when it has at most 255 characters.
// Empty before the first line and for the empty line at the end of the
// file. Valid until the next read; memory does not grow with the line.
std::string_view lastLineTail(const TextFile* file);
// The whole length of that line, line end not counted, however long it is.
std::uint64_t lastLineLength(const TextFile* file);

// The block the next line starts in, for a caller that takes the lines
// lying whole in it at once: its bytes (those the work was done on), its
// slot, where in it the next line starts, and behind the last line that
// lies whole in it before any Ctrl-Z (wholeLinesEnd; at or before next:
// none from next on). Valid until the next read.
struct TextBlock {
  std::string_view bytes;
  std::size_t slot = 0;
  std::size_t next = 0;
  std::size_t wholeEnd = 0;
};
TextBlock currentTextBlock(const TextFile* file);
// Passes over the lines of the current block from its next line on that
// lie whole in it, as if they had been read one by one: the next line
// read is the first that does not. lastLineTail and lastLineLength still
// tell of the line read before.
void passWholeLines(TextFile* file);

// Closes; a failure ends the run through the I/O error report.
void closeTextFile(TextFile* file);
