// CServerHousekeepingThread: re-reads the server's options every 30 s (the
// first time 1 s after it started), reports actions the database lost while
// busy, and starts or stops the database when "StopDatabase" changes.
#pragma once

#include <cstdint>

#include "base/thread.h"

class TaviServerGlobalVarsRef;

class CServerHousekeepingThread : public CThread {
 public:
  static constexpr int32_t kFirstPassDelay = 1000;
  static constexpr int32_t kPassPeriod = 30000;
  static constexpr uint32_t kBusyReportInterval = 300000;

  CServerHousekeepingThread(TaviServerGlobalVarsRef& globals, bool keep_extra_reference = false)
      : CThread(keep_extra_reference), m_globals(globals) {}

  const char* GetTypeName() const override { return "CServerHousekeepingThread"; }

  // The three steps of a pass, in the order a pass runs them.
  void ReportDatabaseBusy();
  void ApplyStopDatabase();
  void ReadServerOptions();

 protected:
  void Execute() override;

 private:
  TaviServerGlobalVarsRef& m_globals;
};
