// Worker threads: an object that owns one operating-system thread, has a name
// and a serial number, can be asked to stop and waited for with a time-out, and
// logs what escapes its work instead of taking the process down.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "base/critical_section.h"
#include "compat/event.h"

// States of a shared thread state record.
constexpr int32_t THREAD_STATE_NOT_YET_STARTED = 0;
constexpr int32_t THREAD_STATE_START_PENDING = 1;
constexpr int32_t THREAD_STATE_RUNNING = 2;
constexpr int32_t THREAD_STATE_TERMINATE_PENDING = 3;
constexpr int32_t THREAD_STATE_TERMINATED = 4;

// A reference-counted record of a thread's state with two manual-reset events,
// shared between a thread and whoever started it; it outlives the thread object
// for as long as someone holds it.
class CThreadStateRef {
 public:
  // A new record with one reference.
  static CThreadStateRef* Create();
  void AddRef();
  // Frees the record when the last reference goes.
  void Release();

  int32_t GetState() const { return m_state.load(); }
  void SetState(int32_t state) { m_state.store(state); }
  compat::Event& GetEndedEvent() { return m_ended; }
  compat::Event& GetStopEvent() { return m_stop; }

  // "NOT_YET_STARTED", "START_PENDING", "RUNNING", "TERMINATE_PENDING",
  // "TERMINATED"; "UNDEFINED STATE" for any other value.
  static const char* StateText(int32_t state);
  // Records alive in the process.
  static int32_t LiveCount();

 private:
  CThreadStateRef();
  ~CThreadStateRef();

  std::atomic<int32_t> m_refs{1};
  std::atomic<int32_t> m_state{THREAD_STATE_NOT_YET_STARTED};
  compat::Event m_ended{compat::EventReset::kManual};
  compat::Event m_stop{compat::EventReset::kManual};
};

// A counted handle to a CThreadStateRef; a new one creates a new record.
class CThreadState {
 public:
  CThreadState() : m_ref(CThreadStateRef::Create()) {}
  CThreadState(const CThreadState& other) : m_ref(other.m_ref) { m_ref->AddRef(); }
  CThreadState& operator=(const CThreadState& other) {
    other.m_ref->AddRef();
    m_ref->Release();
    m_ref = other.m_ref;
    return *this;
  }
  ~CThreadState() { m_ref->Release(); }

  CThreadStateRef* Get() const { return m_ref; }
  CThreadStateRef* operator->() const { return m_ref; }

 private:
  CThreadStateRef* m_ref;
};

class CThreadTypeInfo {
 public:
  virtual const char* GetTypeName() const = 0;
  virtual ~CThreadTypeInfo() = default;
};

// A worker thread object. Reference counted: the constructor gives one
// reference (two with keep_extra_reference). It is destroyed only through
// Release, or by its own thread when started to delete itself when ended; a
// thread that still runs is never destroyed: the last Release of a running
// thread leaves the destruction to the thread's end.
//
// Typical use:
//   auto* t = new CMyThread(true);      // one reference for the thread, one for us
//   t->StartThread();                   // deletes itself when ended...
//   ...
//   t->TerminateAndWaitForEnd(5000);
//   t->Release();                       // ...or here, whichever comes last
class CThread : public CThreadTypeInfo {
 public:
  explicit CThread(bool keep_extra_reference = false);
  CThread(const CThread&) = delete;
  CThread& operator=(const CThread&) = delete;

  // Starts the thread procedure on a new operating-system thread. False when the
  // thread was started before or the system refused to create it. start_flag is
  // kept for the caller (the thread always starts at once). With
  // delete_when_ended the thread drops one reference when it has ended.
  bool StartThread(bool start_flag = false, bool delete_when_ended = true);

  // Asks the thread to stop: sets the stop flag, signals the shared state's stop
  // event and the own stop event, calls OnTerminate. Does not wait.
  void Terminate();
  // Terminate, then wait for the end up to timeout_ms (compat::kInfinite: no
  // end). True when the thread has ended (or was never started); false on
  // time-out or when the wait failed.
  bool TerminateAndWaitForEnd(int timeout_ms);
  bool IsStopRequested() const { return m_stop_requested.load(); }

  // Attaches a shared state record; call before StartThread.
  void AttachState(const CThreadState& state);

  void AddRef();
  void Release();
  // The owner's Release. A thread made with the thread's own reference that
  // never started gives that one up too: no end of the thread ever drops it.
  void ReleaseOwner();

  int32_t GetSerialNumber() const { return m_serial_number.load(); }
  // System thread id; -1 until the thread runs.
  int32_t GetThreadId() const { return m_thread_id.load(); }
  bool GetStartFlag() const { return m_start_flag; }
  // Between StartThread and the thread's end.
  bool IsRunning() const { return m_running.load(); }
  // Manual-reset; set by Terminate.
  compat::Event& GetStopEvent() { return m_stop_event; }
  // Manual-reset; set when the thread has ended.
  compat::Event& GetEndedEvent() { return m_ended_event; }

  // The name used in log lines and the thread map (by default GetTypeName).
  virtual std::string GetName() const;

  // Thread objects alive in the process.
  static int32_t LiveThreadCount();

 protected:
  // Only Release and the thread's own end destroy a thread object.
  ~CThread() override;

  // Called by Terminate after the stop flag and events are set.
  virtual void OnTerminate() {}
  // Called on the thread as its last step on the object: sets the stop flag,
  // signals the ended event and, when due, destroys the object. An override
  // must call this one last and not touch the object afterwards.
  virtual int EndThread(int result);
  // The thread's work.
  virtual void Execute() = 0;
  // Called on the thread before and after Execute.
  virtual void Init() {}
  virtual void Exit() {}

 private:
  static void* globalproc(void* argument);
  int PreExecute(const std::string& name);

  CThreadStateRef* m_shared_state = nullptr;
  std::atomic<int32_t> m_serial_number{0};
  bool m_start_flag = false;
  std::atomic<bool> m_stop_requested{false};
  pthread_t m_handle{};
  bool m_delete_when_ended = false;
  compat::Event m_ended_event{compat::EventReset::kManual};
  std::atomic<int32_t> m_refs{1};
  bool m_extra_reference = false;  // the thread's own reference, dropped at its end
  std::atomic<int32_t> m_thread_id{-1};
  compat::Event m_stop_event{compat::EventReset::kManual};
  CXCriticalSection m_lock;  // held by TerminateAndWaitForEnd while it waits

  // Guards the hand-over of destruction between Release and the thread's end.
  std::mutex m_life_mutex;
  std::atomic<bool> m_started{false};
  std::atomic<bool> m_running{false};
  bool m_release_deferred = false;
};
