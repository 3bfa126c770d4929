#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "actiongate/server/command_handler.h"
#include "framework/base/critical_section.h"
#include "framework/base/reference.h"
#include "framework/comm/thread.h"

// Asynchronous commands of the server's connections: the abort handlers a
// connection's running commands handed out, and the fixed pool of framework
// threads that runs them.

namespace Zantor::Server {

// One per connection: the abort handlers of running commands by request identifier.
class CommunicationAbortHandlerList : public ReferenceBaseClass<> {
 public:
  void Register(uint64_t request_id, const ReferencePointer<AsyncAbortHandler>& handler);
  // Only the given handler is removed.
  void Unregister(uint64_t request_id, AsyncAbortHandler* handler);
  ReferencePointer<AsyncAbortHandler> Find(uint64_t request_id);
  // Calls every handler's Abort(0), ignoring failures, and empties the list.
  void AbortAll();
  size_t Count();

 private:
  CriticalSection lock_{1000};
  std::map<uint64_t, ReferencePointer<AsyncAbortHandler>> handlers_;
};

// Four framework threads that take queued work in order; each item runs on
// one thread, so a slow item holds up only its own thread.
class AsyncCommandPool {
 public:
  static constexpr int kThreads = 4;

  AsyncCommandPool() = default;
  ~AsyncCommandPool();
  AsyncCommandPool(const AsyncCommandPool&) = delete;
  AsyncCommandPool& operator=(const AsyncCommandPool&) = delete;

  // Starts the threads on first use; false (the work dropped) once stopped.
  bool Queue(std::function<void()> work);
  // Drops the queued work and waits for the threads to end their current item.
  void Stop();

 private:
  class Worker;
  void Run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> work_;
  bool stopped_ = false;
  std::vector<ReferencePointer<Thread>> threads_;
};

}  // namespace Zantor::Server
