#include "framework/comm/thread.h"

#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <exception>

#include "compat/thread_name.h"
#include "framework/base/debug_out_settings.h"
#include "framework/base/thread_local.h"

namespace Zantor {

namespace {

std::atomic<ThreadCrashHandlerHook> g_crash_hook{nullptr};
thread_local Thread* t_current = nullptr;

struct ListHolder {
  CriticalSection lock{1000};
  ReferencePointer<ThreadObjectList> list;
};

ListHolder& Holder() {
  static ListHolder* holder = [] {
    auto* h = new ListHolder;  // the holder itself stays; the list is released at exit
    std::atexit([] {
      ReferencePointer<ThreadObjectList> old;
      {
        ScopedLock guard(Holder().lock);
        old.MoveAssign(Holder().list);
      }
      try {
        old.Release();
      } catch (const std::exception& e) {
        OutputDebugText(e.what());
      } catch (...) {
      }
    });
    return h;
  }();
  return *holder;
}

// What the new thread needs before its object is safe to use.
struct StartContext {
  Thread* thread;
  compat::Event gate{compat::EventReset::kManual};
};

}  // namespace

class ThreadPrivate {
 public:
  explicit ThreadPrivate(const std::string& thread_name) : name(thread_name) {}

  static void* Routine(void* argument);

  CriticalSection state_lock{1000};
  uint64_t thread_id = 0;
  uint64_t serial = 0;
  int32_t start_count = 0;
  pthread_t handle{};
  bool has_handle = false;
  int32_t state = kThreadCreated;
  compat::Event stop_event{compat::EventReset::kManual};
  // Set as the routine's last act; shared so that it outlives the object.
  std::shared_ptr<compat::Event> end_event = std::make_shared<compat::Event>(compat::EventReset::kManual, true);
  std::string name;
  std::atomic<int32_t> started{0};
};

void SetThreadCrashHandlerHook(ThreadCrashHandlerHook hook) {
  g_crash_hook.store(hook);
}

Thread::Thread(const std::string& name) : private_(std::make_unique<ThreadPrivate>(name)) {
  const uint64_t serial = ThreadObjectList::Instance()->NextSerialNumber();
  ScopedLock guard(private_->state_lock);
  private_->serial = serial;
}

Thread::~Thread() = default;

const std::string& Thread::Name() const {
  return private_->name;
}

uint64_t Thread::SerialNumber() const {
  return private_->serial;
}

int32_t Thread::State() {
  ScopedLock guard(private_->state_lock);
  return private_->state;
}

int32_t Thread::StartCount() const {
  return private_->start_count;
}

std::shared_ptr<compat::Event> Thread::EndEvent() {
  ScopedLock guard(private_->state_lock);
  return private_->end_event;
}

compat::Event& Thread::StopEvent() {
  return private_->stop_event;
}

bool Thread::StopRequested() {
  return private_->stop_event.IsSet();
}

bool Thread::Start() {
  ReferencePointer<Thread> self(this);
  ThreadPrivate& p = *private_;
  if (p.started.exchange(1) == 1) return true;

  auto* context = new StartContext{this};
  auto end_event = std::make_shared<compat::Event>(compat::EventReset::kManual, false);
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kStackSize);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t handle;
  const int error = pthread_create(&handle, &attributes, &ThreadPrivate::Routine, context);
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    delete context;
    OnThreadEvent(2);
    p.started.store(0);
    return false;
  }
  p.handle = handle;
  p.has_handle = true;
  ++p.start_count;
  {
    ScopedLock guard(p.state_lock);
    p.end_event = end_event;
    p.state = kThreadStarting;
  }
  p.stop_event.Reset();
  OnThreadEvent(p.start_count > 1 ? 1 : 0);
  AddReference();  // owned by the new thread
  ThreadObjectList::Instance()->Add(this);
  OnControlEvent(0);
  context->gate.Set();
  OnControlEvent(2);
  return true;
}

void* ThreadPrivate::Routine(void* argument) {
  auto* context = static_cast<StartContext*>(argument);
  context->gate.Wait(compat::kInfinite);
  Thread* thread = context->thread;
  delete context;
  if (ThreadCrashHandlerHook hook = g_crash_hook.load()) hook();

  ReferencePointer<Thread> self(thread);
  ThreadPrivate& p = *thread->private_;
  p.started.store(1);
  p.thread_id = GetCurrentThreadId();
  {
    ScopedLock guard(p.state_lock);
    p.state = kThreadRunning;
  }
  thread->OnThreadEvent(3);
  t_current = thread;
  compat::SetCurrentThreadName(p.name);

  try {
    thread->ThreadMain();
  } catch (const ThreadTerminationException&) {
  } catch (const ThreadAbortException&) {
  } catch (const std::exception& e) {
    OutputDebugText("Thread \"" + p.name + "\" ended by an exception: " + e.what() + "\r\n");
  } catch (...) {
    OutputDebugText("Thread \"" + p.name + "\" ended by an unknown exception\r\n");
  }
  try {
    thread->OnThreadEvent(4);
  } catch (...) {
  }

  {
    ScopedLock guard(p.state_lock);
    p.state = kThreadFinished;
  }
  ThreadObjectList::Instance()->Remove(thread);
  std::shared_ptr<compat::Event> end_event = p.end_event;
  t_current = nullptr;
  thread->ReleaseReference();  // the reference Start handed over
  p.started.store(0);
  self.Release();
  end_event->Set();
  return nullptr;
}

void Thread::Stop() {
  ThreadPrivate& p = *private_;
  {
    ScopedLock guard(p.state_lock);
    if (p.state == kThreadStarting || p.state == kThreadRunning) p.state = kThreadStopping;
  }
  p.stop_event.Set();
  OnControlEvent(1);
}

bool Thread::WaitFor(uint32_t milliseconds) {
  ThreadPrivate& p = *private_;
  int32_t state;
  {
    ScopedLock guard(p.state_lock);
    state = p.state;
  }
  if (state == kThreadCreated || state == kThreadFinished) return true;
  if (state != kThreadStopping) Stop();
  if (t_current == this) return true;
  const int timeout = milliseconds == static_cast<uint32_t>(compat::kInfinite) || milliseconds > INT32_MAX
                          ? compat::kInfinite
                          : static_cast<int>(milliseconds);
  std::shared_ptr<compat::Event> end_event = p.end_event;
  if (!end_event->Wait(timeout)) return false;
  ThreadObjectList::Instance()->Remove(this);
  return true;
}

ThreadStatus Thread::GetStatusText() {
  ThreadStatus status;
  status.info = GetInfoText();
  ThreadPrivate& p = *private_;
  ScopedLock guard(p.state_lock);
  status.thread_id = p.thread_id;
  status.name = p.name;
  status.state = p.state;
  status.start_count = p.start_count;
  status.handle = p.has_handle ? static_cast<uint64_t>(p.handle) : 0;
  return status;
}

ReferencePointer<Thread> Thread::GetCurrentThread() {
  return ReferencePointer<Thread>(t_current);
}

ReferencePointer<ThreadObjectList> ThreadObjectList::Instance() {
  ListHolder& holder = Holder();
  ScopedLock guard(holder.lock);
  if (!holder.list) holder.list = new ThreadObjectList;
  return holder.list;
}

void ThreadObjectList::Add(Thread* thread) {
  ScopedLock guard(lock_);
  threads_.insert(ReferencePointer<Thread>(thread));
}

void ThreadObjectList::Remove(Thread* thread) {
  ReferencePointer<Thread> removed;
  {
    ScopedLock guard(lock_);
    if (threads_.empty()) return;
    for (auto at = threads_.begin(); at != threads_.end(); ++at) {
      if (at->Get() == thread) {
        removed = *at;
        threads_.erase(at);
        break;
      }
    }
  }
}

bool ThreadObjectList::Contains(Thread* thread) {
  ScopedLock guard(lock_);
  for (const auto& held : threads_) {
    if (held.Get() == thread) return true;
  }
  return false;
}

size_t ThreadObjectList::Count() {
  ScopedLock guard(lock_);
  return threads_.size();
}

uint64_t ThreadObjectList::NextSerialNumber() {
  ScopedLock guard(lock_);
  return ++serial_;
}

}  // namespace Zantor
