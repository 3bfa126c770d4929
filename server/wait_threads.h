// CServerWaitThreads: the listen-port sub-object. It starts the listen threads
// of the user, device and setup port and of their back channels, the UDP
// thread and the server-to-server thread, creates the
// session or back-channel thread for every accepted connection and, at stop,
// tells every client that the server shuts down before it ends all sessions.
#pragma once

#include <cstdint>
#include <memory>

#include "server/server_status.h"
#include "server/sub_objects.h"

class CGeneralWaitThread;
class CSenderPool;
class TUDPServerServerThread;
class TUDPWaitThread;

// The server's ports in the order of the listen status table, and its UDP port.
struct TServerPorts {
  int32_t Port[WAIT_PORT_COUNT] = {7700, 7701, 7703, 7800, 7801, 7803};
  int32_t Udp = 7704;
};

class CServerWaitThreads final : public CServerWaitThreadsRef, public CWaitThreadOwner {
 public:
  explicit CServerWaitThreads(TaviServerGlobalVarsRef& globals, TServerPorts ports = {});
  ~CServerWaitThreads() override;

  bool Start(int32_t timeout_ms, int32_t& state) override;
  bool Stop(int32_t timeout_ms, int32_t& state) override;
  bool HasRunningThreads() const override;

  // True when every listen thread left its first state within the time-out
  // (each waited for in turn: user, its back channel, device, ..., setup's).
  bool WaitForListenThreads(int32_t timeout_ms);

  // CWaitThreadOwner: the directory's listen status table.
  TWaitThreadState& GetWaitThreadState(int32_t port_kind) override;
  void CreateSessionThread(int32_t port_kind, const TAcceptedSocket& accepted) override;

  // The port a listen thread listens on (useful with port 0), 0 when none.
  int32_t GetListeningPort(int32_t port_kind) const;
  // The UDP port bound, 0 when none.
  int32_t GetUdpPort() const;
  // The threads that serve the back channels (null before the first start).
  CSenderPool* GetSenderPool() const { return m_senders.get(); }

  // How long Stop gives the clients after the shutdown notice, and how long it
  // waits after the last session ended (the server's values: 10000, 1000, 100).
  void SetStopDelays(int32_t grace_ms, int32_t settle_ms, int32_t final_ms);

 private:
  CServerStatus& Status();
  void ReleaseUdpThreads();

  TServerPorts m_ports;
  // Started before the listen threads, stopped after every socket thread.
  std::unique_ptr<CSenderPool> m_senders;
  CGeneralWaitThread* m_threads[WAIT_PORT_COUNT] = {};
  TUDPWaitThread* m_udpThread = nullptr;
  TUDPServerServerThread* m_serverServerThread = nullptr;
  bool m_stopped = true;
  int32_t m_graceMs = 10000;
  int32_t m_settleMs = 1000;
  int32_t m_finalMs = 100;
};
