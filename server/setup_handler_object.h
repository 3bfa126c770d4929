// CServerSetupHandlerObject: the setup sub-object of the server. It holds the
// setup handler (the current tree and setup object, at first the default
// setup) and the setup update thread that swaps in every new setup.
#pragma once

#include "server/setup_update_thread.h"
#include "server/sub_objects.h"
#include "setupmodel/setup_handler.h"

class CServerSetupHandlerObject final : public CServerSetupHandlerRef {
 public:
  explicit CServerSetupHandlerObject(TaviServerGlobalVarsRef& globals, const TServerSetupFactory* factory = nullptr);
  ~CServerSetupHandlerObject() override;

  bool Start(int32_t timeout_ms, int32_t& state) override;
  bool Stop(int32_t timeout_ms, int32_t& state) override;
  bool HasRunningThreads() const override;

  CServerServerSetup* GetSetup() override { return m_handler.GetSetup(); }
  TQsmRegistry* GetSetupRegistry() override { return m_handler.GetSetupRegistry(); }
  bool SetNewSetup(TQsmRegistry* tree) override;
  std::unique_ptr<NewSetupInfo> BuildNewSetup(TQsmRegistry* tree) override;
  bool HandOverNewSetup(std::unique_ptr<NewSetupInfo> info) override;
  bool IsSetupUpdatePending() override;
  CReferenceObject* AcquireSetupGeneration() override;
  TaviAPI_Namespace::CAction* FindNamedAction(const char* name) override;
  CGeneralUser* FindUser(const char* name) override;
  bool FindUserAddress(const char* name, int64_t* user_id) override;
  bool WriteSetupToFile(int fd) override;
  bool WriteClientSetupToFile(int fd, const char* client_name) override;
  void ResetAlarms() override;
  void ResetMonitorGroups() override;
  // Clears every event's running flag, announcing nothing.
  void ResetEvents() override;

  CSetupUpdateThread& GetUpdateThread() { return *m_updateThread; }

 private:
  CServerSetupHandler m_handler;
  CSetupUpdateThread* m_updateThread;
  bool m_threadRunning = true;
};
