/*
 * Creates, starts and stops the link, login and housekeeping threads and feeds posted messages to
 * the link thread's queue. The login thread works on the object list reached through the link
 * thread, so the link thread is created first and released last. After a failed creation some of
 * the thread pointers stay null, which is why they are checked before use.
 */
#include "server/qsmii/qsmii_connection.h"

#include <chrono>
#include <thread>

#include "base/debug_out.h"
#include "messages/tavi_message.h"
#include "server/housekeeping_thread.h"
#include "server/qsmii/qsm_link.h"

namespace {
// Releases a thread that ended; one still running ends on its own time.
template <class Thread>
void ReleaseThread(Thread*& thread) {
  if (thread == nullptr) return;
  thread->TerminateAndWaitForEnd(10000);
  thread->Release();
  thread = nullptr;
}
}  // namespace

CQsmIIConnection::CQsmIIConnection(TaviServerGlobalVarsRef& globals) : CQsmIIConnectionRef(globals) {
  try {
    m_thread = new QsmIIC_Thread(globals);
  } catch (...) {
    DebugOutError("CQsmIIConnection: Exception raised while creating thread!\n");
    return;
  }
  try {
    m_login = new QsmIIC_LoginThread(globals, m_thread->ObjList());
  } catch (...) {
    DebugOutError("CQsmIIConnection: Exception raised while creating login thread!\n");
    return;
  }
  try {
    m_housekeeping = new CServerHousekeepingThread(globals, true);
  } catch (...) {
    DebugOutError("CQsmIIConnection: Exception raised while creating housekeeping thread!\n");
  }
}

CQsmIIConnection::~CQsmIIConnection() {
  ReleaseThread(m_login);
  ReleaseThread(m_housekeeping);
  // The login thread uses this list too, so it is told to end before the list is shut down.
  if (m_thread != nullptr) m_thread->ObjList().Shutdown();
  ReleaseThread(m_thread);
}

bool CQsmIIConnection::Start(int32_t /*timeout_ms*/, int32_t& state) {
  state = SERVER_OBJECT_OK;
  if (m_thread != nullptr) m_thread->StartThread(false, true);
  if (m_login != nullptr) m_login->StartThread(false, true);
  if (m_housekeeping != nullptr) m_housekeeping->StartThread(false, true);
  return true;
}

// The waits run one after another, each with the full timeout: with 4000 ms the call can take
// about 12 seconds. A late login or housekeeping thread is only logged; the state depends on the
// link thread alone.
bool CQsmIIConnection::Stop(int32_t timeout_ms, int32_t& state) {
  state = SERVER_OBJECT_OK;
  if (m_login != nullptr && !m_login->TerminateAndWaitForEnd(timeout_ms)) {
    DebugOut("Stopping Qsm II login thread failed due to timeout!\n");
  }
  if (m_housekeeping != nullptr && !m_housekeeping->TerminateAndWaitForEnd(timeout_ms)) {
    DebugOut("Stopping housekeeping thread failed due to timeout!\n");
  }
  if (m_thread != nullptr) {
    m_thread->ObjList().Shutdown();
    m_thread->Queue().Clear();
    if (!m_thread->TerminateAndWaitForEnd(timeout_ms)) state = SERVER_OBJECT_TIMEOUT;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return state == SERVER_OBJECT_OK;
}

bool CQsmIIConnection::HasRunningThreads() const {
  return (m_thread != nullptr && m_thread->IsRunning()) || (m_login != nullptr && m_login->IsRunning()) ||
         (m_housekeeping != nullptr && m_housekeeping->IsRunning());
}

void CQsmIIConnection::Post(TaviAPI_Namespace::CTaviMessage* message) {
  if (message == nullptr) return;
  if (m_thread == nullptr) {
    // The caller has given up its reference in either case, so without a queue it is released
    // here.
    message->Release();
    return;
  }
  m_thread->Queue().AddMessage(message);
}
