#include "server/wait_threads.h"

#include <chrono>
#include <thread>

#include "messages/command_message.h"
#include "base/debug_out.h"
#include "base/listen_thread.h"
#include "messages/message_telegram_codec.h"
#include "server/dispatch/mq_list.h"
#include "server/global_vars.h"
#include "server/message_server_thread.h"
#include "server/port_server_threads.h"
#include "server/sender_pool.h"
#include "server/udp/udp_server_list.h"
#include "server/udp/udp_wait_thread.h"

using TaviAPI_Namespace::CCommandDisconnect;
using TaviAPI_Namespace::CCommandShutdown;

namespace {

// The order in which the start waits for the listen threads.
constexpr int32_t kWaitOrder[] = {WAIT_PORT_USER,           WAIT_PORT_USER_MESSAGE, WAIT_PORT_DEVICE,
                                  WAIT_PORT_DEVICE_MESSAGE, WAIT_PORT_SETUP,        WAIT_PORT_SETUP_MESSAGE,
                                  SERVER_STATUS_UDP};

void Sleep(int32_t ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

CServerWaitThreads::CServerWaitThreads(TaviServerGlobalVarsRef& globals, TServerPorts ports)
    : CServerWaitThreadsRef(globals), m_ports(ports) {}

CServerWaitThreads::~CServerWaitThreads() {
  if (m_senders != nullptr) m_senders->Stop();
  for (CGeneralWaitThread*& thread : m_threads) {
    if (thread != nullptr) thread->Release();
    thread = nullptr;
  }
  ReleaseUdpThreads();
}

void CServerWaitThreads::ReleaseUdpThreads() {
  // A thread that still runs is destroyed at its own end.
  if (m_udpThread != nullptr) m_udpThread->Release();
  m_udpThread = nullptr;
  if (m_serverServerThread != nullptr) m_serverServerThread->Release();
  m_serverServerThread = nullptr;
}

CServerStatus& CServerWaitThreads::Status() { return *m_globals.GetServerStatus(); }

TWaitThreadState& CServerWaitThreads::GetWaitThreadState(int32_t port_kind) { return Status().Entry(port_kind); }

void CServerWaitThreads::SetStopDelays(int32_t grace_ms, int32_t settle_ms, int32_t final_ms) {
  m_graceMs = grace_ms;
  m_settleMs = settle_ms;
  m_finalMs = final_ms;
}

bool CServerWaitThreads::Start(int32_t timeout_ms, int32_t& state) {
  TaviAPI_Namespace::InstallMessageTelegramCodec();
  Status().Reset();
  ClearSocketThreadsShuttingDown();
  if (m_senders == nullptr) m_senders = std::make_unique<CSenderPool>(CSenderPool::ConfiguredThreads());
  if (!m_senders->Start()) DebugOutError("Was unable to start the sender threads\n");
  for (int32_t kind = 0; kind < WAIT_PORT_COUNT; ++kind) {
    if (m_threads[kind] != nullptr) m_threads[kind]->Release();
    m_threads[kind] = StartWaitThread(kind, m_ports.Port[kind], this, true);
  }
  ReleaseUdpThreads();
  m_udpThread = new TUDPWaitThread(m_ports.Udp, m_globals, Status().Entry(SERVER_STATUS_UDP));
  m_serverServerThread = new TUDPServerServerThread(m_globals, m_ports.Udp);
  m_serverServerThread->StartThread(false, true);
  m_stopped = false;
  if (!WaitForListenThreads(timeout_ms)) DebugOutError("Was unable to start all socket threads\n");
  state = SERVER_OBJECT_OK;
  return true;
}

bool CServerWaitThreads::WaitForListenThreads(int32_t timeout_ms) {
  for (int32_t kind : kWaitOrder) {
    if (!Status().Entry(kind).WaitForStart(timeout_ms)) return false;
  }
  return true;
}

int32_t CServerWaitThreads::GetUdpPort() const { return m_udpThread != nullptr ? m_udpThread->GetBoundPort() : 0; }

int32_t CServerWaitThreads::GetListeningPort(int32_t port_kind) const {
  const CGeneralWaitThread* thread = m_threads[port_kind];
  return thread != nullptr ? thread->GetListeningPort() : 0;
}

void CServerWaitThreads::CreateSessionThread(int32_t port_kind, const TAcceptedSocket& accepted) {
  switch (port_kind) {
    case WAIT_PORT_USER:
      new CUserPortServerThread(accepted, m_globals);
      return;
    case WAIT_PORT_DEVICE:
      new CDevicePortServerThread(accepted, m_globals);
      return;
    case WAIT_PORT_SETUP:
      new CSetupPortServerThread(accepted, m_globals);
      return;
    case WAIT_PORT_USER_MESSAGE:
      new CUserPortMessageServerThread(accepted, m_globals, *m_senders);
      return;
    case WAIT_PORT_DEVICE_MESSAGE:
      new CDevicePortMessageServerThread(accepted, m_globals, *m_senders);
      return;
    case WAIT_PORT_SETUP_MESSAGE:
      new CSetupPortMessageServerThread(accepted, m_globals, *m_senders);
      return;
    default:
      if (accepted.socket >= 0) close(accepted.socket);
      return;
  }
}

bool CServerWaitThreads::Stop(int32_t timeout_ms, int32_t& state) {
  if (m_stopped) {
    state = SERVER_OBJECT_OK;
    return true;
  }
  CMQList& queues = GetMQList();
  queues.SendToAll(new CCommandShutdown(10000, 0));
  for (int32_t waited = 0; waited < m_graceMs && GetSessionThreadCount() > 0; waited += 100) Sleep(100);
  queues.SendToAll(new CCommandDisconnect);
  if (GetSessionThreadCount() == 0) Sleep(m_settleMs);
  Sleep(m_finalMs);
  if (!ShutdownSocketThreads(true)) {
    DebugOutError("Was unable to stop all socket threads\n");
    state = SERVER_OBJECT_TIMEOUT;
  } else {
    state = SERVER_OBJECT_OK;
  }
  // The back channels have ended with the socket threads.
  if (m_senders != nullptr) m_senders->Stop();
  if (m_serverServerThread != nullptr && !m_serverServerThread->TerminateAndWaitForEnd(timeout_ms)) {
    DebugOutError("Was unable to stop the server/server communication thread\n");
    state = SERVER_OBJECT_TIMEOUT;
  }
  // A socket thread leaves the register before its end; the object may go
  // only once the ends are through.
  if (state == SERVER_OBJECT_OK) {
    for (int32_t waited = 0; waited < timeout_ms && HasRunningThreads(); waited += 10) Sleep(10);
    if (HasRunningThreads()) {
      DebugOutError("Was unable to stop all socket threads\n");
      state = SERVER_OBJECT_TIMEOUT;
    }
  }
  m_stopped = true;
  return state == SERVER_OBJECT_OK;
}

bool CServerWaitThreads::HasRunningThreads() const {
  for (const CGeneralWaitThread* thread : m_threads) {
    if (thread != nullptr && thread->IsRunning()) return true;
  }
  if (m_udpThread != nullptr && m_udpThread->IsRunning()) return true;
  if (m_serverServerThread != nullptr && m_serverServerThread->IsRunning()) return true;
  return GetSessionThreadCount() > 0;
}
