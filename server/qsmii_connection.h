// CQsmIIConnection: the sub-object of the link to the older matrix product.
// It runs the Quasmere II thread, its login thread and the housekeeping
// thread; this build has the housekeeping thread only (the two link threads
// and the link's queue come with the link itself).
#pragma once

#include "server/sub_objects.h"

class CServerHousekeepingThread;

class CQsmIIConnection final : public CQsmIIConnectionRef {
 public:
  explicit CQsmIIConnection(TaviServerGlobalVarsRef& globals);
  ~CQsmIIConnection() override;

  bool Start(int32_t timeout_ms, int32_t& state) override;
  bool Stop(int32_t timeout_ms, int32_t& state) override;
  bool HasRunningThreads() const override;
  // Without the link thread nothing consumes posts: the message is released.
  void Post(TaviAPI_Namespace::CTaviMessage* message) override;

 private:
  CServerHousekeepingThread* m_housekeeping;
};
