// The server's setup model under the real dispatcher thread, with the test
// builds of both plug-ins in the library folder: a condition library that
// records its calls and a text action server that logs to a file.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "condition/TaviCondition.h"
#include "server/dispatch/setup_binding.h"
#include "server/dispatch/tests/dispatch_fixture.h"
#include "server/scheduler/tests/server_fakes.h"
#include "setupmodel/device_interfaces.h"
#include "setupmodel/server_setup.h"

namespace plugin_test {

using namespace TaviAPI_Namespace;

// Points the library loader at the test builds (before the first load).
void UseTestPlugins();

// The calls the recording condition library got since the last take.
std::vector<std::string> TakeConditionCalls();
// The records it was last given: by SetCallbacks and by the import.
void ConditionRecords(TTaviConditionCallbacks& live, TTaviConditionCallbacks& import);

// The time scheduler: what it is posted goes to a recording services object.
class SchedulerToServices final : public CSrvTimeSchedulerRef {
 public:
  SchedulerToServices(TaviServerGlobalVarsRef& globals, dispatch_test::RecordingServices& into)
      : CSrvTimeSchedulerRef(globals), m_into(into) {}
  bool Start(int32_t, int32_t& state) override { return (state = 0) == 0; }
  bool Stop(int32_t, int32_t& state) override { return (state = 0) == 0; }
  void Post(CTaviMessage* message) override { m_into.ToTimeScheduler(message); }
  void ResetRuntime() override {}

 private:
  dispatch_test::RecordingServices& m_into;
};

// Users Sysadmin (id 1), operators A and B, device client D with a TaviCom
// interface; D is logged in. The directory knows the setup, a recording
// "dispatch normal" and a recording time scheduler. The dispatcher thread is
// built, not started.
class ServerWithPlugins : public testing::Test {
 protected:
  static constexpr int64_t kSysadmin = 1;
  static constexpr int64_t kA = 1001;
  static constexpr int64_t kB = 1002;
  static constexpr int64_t kClientD = 10;
  static constexpr int64_t kIfaceD = 100;

  ServerWithPlugins();
  ~ServerWithPlugins() override;

  // Handled by the dispatcher with that sender, its follow-ups included.
  void Handle(CTaviMessage* message, int64_t sender);
  // A back channel logged in under the user's id.
  std::unique_ptr<dispatch_test::TestSession> LogIn(int64_t id);
  CServerInputContact* AddInputContact(int32_t global, const std::string& name);
  CServerOutputContact* AddOutputContact(int32_t global, const std::string& name);

  CServerServerSetup Setup;
  CServerSetupSource Source;
  TaviServerGlobalVars Globals;
  dispatch_test::RecordingServices Services;
  dispatch_test::RecordingServices Scheduled;
  scheduler_test::RecordingDispatcher* Posted;
  CDispatchThread* Thread;
  CTaviComInterface* Interface = nullptr;

 private:
  std::vector<std::pair<int64_t, TSessionID>> m_logged;
  std::unique_ptr<dispatch_test::TestSession> m_device;
};

}  // namespace plugin_test
