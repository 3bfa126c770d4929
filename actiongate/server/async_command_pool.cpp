#include "actiongate/server/async_command_pool.h"

#include <string>
#include <utility>

#include "compat/wait.h"

namespace Zantor::Server {

void CommunicationAbortHandlerList::Register(uint64_t request_id, const ReferencePointer<AsyncAbortHandler>& handler) {
  ScopedLock lock(lock_);
  handlers_[request_id] = handler;
}

void CommunicationAbortHandlerList::Unregister(uint64_t request_id, AsyncAbortHandler* handler) {
  ReferencePointer<AsyncAbortHandler> gone;  // released outside the lock
  ScopedLock lock(lock_);
  const auto at = handlers_.find(request_id);
  if (at == handlers_.end() || at->second.Get() != handler) return;
  gone = at->second;
  handlers_.erase(at);
}

ReferencePointer<AsyncAbortHandler> CommunicationAbortHandlerList::Find(uint64_t request_id) {
  ScopedLock lock(lock_);
  const auto at = handlers_.find(request_id);
  return at != handlers_.end() ? at->second : nullptr;
}

void CommunicationAbortHandlerList::AbortAll() {
  std::map<uint64_t, ReferencePointer<AsyncAbortHandler>> handlers;
  {
    ScopedLock lock(lock_);
    handlers.swap(handlers_);
  }
  for (auto& entry : handlers) {
    try {
      entry.second->Abort(0);
    } catch (...) {
    }
  }
}

size_t CommunicationAbortHandlerList::Count() {
  ScopedLock lock(lock_);
  return handlers_.size();
}

class AsyncCommandPool::Worker : public Thread {
 public:
  Worker(AsyncCommandPool& pool, int index) : Thread("AsyncCommandThread" + std::to_string(index)), pool_(pool) {}
  void ThreadMain() override { pool_.Run(); }

 private:
  AsyncCommandPool& pool_;
};

AsyncCommandPool::~AsyncCommandPool() { Stop(); }

bool AsyncCommandPool::Queue(std::function<void()> work) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (stopped_) return false;
  if (threads_.empty()) {
    for (int i = 0; i < kThreads; ++i) {
      ReferencePointer<Thread> thread(new Worker(*this, i));
      if (!thread->Start()) return false;
      threads_.push_back(thread);
    }
  }
  work_.push_back(std::move(work));
  wake_.notify_one();
  return true;
}

void AsyncCommandPool::Run() {
  for (;;) {
    std::function<void()> work;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopped_ || !work_.empty(); });
      if (stopped_) return;
      work = std::move(work_.front());
      work_.pop_front();
    }
    try {
      work();
    } catch (...) {
    }
  }
}

void AsyncCommandPool::Stop() {
  std::vector<ReferencePointer<Thread>> threads;
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
    threads.swap(threads_);
    dropped.swap(work_);
  }
  wake_.notify_all();
  for (auto& thread : threads) thread->WaitFor(static_cast<uint32_t>(compat::kInfinite));
}

}  // namespace Zantor::Server
