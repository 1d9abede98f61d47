// Reading a file ahead of its caller: a thread of the reader's own reads
// the next blocks into a ring of buffers and does the caller's work on
// them (or marks their line ends itself), while the caller takes the lines
// of the block before. Not part of the program's interface: text_file.cpp
// uses it.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/byte_source.h"
#include "platform/text_block.h"

struct ReadAhead;

// One block as the reader takes it. size 0 with error 0 is the end of the
// file; error is the errno of a failed read, met where the block would be.
struct ReadBlock {
  char* bytes = nullptr;
  BlockMarks marks;
  std::size_t size = 0;
  int error = 0;
  std::size_t slot = 0;  // which of the ring's buffers
};

// Starts reading source, capacity bytes at a time, into a ring of slots
// buffers (at least 2); the source is the thread's from now on. The
// thread reads no further than the first block that holds a Ctrl-Z (26):
// a text file ends there, and what lies behind may never answer (a
// stalled network mount). Null when no thread can be started: the source
// stays the caller's, who reads as it would without.
ReadAhead* startReadAhead(ByteSource* source, std::size_t capacity, std::size_t slots, BlockWork work);
// The next block, once it is read and its work done; the block taken
// before goes back to be read into. After the block with the first
// Ctrl-Z, the end of the file (size 0); never asked again after an end or
// an error.
ReadBlock takeNextBlock(ReadAhead* ahead);
// Stops the thread. A thread busy in a read is not waited for: it is left
// to end by itself, keeping its buffers and its source until then, does no
// work on what it read, and closes fd (-1: none) when it ends; the result
// is then false. Otherwise the thread is waited for, everything freed, and
// the result true: fd is still the caller's to close.
[[nodiscard]] bool stopReadAhead(ReadAhead* ahead, int fd);

// The marks of a block just read, the one way both ways of reading (with
// and without the thread) make them: the caller's work makes them, or the
// reader does, in ownMarks (lineEndWords of the block's size). An empty
// block (the end of the file) gets the stop bit alone, and no work.
BlockMarks markBlock(const BlockWork& work, std::size_t slot, std::string_view bytes,
                     const std::atomic<bool>& callerWaits, std::uint64_t* ownMarks);
