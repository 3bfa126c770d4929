#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "framework/base/reference.h"

// The library's pool for work that may run long: an item runs at once on an
// idle thread, else on a new thread while fewer than the limit exist, else it
// is refused. Threads idle for 30 s end; at unload the pool lets the queued
// items run, then stops and awaits every thread.

namespace Zantor {

class WorkItemThread;

class WorkItemPool {
 public:
  using Routine = uint32_t (*)(void* context);
  static constexpr size_t kMaxThreads = 64;
  static constexpr int kIdleMilliseconds = 30000;
  static constexpr const char* kThreadName = "PlxDBI work item";

  // The process's pool, stopped at unload.
  static WorkItemPool& Instance();

  WorkItemPool();
  ~WorkItemPool();
  WorkItemPool(const WorkItemPool&) = delete;
  WorkItemPool& operator=(const WorkItemPool&) = delete;

  // False when the item is refused: no idle thread and no room for another.
  bool Queue(Routine routine, void* context);

  // Test hooks: the thread limit (kMaxThreads by default; idle threads above
  // a lowered limit end) and the idle time.
  void SetThreadLimit(size_t limit);
  void SetIdleMilliseconds(int milliseconds);
  // Threads that have not ended.
  size_t ThreadCount();

 private:
  friend class WorkItemThread;
  struct Item {
    Routine routine;
    void* context;
  };

  // The body of each pool thread.
  void Serve(WorkItemThread* self);
  // Awaits and drops threads that ended; the lock is held.
  void ReapEnded();

  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<Item> pending_;
  std::vector<ReferencePointer<WorkItemThread>> threads_;
  std::vector<ReferencePointer<WorkItemThread>> ended_;
  size_t idle_ = 0;
  size_t limit_ = kMaxThreads;
  int idle_milliseconds_ = kIdleMilliseconds;
  bool stopping_ = false;
};

}  // namespace Zantor
