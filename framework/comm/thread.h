#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "compat/event.h"
#include "framework/base/critical_section.h"
#include "framework/base/exception.h"
#include "framework/base/reference.h"

// The framework's thread object: a counted object with a name, a manual-reset
// stop event and a small state machine, started again after it ended. While a
// thread runs, the process-wide ThreadObjectList holds a reference to it.

namespace Zantor {

enum ThreadState : int32_t {
  kThreadCreated = 0,
  kThreadStarting = 1,
  kThreadRunning = 2,
  kThreadStopping = 3,
  kThreadFinished = 4,
};

// Thrown by a body to end itself.
class ThreadTerminationException : public ZantorException {
 public:
  ThreadTerminationException() : ZantorException(std::string(), 0, 0) {}
};
class ThreadAbortException : public ZantorException {
 public:
  ThreadAbortException() : ZantorException(std::string(), 0, 0) {}
};

struct ThreadStatus {
  uint64_t thread_id = 0;
  std::string name;
  std::string info;
  int32_t state = kThreadCreated;
  int32_t start_count = 0;
  uint64_t handle = 0;  // the pthread_t of the last start; 0 before
};

// Called on every framework thread before its body (the crash handler sets it).
using ThreadCrashHandlerHook = void (*)();
void SetThreadCrashHandlerHook(ThreadCrashHandlerHook hook);

class ThreadPrivate;

class Thread : public virtual ReferenceBaseClass<> {
 public:
#if defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer's guard zones around the locals make frames about three
  // times as large: the stack grows alike, so that what fits stays the same.
  static constexpr size_t kStackSize = 3 * 262144;
#else
  static constexpr size_t kStackSize = 262144;
#endif

  explicit Thread(const std::string& name);
  ~Thread() override;

  // The body; runs on the new thread.
  virtual void ThreadMain() = 0;
  // 0 first start, 1 started again, 2 creation refused, 3 about to run the body, 4 body ended.
  virtual void OnThreadEvent(int32_t /*code*/) {}
  // 0 about to release the new thread, 2 released, 1 stop requested.
  virtual void OnControlEvent(int32_t /*code*/) {}
  virtual std::string GetInfoText() { return {}; }

  // True when the thread runs or was started already.
  bool Start();
  // Requests a stop and returns at once.
  void Stop();
  // Requests a stop if none is pending and waits up to `milliseconds`
  // (compat::kInfinite: no limit) for the end; true at once on its own thread.
  bool WaitFor(uint32_t milliseconds);
  ThreadStatus GetStatusText();

  // The thread object of the calling thread, null outside framework threads.
  static ReferencePointer<Thread> GetCurrentThread();

  const std::string& Name() const;
  uint64_t SerialNumber() const;
  int32_t State();
  int32_t StartCount() const;
  // Set when the body of the latest start has ended (set before the first start).
  std::shared_ptr<compat::Event> EndEvent();
  // Signalled when a stop was requested.
  compat::Event& StopEvent();
  bool StopRequested();

 private:
  friend class ThreadPrivate;
  std::unique_ptr<ThreadPrivate> private_;
};

class ThreadObjectList : public ReferenceBaseClass<> {
 public:
  static ReferencePointer<ThreadObjectList> Instance();
  void Add(Thread* thread);
  void Remove(Thread* thread);
  bool Contains(Thread* thread);
  size_t Count();
  uint64_t NextSerialNumber();

 private:
  CriticalSection lock_{1000};
  std::set<ReferencePointer<Thread>> threads_;
  uint64_t serial_ = 0;
};

}  // namespace Zantor
