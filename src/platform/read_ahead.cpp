#include "platform/read_ahead.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>

struct ReadAhead {
  struct Buffer {
    std::uint64_t* words = nullptr;  // the bytes, then the line-end bitmap
    std::size_t size = 0;
    int error = 0;
    // Read and worked on, not yet given back. Changed under the mutex;
    // read without it while a thread spins on it.
    std::atomic<bool> full{false};
  };
  std::size_t capacity = 0;
  LineBreakMarking mark = nullptr;
  FillWork work;
  std::array<Buffer, FillSlots> buffers;
  std::size_t byteWords = 0;
  std::mutex mutex;
  std::condition_variable changed;
  bool stopping = false;
  // The reader waits (spinning or asleep) for buffer next. Set and cleared
  // by the reader alone, looked at by the thread.
  std::atomic<bool> takerWaits{false};
  std::size_t held = FillSlots;  // the buffer the reader holds; FillSlots: none
  std::size_t next = 0;          // the buffer the reader takes next
  ByteSource* source = nullptr;  // the thread's alone while it runs
  // Under the mutex: the thread is in a read; it has read its last fill
  // (the end, an error or the first Ctrl-Z); the descriptor an abandoned
  // thread closes when its read returns.
  bool reading = false;
  bool ended = false;
  int abandonedFd = -1;
  pthread_t thread{};
};

namespace {

char* bytesOf(const ReadAhead::Buffer& buffer) { return reinterpret_cast<char*>(buffer.words); }

// Before a thread goes to sleep waiting for the other, it looks again for a
// few tens of microseconds: a fill is read, or given back, in about a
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
  for (ReadAhead::Buffer& buffer : ahead->buffers) delete[] buffer.words;
  closeByteSource(ahead->source);
  delete ahead;
}

constexpr char EndOfFileMark = 26;  // Ctrl-Z

// The thread: fills the buffers in turn, each once the reader has given it
// back, until the end of the file, a read error, a fill with a Ctrl-Z or
// the stop.
void readAhead(ReadAhead* ahead) {
  for (std::size_t slot = 0;; slot = (slot + 1) % FillSlots) {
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
    ahead->mark(bytesOf(buffer), buffer.size, buffer.words + ahead->byteWords);
    if (buffer.size > 0 && ahead->work.prepare != nullptr) {
      ahead->work.prepare(ahead->work.context, slot, std::string_view(bytesOf(buffer), buffer.size));
    }
    if (buffer.size > 0 && ahead->work.prepareMore != nullptr) {
      bool wanted = false;
      {
        const std::lock_guard<std::mutex> lock(ahead->mutex);
        wanted = ahead->takerWaits && ahead->next == slot;
      }
      if (!wanted) ahead->work.prepareMore(ahead->work.context, slot);
    }
    const bool last = buffer.size == 0 || buffer.error != 0 ||
                      std::memchr(bytesOf(buffer), EndOfFileMark, buffer.size) != nullptr;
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

ReadAhead* startReadAhead(ByteSource* source, std::size_t capacity, std::size_t maskWords,
                          LineBreakMarking mark, FillWork work) {
  auto* ahead = new ReadAhead;
  ahead->source = source;
  ahead->capacity = capacity;
  ahead->mark = mark;
  ahead->work = work;
  ahead->byteWords = (capacity + 7) / 8;
  for (ReadAhead::Buffer& buffer : ahead->buffers) buffer.words = new std::uint64_t[ahead->byteWords + maskWords]();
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
  if (ahead->held != FillSlots) {
    {
      const std::lock_guard<std::mutex> lock(ahead->mutex);
      ahead->buffers[ahead->held].full = false;
    }
    ahead->changed.notify_all();
  }
  const std::size_t slot = ahead->next;
  ReadAhead::Buffer& buffer = ahead->buffers[slot];
  ahead->takerWaits = true;
  spinBriefly([&] { return buffer.full.load(std::memory_order_acquire); });
  std::unique_lock<std::mutex> lock(ahead->mutex);
  ahead->changed.wait(lock, [&] { return buffer.full.load() || ahead->ended; });
  ahead->takerWaits = false;
  ahead->held = slot;
  ahead->next = (slot + 1) % FillSlots;
  if (!buffer.full) {
    // Behind the thread's last fill (its first Ctrl-Z): the end. The thread
    // has stopped, so this buffer is the reader's to mark.
    buffer.size = 0;
    buffer.error = 0;
    ahead->mark(bytesOf(buffer), 0, buffer.words + ahead->byteWords);
  }
  return ReadBlock{.bytes = bytesOf(buffer),
                   .lineBreaks = buffer.words + ahead->byteWords,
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
