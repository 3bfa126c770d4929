#include "base/thread.h"

#include <unistd.h>

#include "base/debug_out.h"
#include "base/processor_exception.h"
#include "base/thread_map.h"
#include "compat/thread_name.h"

namespace {

std::atomic<int32_t> g_serial_counter{0};
std::atomic<int32_t> g_live_threads{0};
std::atomic<int32_t> g_live_states{0};

}  // namespace

// ---- CThreadStateRef ----

CThreadStateRef::CThreadStateRef() { g_live_states.fetch_add(1); }

CThreadStateRef::~CThreadStateRef() { g_live_states.fetch_sub(1); }

CThreadStateRef* CThreadStateRef::Create() { return new CThreadStateRef; }

void CThreadStateRef::AddRef() { m_refs.fetch_add(1); }

void CThreadStateRef::Release() {
  if (m_refs.fetch_sub(1) == 1) delete this;
}

const char* CThreadStateRef::StateText(int32_t state) {
  switch (state) {
    case THREAD_STATE_NOT_YET_STARTED:
      return "NOT_YET_STARTED";
    case THREAD_STATE_START_PENDING:
      return "START_PENDING";
    case THREAD_STATE_RUNNING:
      return "RUNNING";
    case THREAD_STATE_TERMINATE_PENDING:
      return "TERMINATE_PENDING";
    case THREAD_STATE_TERMINATED:
      return "TERMINATED";
    default:
      return "UNDEFINED STATE";
  }
}

int32_t CThreadStateRef::LiveCount() { return g_live_states.load(); }

// ---- CThread ----

CThread::CThread(bool keep_extra_reference)
    : m_refs(keep_extra_reference ? 2 : 1), m_extra_reference(keep_extra_reference) {
  m_serial_number = g_serial_counter.fetch_add(1) + 1;
  g_live_threads.fetch_add(1);
  if (!m_ended_event.valid() || !m_stop_event.valid()) DebugOutError("THREAD EVENT CREATION ERROR #2\n");
}

CThread::~CThread() {
  m_serial_number = 0;
  if (m_shared_state != nullptr) m_shared_state->Release();
  g_live_threads.fetch_sub(1);
}

int32_t CThread::LiveThreadCount() { return g_live_threads.load(); }

std::string CThread::GetName() const { return GetTypeName(); }

void CThread::AttachState(const CThreadState& state) {
  state->AddRef();
  if (m_shared_state != nullptr) m_shared_state->Release();
  m_shared_state = state.Get();
}

void CThread::AddRef() { m_refs.fetch_add(1); }

void CThread::Release() {
  if (m_refs.fetch_sub(1) != 1) return;
  {
    std::lock_guard<std::mutex> life(m_life_mutex);
    if (m_running) {
      // Still running: the thread's end destroys the object.
      m_release_deferred = true;
      return;
    }
  }
  delete this;
}

void CThread::ReleaseOwner() {
  // Taking the start flag also keeps a start from coming after.
  if (m_extra_reference && !m_started.exchange(true)) Release();
  Release();
}

bool CThread::StartThread(bool start_flag, bool delete_when_ended) {
  if (m_started.exchange(true)) return false;
  m_start_flag = start_flag;
  m_delete_when_ended = delete_when_ended;
  {
    std::lock_guard<std::mutex> life(m_life_mutex);
    m_running = true;
  }
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  int error = pthread_create(&m_handle, &attributes, &CThread::globalproc, this);
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    DebugOutError("THREAD CREATION FAILED: %s (error %d)\n", GetName().c_str(), error);
    std::lock_guard<std::mutex> life(m_life_mutex);
    m_running = false;
    m_started = false;
    return false;
  }
  return true;
}

void CThread::Terminate() {
  m_stop_requested = true;
  if (m_shared_state != nullptr) m_shared_state->GetStopEvent().Set();
  m_stop_event.Set();
  OnTerminate();
}

bool CThread::TerminateAndWaitForEnd(int timeout_ms) {
  if (g_live_threads.load() <= 0) return false;
  CAutoCriticalSection lock(m_lock);
  Terminate();
  if (!m_started) return true;  // nothing runs
  return m_ended_event.Wait(timeout_ms);
}

int CThread::EndThread(int result) {
  m_stop_requested = true;
  bool destroy;
  {
    // Set under the lock: whoever wakes up on the event and releases the
    // object finds it no longer running, and destroys it after we let go.
    std::lock_guard<std::mutex> life(m_life_mutex);
    m_running = false;
    destroy = m_delete_when_ended ? m_refs.fetch_sub(1) - 1 < 1 : m_release_deferred;
    m_ended_event.Set();
  }
  // Past this point another thread may destroy the object unless it is ours to destroy.
  if (destroy) {
    // Let a TerminateAndWaitForEnd that waits right now finish first.
    m_lock.Enter();
    m_lock.Leave();
    delete this;
  }
  return result;
}

int CThread::PreExecute(const std::string& name) {
  m_thread_id = static_cast<int32_t>(gettid());
  compat::SetCurrentThreadName(name);
  CThreadMapList::Instance().Register(name, m_serial_number, m_thread_id, pthread_self());
  try {
    Init();
    if (m_shared_state != nullptr) m_shared_state->SetState(THREAD_STATE_RUNNING);
    Execute();
    if (m_shared_state != nullptr) m_shared_state->SetState(THREAD_STATE_TERMINATE_PENDING);
  } catch (...) {
    DebugOutEventLog(DEBUGOUT_EVENT_ERROR, "Exception in PreExecute in Thread %s of Type: %s\n", name.c_str(),
                     GetTypeName());
    if (m_shared_state != nullptr) m_shared_state->SetState(THREAD_STATE_TERMINATE_PENDING);
  }
  try {
    Exit();
  } catch (...) {
    DebugOutEventLog(DEBUGOUT_EVENT_ERROR,
                     m_shared_state != nullptr ? "Exception in PreExecute.Exit in Thread %s of Type: %s\n"
                                               : "Exception in PreExecute.Exit.NoState in Thread %s of Type: %s\n",
                     name.c_str(), GetTypeName());
  }
  return 0;
}

void* CThread::globalproc(void* argument) {
  CThread* self = static_cast<CThread*>(argument);
  ThreadSignalStack signal_stack;
  std::string name;
  try {
    name = self->GetName();
  } catch (...) {
  }
  // A local reference: the record outlives the object, which may be gone after EndThread.
  CThreadStateRef* state = self->m_shared_state;
  if (state != nullptr) {
    state->AddRef();
    state->SetState(THREAD_STATE_START_PENDING);
  }
  int32_t serial_number = self->m_serial_number;
  int result = 0;
  try {
    result = self->PreExecute(name);
    if (!CThreadMapList::Instance().Unregister(serial_number)) {
      if (name.empty())
        DebugOutError("REMOVE THREAD: Thread not found\n");
      else
        DebugOutError("REMOVE THREAD: Thread [%s] not found\n", name.c_str());
    }
  } catch (...) {
    if (name.empty())
      DebugOutError("UNHANDLED THREAD_EXCEPTION IN THREAD\n");
    else
      DebugOutError("UNHANDLED THREAD_EXCEPTION IN THREAD %s\n", name.c_str());
    CThreadMapList::Instance().Unregister(serial_number);
  }
  try {
    self->EndThread(result);  // the object may be gone after this
  } catch (...) {
    if (name.empty())
      DebugOutError("UNHANDLED THREAD_END_EXCEPTION IN THREAD\n");
    else
      DebugOutError("UNHANDLED THREAD_END_EXCEPTION IN THREAD %s\n", name.c_str());
  }
  if (state != nullptr) {
    state->SetState(THREAD_STATE_TERMINATED);
    state->GetEndedEvent().Set();
    state->Release();
  }
  return nullptr;
}
