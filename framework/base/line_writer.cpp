#include "framework/base/line_writer.h"

#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "compat/signal_safe.h"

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
    writer->queue_.clear();
    writer->queued_bytes_ = 0;
    writer->thread_ = nullptr;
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

void LineWriter::Append(Batch& batch, int fd, std::string_view line) {
  if (batch.empty() || batch.back().first != fd) batch.emplace_back(fd, std::string());
  batch.back().second.append(line);
}

void LineWriter::WriteBatch(const Batch& batch) {
  for (const auto& [fd, bytes] : batch) compat::SafeWriteAll(fd, bytes);
}

void LineWriter::Write(int fd, std::string_view line) {
  if (line.empty()) return;
  if (g_failing.load(std::memory_order_relaxed)) return WriteQueued(line, fd);
  {
    std::unique_lock guard(queue_lock_);
    if (!direct_ && thread_ == nullptr && !stopping_) {
      try {
        thread_ = new std::thread([this] { Run(); });
      } catch (...) {
        direct_ = true;
      }
    }
    if (!direct_ && queued_bytes_ + line.size() <= byte_limit_) {
      Append(queue_, fd, line);
      queued_bytes_ += line.size();
      has_lines_.store(true, std::memory_order_relaxed);
      const bool wake = waiting_;
      guard.unlock();
      if (wake) wake_.notify_one();
      return;
    }
  }
  // Full, or no thread: the caller writes the queue and its line.
  WriteQueued(line, fd);
}

void LineWriter::WriteQueued(std::string_view extra, int extra_fd) {
  std::lock_guard writing(write_lock_);
  Batch batch;
  {
    std::lock_guard guard(queue_lock_);
    batch.swap(queue_);
    queued_bytes_ = 0;
    has_lines_.store(false, std::memory_order_relaxed);
  }
  if (!extra.empty()) Append(batch, extra_fd, extra);
  WriteBatch(batch);
}

void LineWriter::Run() {
  for (;;) {
    // A steady stream of lines finds the thread awake: no wake-up per line.
    for (int spin = 0; spin < kSpins && !has_lines_.load(std::memory_order_relaxed); ++spin) std::this_thread::yield();
    {
      std::unique_lock guard(queue_lock_);
      waiting_ = true;
      wake_.wait(guard, [this] { return !queue_.empty() || stopping_; });
      waiting_ = false;
      if (queue_.empty() && stopping_) return;
    }
    WriteQueued();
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
    has_lines_.store(true, std::memory_order_relaxed);
    thread = thread_;
    thread_ = nullptr;
  }
  wake_.notify_one();
  if (thread != nullptr) {
    if (thread->get_id() != std::this_thread::get_id()) {
      thread->join();
    } else {
      thread->detach();
    }
    delete thread;
  }
  WriteQueued();
}

void LineWriter::CrashFlush(void* context) {
  auto* writer = static_cast<LineWriter*>(context);
  // The failing thread may hold a lock (it failed while writing): give up after a while.
  const timespec pause{0, 1000000};
  for (int attempt = 0; attempt < 200; ++attempt) {
    if (writer->write_lock_.try_lock()) {
      if (writer->queue_lock_.try_lock()) {
        for (const auto& [fd, bytes] : writer->queue_) compat::SafeWriteAll(fd, bytes);
        writer->queue_.clear();
        writer->queued_bytes_ = 0;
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
