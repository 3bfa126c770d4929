// Stand-ins for the sub-objects around the scheduler and the event thread: the
// setup handler (one setup of the test) and a dispatcher that records.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/multi_lock.h"
#include "messages/actions/act_system.h"
#include "server/global_vars.h"
#include "server/sub_objects.h"
#include "setupmodel/server_setup.h"

namespace scheduler_test {

using namespace TaviAPI_Namespace;
using Clock = std::chrono::steady_clock;

// The setup in force: one CServerServerSetup of the test, or one the handler
// owns after Replace.
class TestSetupHandler final : public CServerSetupHandlerRef {
 public:
  TestSetupHandler(TaviServerGlobalVarsRef& globals, CServerServerSetup& setup)
      : CServerSetupHandlerRef(globals), m_setup(&setup) {}
  bool Start(int32_t, int32_t& state) override { return (state = 0) == 0; }
  bool Stop(int32_t, int32_t& state) override { return (state = 0) == 0; }
  CServerServerSetup* GetSetup() override { return m_setup; }
  // Puts the setup in force under the exclusive setup lock.
  void Replace(std::unique_ptr<CServerServerSetup> setup) {
    CAutoExclusiveLock lock(m_globals.GetSetupLock());
    m_owned.swap(setup);
    m_setup = m_owned.get();
  }
  TQsmRegistry* GetSetupRegistry() override { return nullptr; }
  bool SetNewSetup(TQsmRegistry*) override { return false; }
  CAction* FindNamedAction(const char*) override { return nullptr; }
  CGeneralUser* FindUser(const char*) override { return nullptr; }
  bool FindUserAddress(const char*, int64_t*) override { return false; }
  bool WriteSetupToFile(int) override { return false; }
  bool WriteClientSetupToFile(int, const char*) override { return false; }
  void ResetAlarms() override {}
  void ResetMonitorGroups() override {}
  void ResetEvents() override {}

 private:
  CServerServerSetup* m_setup;
  std::unique_ptr<CServerServerSetup> m_owned;
};

// Records the custom texts of what reaches "dispatch normal", with the moment.
class RecordingDispatcher final : public CServerDispatchObjectRef {
 public:
  using CServerDispatchObjectRef::CServerDispatchObjectRef;
  bool Start(int32_t, int32_t& state) override { return (state = 0) == 0; }
  bool Stop(int32_t, int32_t& state) override { return (state = 0) == 0; }
  // A CustomAction is recorded as its text parameter, anything else in its text
  // form; prior posts get "!" in front.
  void Dispatch(CTaviMessage* message) override { Record(message, ""); }
  void DispatchPrior(CTaviMessage* message) override { Record(message, "!"); }
  void GetStatistics(int32_t values[6]) override {
    for (int i = 0; i < 6; ++i) values[i] = 0;
  }
  void ClearQueues() override {}

  std::vector<std::pair<std::string, Clock::time_point>> Got() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_got;
  }
  // Polls until count texts arrived or the deadline passed.
  bool WaitFor(size_t count, int ms = 5000) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (Got().size() < count) {
      if (Clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    for (const auto& got : Got()) texts.push_back(got.first);
    return texts;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_got.clear();
  }

 private:
  void Record(CTaviMessage* message, const char* mark) {
    std::string text;
    if (auto* custom = dynamic_cast<CActCustomAction*>(message)) {
      text = custom->CustomText();
    } else {
      char buffer[512];
      int32_t error = 0;
      int32_t used = 0;
      if (CTaviMessage::WriteText(message, buffer, sizeof(buffer), error, used)) {
        text.assign(buffer, static_cast<size_t>(used > 0 && buffer[used - 1] == 0 ? used - 1 : used));
      }
    }
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_got.emplace_back(mark + text, Clock::now());
    }
    message->Release();
  }

  std::mutex m_lock;
  std::vector<std::pair<std::string, Clock::time_point>> m_got;
};

}  // namespace scheduler_test
