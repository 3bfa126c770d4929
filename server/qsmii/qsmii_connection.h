// CQsmIIConnection: the sub-object of the link to the older matrix product.
// It runs the link thread (setup passes, requests, the library's
// notifications), the login thread (connects and probes) and the server's
// housekeeping thread.
#pragma once

#include "server/sub_objects.h"

class CServerHousekeepingThread;
class QsmIIC_LoginThread;
class QsmIIC_Thread;

class CQsmIIConnection final : public CQsmIIConnectionRef {
 public:
  // Creates the threads, not running; a failed creation is logged and the
  // threads after it are not created.
  explicit CQsmIIConnection(TaviServerGlobalVarsRef& globals);
  ~CQsmIIConnection() override;

  // State 0; starts the threads and waits for nothing.
  bool Start(int32_t timeout_ms, int32_t& state) override;
  // Stops the login and housekeeping threads, shuts the server objects down,
  // then stops the link thread: state 1 when it did not end in time.
  bool Stop(int32_t timeout_ms, int32_t& state) override;
  bool HasRunningThreads() const override;
  // To the link queue; the message's reference passes.
  void Post(TaviAPI_Namespace::CTaviMessage* message) override;

  QsmIIC_Thread* LinkThread() const { return m_thread; }
  QsmIIC_LoginThread* LoginThread() const { return m_login; }

 private:
  QsmIIC_Thread* m_thread = nullptr;
  QsmIIC_LoginThread* m_login = nullptr;
  CServerHousekeepingThread* m_housekeeping = nullptr;
};
