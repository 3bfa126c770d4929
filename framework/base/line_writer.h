#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

// Whole lines for file descriptors, written by one thread of their own so that
// the caller does not wait for the write. A caller only appends to a buffer;
// it wakes the thread when that sleeps (once per batch), never per line.

namespace Zantor {

class LineWriter {
 public:
  static constexpr size_t kDefaultByteLimit = 1 << 20;

  // `byte_limit`: the queued bytes at most; a line that does not fit is written
  // by its caller, after everything queued before it.
  explicit LineWriter(size_t byte_limit = kDefaultByteLimit);
  // Writes what is queued and ends the thread.
  ~LineWriter();
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;

  // Queues `line` for `fd`; lines keep the order of the calls. Consecutive
  // lines for one descriptor go out in one write.
  void Write(int fd, std::string_view line);
  // Appends to `out` the bytes of one line, `max_bytes` at most.
  using Formatter = void (*)(const void* context, std::string& out);
  // Queues the line `format` makes, formatted straight into the queue; the
  // same order and limit as Write.
  void WriteFormatted(int fd, size_t max_bytes, Formatter format, const void* context);
  // Writes what is queued and then `line`, before it returns.
  void WriteNow(int fd, std::string_view line) { WriteQueued(line, fd); }
  // Returns when everything queued before the call is written.
  void Flush();
  // Writes what is queued, ends the thread; later lines are written by their callers.
  void Stop();

  // The writer of this module's streamers; stopped (everything written) at exit.
  static LineWriter& Shared();
  // For a failing process: writes what every writer of this module has queued,
  // without waiting long for a lock that the failing thread may hold; later
  // lines are written by their callers.
  static void FlushAllForCrash();

 private:
  // Lines per descriptor in call order. The strings keep their room from one
  // batch to the next: a steady stream of lines allocates nothing.
  struct Batch {
    std::vector<std::pair<int, std::string>> parts;
    size_t used = 0;
    size_t bytes = 0;
    bool Empty() const { return used == 0; }
    void Append(int fd, std::string_view line);
    // The bytes of `fd`'s lines at the end of the batch, opened when another descriptor's lines end it.
    std::string& Tail(int fd);
    void Write() const;
    void Clear();
  };
  // While lines flow, the thread collects them for this long instead of being
  // woken per line; idle, it sleeps until a caller wakes it.
  static constexpr std::chrono::milliseconds kGather{1};

  static void CrashFlush(void* writer);
  // With the queue lock held: starts the thread when there is none; false when lines are written by their callers.
  bool Queueing();
  // With the queue lock held, after an append: whether the thread must be woken.
  bool WakeAfterAppend();
  static void AfterForkInChild();
  void Run();
  // With `extra` appended after the queue; takes the write lock.
  void WriteQueued(std::string_view extra = {}, int extra_fd = -1);
  void Unregister();

  const size_t byte_limit_;
  std::mutex write_lock_;  // held while a batch is taken and written: keeps the order
  Batch writing_;          // under write_lock_; empty between batches
  std::mutex queue_lock_;  // callers append under it; never held during a write
  std::condition_variable wake_;
  Batch queue_;
  std::thread* thread_ = nullptr;
  bool sleeping_ = false;  // the thread waits for a caller's wake-up
  bool nudged_ = false;    // a caller woke the gathering thread: the queue is half full
  bool stopping_ = false;
  bool direct_ = false;  // no thread: after Stop, in a forked child, or when none could start
  friend struct LineWriterRegistry;
};

}  // namespace Zantor
