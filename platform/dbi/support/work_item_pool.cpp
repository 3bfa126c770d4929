#include "platform/dbi/support/work_item_pool.h"

#include <algorithm>
#include <chrono>

#include "compat/event.h"
#include "framework/comm/thread.h"

namespace Zantor {

class WorkItemThread : public Thread {
 public:
  explicit WorkItemThread(WorkItemPool* pool) : Thread(WorkItemPool::kThreadName), pool_(pool) {}
  void ThreadMain() override { pool_->Serve(this); }

 private:
  WorkItemPool* pool_;
};

WorkItemPool& WorkItemPool::Instance() {
  static WorkItemPool pool;
  return pool;
}

WorkItemPool::WorkItemPool() {
  // The framework's thread list is built first, so it outlives the pool.
  ThreadObjectList::Instance();
}

WorkItemPool::~WorkItemPool() {
  std::vector<ReferencePointer<WorkItemThread>> threads;
  {
    std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
    threads.swap(threads_);
    threads.insert(threads.end(), ended_.begin(), ended_.end());
    ended_.clear();
  }
  wake_.notify_all();
  for (ReferencePointer<WorkItemThread>& thread : threads) thread->WaitFor(compat::kInfinite);
}

bool WorkItemPool::Queue(Routine routine, void* context) {
  std::unique_lock<std::mutex> guard(lock_);
  ReapEnded();
  if (stopping_) return false;
  if (idle_ > pending_.size()) {
    pending_.push_back({routine, context});
    guard.unlock();
    wake_.notify_one();
    return true;
  }
  if (threads_.size() >= limit_) return false;
  ReferencePointer<WorkItemThread> thread(new WorkItemThread(this));
  pending_.push_back({routine, context});
  threads_.push_back(thread);
  if (!thread->Start()) {
    pending_.pop_back();
    threads_.pop_back();
    return false;
  }
  return true;
}

void WorkItemPool::Serve(WorkItemThread* self) {
  std::unique_lock<std::mutex> guard(lock_);
  for (;;) {
    if (pending_.empty()) {
      if (stopping_) break;
      // An idle thread above a lowered limit ends as well.
      if (threads_.size() > limit_) break;
      ++idle_;
      const bool woken = wake_.wait_for(guard, std::chrono::milliseconds(idle_milliseconds_), [this] {
        return !pending_.empty() || stopping_ || threads_.size() > limit_;
      });
      --idle_;
      if (!woken) break;
      continue;
    }
    const Item item = pending_.front();
    pending_.pop_front();
    guard.unlock();
    try {
      item.routine(item.context);
    } catch (...) {
      // A routine's failure ends only its item.
    }
    guard.lock();
  }
  // Ended threads are awaited by the next Queue or at unload.
  auto it = std::find_if(threads_.begin(), threads_.end(),
                         [self](const ReferencePointer<WorkItemThread>& t) { return t.Get() == self; });
  if (it != threads_.end()) {
    ended_.push_back(*it);
    threads_.erase(it);
  }
}

void WorkItemPool::ReapEnded() {
  for (ReferencePointer<WorkItemThread>& thread : ended_) thread->WaitFor(compat::kInfinite);
  ended_.clear();
}

void WorkItemPool::SetThreadLimit(size_t limit) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    limit_ = limit;
  }
  wake_.notify_all();
}

void WorkItemPool::SetIdleMilliseconds(int milliseconds) {
  std::lock_guard<std::mutex> guard(lock_);
  idle_milliseconds_ = milliseconds;
}

size_t WorkItemPool::ThreadCount() {
  std::lock_guard<std::mutex> guard(lock_);
  return threads_.size();
}

}  // namespace Zantor
