#include "server/qsmii_connection.h"

#include <chrono>
#include <thread>

#include "base/debug_out.h"
#include "messages/tavi_message.h"
#include "server/housekeeping_thread.h"

CQsmIIConnection::CQsmIIConnection(TaviServerGlobalVarsRef& globals)
    : CQsmIIConnectionRef(globals), m_housekeeping(new CServerHousekeepingThread(globals, true)) {}

CQsmIIConnection::~CQsmIIConnection() { m_housekeeping->Release(); }

bool CQsmIIConnection::Start(int32_t /*timeout_ms*/, int32_t& state) {
  state = SERVER_OBJECT_OK;
  if (!m_housekeeping->StartThread()) {
    state = SERVER_OBJECT_NOT_STARTED;
    return false;
  }
  return true;
}

bool CQsmIIConnection::Stop(int32_t timeout_ms, int32_t& state) {
  state = SERVER_OBJECT_OK;
  if (!m_housekeeping->TerminateAndWaitForEnd(timeout_ms)) {
    state = SERVER_OBJECT_TIMEOUT;
    DebugOut("Stopping housekeeping thread failed due to timeout!\n");
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return state == SERVER_OBJECT_OK;
}

bool CQsmIIConnection::HasRunningThreads() const { return m_housekeeping->IsRunning(); }

void CQsmIIConnection::Post(TaviAPI_Namespace::CTaviMessage* message) {
  if (message != nullptr) message->Release();
}
