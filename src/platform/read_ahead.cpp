#include "platform/read_ahead.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>

struct ReadAhead {
  struct Buffer {
    // The bytes, then (without the caller's work) the line-end bits.
    std::uint64_t* words = nullptr;
    std::size_t size = 0;
    int error = 0;
    BlockMarks marks;
    // Read and worked on, not yet given back. Changed under the mutex;
    // read without it while a thread spins on it.
    std::atomic<bool> full{false};
    // The reader waits for this buffer (BlockWork's callerWaits).
    std::atomic<bool> callerWaits{false};
  };
  std::size_t capacity = 0;
  BlockWork work;
  std::unique_ptr<Buffer[]> buffers;
  std::size_t slots = 0;
  std::size_t byteWords = 0;
  std::mutex mutex;
  std::condition_variable changed;
  bool stopping = false;
  std::size_t held = 0;  // the buffer the reader holds; slots: none
  std::size_t next = 0;  // the buffer the reader takes next
  ByteSource* source = nullptr;  // the thread's alone while it runs
  // Under the mutex: the thread is in a read; it has read its last block
  // (the end, an error or the first Ctrl-Z); the descriptor an abandoned
  // thread closes when its read returns.
  bool reading = false;
  bool ended = false;
  int abandonedFd = -1;
  pthread_t thread{};
};

namespace {

// The line-end bits of an empty block: the stop bit at 0.
constexpr std::uint64_t EmptyBlockLineEnds[lineEndWords(0)] = {1, 0, 0};

char* bytesOf(const ReadAhead::Buffer& buffer) { return reinterpret_cast<char*>(buffer.words); }

// Before a thread goes to sleep waiting for the other, it looks again for a
// few tens of microseconds: a block is read, or given back, in about a
// hundred, and being put to sleep and woken costs both threads more than
// the wait.
template <typename Ready>
void spinBriefly(Ready ready) {
  constexpr int Looks = 2000;
  for (int look = 0; look < Looks && !ready(); ++look) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    __builtin_ia32_pause();
#endif
  }
}

void freeReadAhead(ReadAhead* ahead) {
  for (std::size_t slot = 0; slot < ahead->slots; ++slot) delete[] ahead->buffers[slot].words;
  closeByteSource(ahead->source);
  delete ahead;
}

// The reader's own marks go behind the bytes, where there is room for
// them (only without the caller's work).
BlockMarks markBlockIn(ReadAhead* ahead, std::size_t slot) {
  ReadAhead::Buffer& buffer = ahead->buffers[slot];
  std::uint64_t* const ownMarks = ahead->work.mark == nullptr ? buffer.words + ahead->byteWords : nullptr;
  return markBlock(ahead->work, slot, std::string_view(bytesOf(buffer), buffer.size), buffer.callerWaits, ownMarks);
}

// The thread: fills the buffers in turn, each once the reader has given it
// back, until the end of the file, a read error, a block with a Ctrl-Z or
// the stop.
void readAhead(ReadAhead* ahead) {
  for (std::size_t slot = 0;; slot = (slot + 1) % ahead->slots) {
    ReadAhead::Buffer& buffer = ahead->buffers[slot];
    spinBriefly([&] { return !buffer.full.load(std::memory_order_acquire); });
    {
      std::unique_lock<std::mutex> lock(ahead->mutex);
      ahead->changed.wait(lock, [&] { return ahead->stopping || !buffer.full; });
      if (ahead->stopping) return;
      ahead->reading = true;
    }
    const ByteRead got = readBytes(*ahead->source, bytesOf(buffer), ahead->capacity);
    bool abandoned = false;
    {
      const std::lock_guard<std::mutex> lock(ahead->mutex);
      ahead->reading = false;
      // Stopped while in the read: the reader went on without this thread
      // and no longer waits for it, nor for the work on what it read.
      abandoned = ahead->stopping;
    }
    if (abandoned) {
      if (ahead->abandonedFd >= 0) ::close(ahead->abandonedFd);
      freeReadAhead(ahead);
      return;
    }
    buffer.error = got.error;
    buffer.size = got.size;
    buffer.marks = markBlockIn(ahead, slot);
    const bool last = buffer.size == 0 || buffer.error != 0 || buffer.marks.firstFileEnd < buffer.size;
    {
      const std::lock_guard<std::mutex> lock(ahead->mutex);
      buffer.full = true;
      ahead->ended = last;
    }
    ahead->changed.notify_all();
    if (last) return;
  }
}

// A plain POSIX thread: nothing of the thread's own (no exceptions, no
// virtual calls) stands between it and readAhead.
void* runReadAhead(void* ahead) {
  readAhead(static_cast<ReadAhead*>(ahead));
  return nullptr;
}

}  // namespace

ReadAhead* startReadAhead(ByteSource* source, std::size_t capacity, std::size_t slots, BlockWork work) {
  auto* ahead = new ReadAhead;
  ahead->source = source;
  ahead->capacity = capacity;
  ahead->work = work;
  ahead->slots = slots;
  ahead->held = slots;
  ahead->byteWords = (capacity + 7) / 8;
  ahead->buffers = std::make_unique<ReadAhead::Buffer[]>(slots);
  // The caller's work marks the blocks where it is given: no room for the
  // reader's own marks then.
  const std::size_t markWords = work.mark != nullptr ? 0 : lineEndWords(capacity);
  for (std::size_t slot = 0; slot < slots; ++slot) {
    ahead->buffers[slot].words = new std::uint64_t[ahead->byteWords + markWords]();
  }
  // Signals go to the program's own thread, where their handling is set
  // up: the reading thread is started with all of them held back.
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  const int started = pthread_create(&ahead->thread, nullptr, runReadAhead, ahead);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (started != 0) {
    // No thread to be had (a process limit): the caller reads for itself.
    ahead->source = nullptr;
    freeReadAhead(ahead);
    return nullptr;
  }
  return ahead;
}

ReadBlock takeNextBlock(ReadAhead* ahead) {
  if (ahead->held != ahead->slots) {
    {
      const std::lock_guard<std::mutex> lock(ahead->mutex);
      ahead->buffers[ahead->held].full = false;
    }
    ahead->changed.notify_all();
  }
  const std::size_t slot = ahead->next;
  ReadAhead::Buffer& buffer = ahead->buffers[slot];
  buffer.callerWaits.store(true, std::memory_order_relaxed);
  spinBriefly([&] { return buffer.full.load(std::memory_order_acquire); });
  std::unique_lock<std::mutex> lock(ahead->mutex);
  ahead->changed.wait(lock, [&] { return buffer.full.load() || ahead->ended; });
  buffer.callerWaits.store(false, std::memory_order_relaxed);
  ahead->held = slot;
  ahead->next = (slot + 1) % ahead->slots;
  if (!buffer.full) {
    // Behind the thread's last block (its first Ctrl-Z): the end. The
    // thread has stopped, so this buffer is the reader's.
    buffer.size = 0;
    buffer.error = 0;
    buffer.marks = markBlock(ahead->work, slot, {}, buffer.callerWaits, nullptr);
  }
  return ReadBlock{.bytes = bytesOf(buffer),
                   .marks = buffer.marks,
                   .size = buffer.size,
                   .error = buffer.error,
                   .slot = slot};
}

bool stopReadAhead(ReadAhead* ahead, int fd) {
  pthread_t thread{};
  bool abandoned = false;
  {
    const std::lock_guard<std::mutex> lock(ahead->mutex);
    ahead->stopping = true;
    thread = ahead->thread;
    if (ahead->reading) {
      // A read the reader no longer needs may never return (a stalled
      // network mount): leave it to the thread, which frees what it holds.
      ahead->abandonedFd = fd;
      abandoned = true;
    }
  }
  if (abandoned) {
    pthread_detach(thread);
    return false;
  }
  ahead->changed.notify_all();
  pthread_join(thread, nullptr);
  freeReadAhead(ahead);
  return true;
}

BlockMarks markBlock(const BlockWork& work, std::size_t slot, std::string_view bytes,
                     const std::atomic<bool>& callerWaits, std::uint64_t* ownMarks) {
  if (bytes.empty()) return BlockMarks{.lineEnds = EmptyBlockLineEnds, .firstFileEnd = 0};
  if (work.mark != nullptr) return work.mark(work.context, slot, bytes, callerWaits);
  return markLineEnds(bytes, ownMarks);
}
