#include "framework/base/line_writer.h"

#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "compat/signal_safe.h"
#include "compat/thread_end.h"
#include "compat/thread_name.h"

namespace Zantor {

namespace {

// Set by a failing process: every line is written by its caller from then on.
std::atomic<bool> g_failing{false};

}  // namespace

// The live writers of this module, for fork.
struct LineWriterRegistry {
  std::mutex lock;
  std::vector<LineWriter*> writers;

  static LineWriterRegistry& Get() {
    static LineWriterRegistry* registry = [] {
      auto* made = new LineWriterRegistry;
      pthread_atfork(&Prepare, &Parent, &LineWriter::AfterForkInChild);
      return made;
    }();
    return *registry;
  }

  // A fork waits until no batch is being written; the child then writes by itself.
  static void Prepare() {
    LineWriterRegistry& registry = Get();
    registry.lock.lock();
    for (LineWriter* writer : registry.writers) {
      writer->write_lock_.lock();
      writer->queue_lock_.lock();
    }
  }

  static void Parent() {
    LineWriterRegistry& registry = Get();
    for (LineWriter* writer : registry.writers) {
      writer->queue_lock_.unlock();
      writer->write_lock_.unlock();
    }
    registry.lock.unlock();
  }
};

void LineWriter::AfterForkInChild() {
  LineWriterRegistry& registry = LineWriterRegistry::Get();
  for (LineWriter* writer : registry.writers) {
    // The parent writes what was queued; the thread does not exist here.
    writer->queue_.Clear();
    writer->thread_ = nullptr;
    writer->sleeping_ = false;
    writer->nudged_ = false;
    writer->direct_ = true;
    writer->queue_lock_.unlock();
    writer->write_lock_.unlock();
  }
  registry.lock.unlock();
}

LineWriter::LineWriter(size_t byte_limit) : byte_limit_(byte_limit) {
  LineWriterRegistry& registry = LineWriterRegistry::Get();
  {
    std::lock_guard guard(registry.lock);
    registry.writers.push_back(this);
  }
}

LineWriter::~LineWriter() {
  Stop();
  Unregister();
}

void LineWriter::Unregister() {
  LineWriterRegistry& registry = LineWriterRegistry::Get();
  std::lock_guard guard(registry.lock);
  std::erase(registry.writers, this);
}

LineWriter& LineWriter::Shared() {
  static LineWriter* shared = [] {
    auto* made = new LineWriter;
    std::atexit([] { Shared().Stop(); });
    return made;
  }();
  return *shared;
}

std::string& LineWriter::Batch::Tail(int fd) {
  if (used == 0 || parts[used - 1].first != fd) {
    if (used == parts.size()) parts.emplace_back();
    parts[used].first = fd;
    ++used;
  }
  return parts[used - 1].second;
}

void LineWriter::Batch::Append(int fd, std::string_view line) {
  Tail(fd).append(line);
  bytes += line.size();
}

void LineWriter::Batch::Write() const {
  for (size_t i = 0; i < used; ++i) compat::SafeWriteAll(parts[i].first, parts[i].second);
}

void LineWriter::Batch::Clear() {
  // Room beyond this is given back: one burst does not hold its peak for good.
  constexpr size_t kKeptRoom = 256 * 1024;
  for (size_t i = 0; i < used; ++i) {
    std::string& bytes_of = parts[i].second;
    if (bytes_of.capacity() > kKeptRoom) {
      std::string().swap(bytes_of);
    } else {
      bytes_of.clear();
    }
  }
  used = 0;
  bytes = 0;
}

bool LineWriter::Queueing() {
  if (!direct_ && thread_ == nullptr && !stopping_) {
    try {
      thread_ = new std::thread([this] { Run(); });
    } catch (...) {
      direct_ = true;
    }
  }
  return !direct_;
}

bool LineWriter::WakeAfterAppend() {
  if (sleeping_) {
    sleeping_ = false;
    return true;
  }
  if (!nudged_ && queue_.bytes > byte_limit_ / 2) {
    nudged_ = true;
    return true;
  }
  return false;
}

void LineWriter::Write(int fd, std::string_view line) {
  if (line.empty()) return;
  if (g_failing.load(std::memory_order_relaxed)) return WriteQueued(line, fd);
  {
    std::unique_lock guard(queue_lock_);
    if (Queueing() && queue_.bytes + line.size() <= byte_limit_) {
      queue_.Append(fd, line);
      const bool wake = WakeAfterAppend();
      guard.unlock();
      if (wake) wake_.notify_one();
      return;
    }
  }
  // Full, or no thread: the caller writes the queue and its line.
  WriteQueued(line, fd);
}

void LineWriter::WriteFormatted(int fd, size_t max_bytes, Formatter format, const void* context) {
  if (!g_failing.load(std::memory_order_relaxed)) {
    std::unique_lock guard(queue_lock_);
    if (Queueing() && queue_.bytes + max_bytes <= byte_limit_) {
      const bool opened = queue_.used == 0 || queue_.parts[queue_.used - 1].first != fd;
      std::string& tail = queue_.Tail(fd);
      const size_t before = tail.size();
      try {
        format(context, tail);
      } catch (...) {
        tail.resize(before);
        if (opened) --queue_.used;
        throw;
      }
      const size_t added = tail.size() - before;
      if (added == 0) {
        if (opened) --queue_.used;
        return;
      }
      queue_.bytes += added;
      const bool wake = WakeAfterAppend();
      guard.unlock();
      if (wake) wake_.notify_one();
      return;
    }
  }
  std::string line;
  format(context, line);
  if (!line.empty()) WriteQueued(line, fd);
}

void LineWriter::WriteQueued(std::string_view extra, int extra_fd) {
  std::lock_guard writing(write_lock_);
  {
    std::lock_guard guard(queue_lock_);
    std::swap(queue_, writing_);
  }
  if (!extra.empty()) writing_.Append(extra_fd, extra);
  writing_.Write();
  writing_.Clear();
}

void LineWriter::Run() {
  compat::SetCurrentThreadName("LineWriter");
  std::unique_lock guard(queue_lock_);
  for (;;) {
    if (queue_.Empty()) {
      if (stopping_) return;
      sleeping_ = true;
      wake_.wait(guard, [this] { return !queue_.Empty() || stopping_; });
      sleeping_ = false;
      continue;
    }
    guard.unlock();
    WriteQueued();
    guard.lock();
    // More lines are likely on their way: gather them rather than wait for a wake-up each.
    if (!stopping_) wake_.wait_for(guard, kGather, [this] { return nudged_ || stopping_; });
    nudged_ = false;
  }
}

void LineWriter::Flush() {
  WriteQueued();
}

void LineWriter::Stop() {
  std::thread* thread = nullptr;
  {
    std::lock_guard guard(queue_lock_);
    stopping_ = true;
    direct_ = true;
    thread = thread_;
    thread_ = nullptr;
  }
  wake_.notify_one();
  compat::EndThread(thread);
  WriteQueued();
}

void LineWriter::CrashFlush(void* context) {
  auto* writer = static_cast<LineWriter*>(context);
  // The failing thread may hold a lock (it failed while writing): give up after a while.
  const timespec pause{0, 1000000};
  for (int attempt = 0; attempt < 200; ++attempt) {
    if (writer->write_lock_.try_lock()) {
      if (writer->queue_lock_.try_lock()) {
        writer->queue_.Write();
        writer->queue_.Clear();
        // Lines of the failing process from now on are written by their callers.
        writer->direct_ = true;
        writer->queue_lock_.unlock();
        writer->write_lock_.unlock();
        return;
      }
      writer->write_lock_.unlock();
    }
    nanosleep(&pause, nullptr);
  }
}

void LineWriter::FlushAllForCrash() {
  g_failing.store(true);
  LineWriterRegistry& registry = LineWriterRegistry::Get();
  const timespec pause{0, 1000000};
  for (int attempt = 0; attempt < 200; ++attempt) {
    if (registry.lock.try_lock()) {
      for (LineWriter* writer : registry.writers) CrashFlush(writer);
      registry.lock.unlock();
      return;
    }
    nanosleep(&pause, nullptr);
  }
}

}  // namespace Zantor
