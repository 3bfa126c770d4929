// Shared pieces of the database link's tests: a temporary folder with its own
// registry, the library folder, and a dispatcher stand-in that keeps what the
// database thread posts.
#pragma once

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "messages/tavi_message.h"
#include "server/global_vars.h"
#include "setupmodel/registry.h"

namespace dbtest {

// Works through environment variables, which hold for the whole process, so keep only one of these
// alive at a time: a second would redirect the registry of the first.
class TempFolder {
 public:
  TempFolder() {
    // This must be a writable array, since mkdtemp replaces the six X in place. The result points
    // into it, so it is copied into m_path.
    char pattern[] = "/tmp/halcyra-dblink-XXXXXX";
    m_path = mkdtemp(pattern);
    std::filesystem::create_directories(m_path + "/registry");
    setenv("HALCYRA_REGISTRY", (m_path + "/registry").c_str(), 1);
  }
  ~TempFolder() {
    unsetenv("HALCYRA_LIB_DIR");
    // With an error code remove_all reports a failure without throwing, which a destructor must
    // not do.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
};

// Keeps every message posted to the dispatcher (one reference each).
class KeptMessages final : public CServerDispatchObjectRef {
 public:
  using CServerDispatchObjectRef::CServerDispatchObjectRef;
  ~KeptMessages() override {
    // No lock is taken here, so posting must have ended before the object is destroyed.
    for (auto* message : m_messages) message->Release();
  }
  bool Start(int32_t, int32_t& state) override { return (state = 0) == 0; }
  bool Stop(int32_t, int32_t& state) override { return (state = 0) == 0; }
  // Takes over the caller's reference without adding one. The lock lets another thread post while
  // a test reads.
  void Dispatch(TaviAPI_Namespace::CTaviMessage* message) override {
    std::lock_guard<std::mutex> lock(m_lock);
    m_messages.push_back(message);
  }
  // Urgent messages are appended like the others, so the list shows the order of posting and not
  // of priority.
  void DispatchPrior(TaviAPI_Namespace::CTaviMessage* message) override { Dispatch(message); }
  void GetStatistics(int32_t values[6]) override {
    for (int i = 0; i < 6; ++i) values[i] = 0;
  }
  void ClearQueues() override {}

  // The text forms of the kept messages.
  std::vector<std::string> Texts() {
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<std::string> texts;
    for (auto* message : m_messages) {
      char text[2048];
      int32_t error = 0;
      int32_t used = 0;
      // A message that cannot be written gives "?" and is not skipped, so the indexes match those
      // of Messages().
      texts.push_back(TaviAPI_Namespace::CTaviMessage::WriteText(message, text, sizeof text, error, used) ? text
                                                                                                         : "?");
    }
    return texts;
  }
  // The list is a copy but the pointers are borrowed: don't release them, and don't use them after
  // this object is gone.
  std::vector<TaviAPI_Namespace::CTaviMessage*> Messages() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_messages;
  }

 private:
  std::mutex m_lock;
  std::vector<TaviAPI_Namespace::CTaviMessage*> m_messages;
};

// A setup handler that holds a current tree and keeps every tree it is handed.
class KeptSetups final : public CServerSetupHandlerRef {
 public:
  using CServerSetupHandlerRef::CServerSetupHandlerRef;
  bool Start(int32_t, int32_t& state) override { return (state = 0) == 0; }
  bool Stop(int32_t, int32_t& state) override { return (state = 0) == 0; }
  CServerServerSetup* GetSetup() override { return nullptr; }
  // Null until a test sets Current. The tree stays owned here.
  TQsmRegistry* GetSetupRegistry() override { return Current.get(); }
  // Takes ownership of the tree but leaves Current alone, so the running setup changes only when a
  // test changes it. Pending is not looked at here; callers have to ask IsSetupUpdatePending
  // first.
  bool SetNewSetup(TQsmRegistry* tree) override {
    Handed.emplace_back(tree);
    return true;
  }
  bool IsSetupUpdatePending() override { return Pending; }
  TaviAPI_Namespace::CAction* FindNamedAction(const char*) override { return nullptr; }
  CGeneralUser* FindUser(const char*) override { return nullptr; }
  bool FindUserAddress(const char*, int64_t*) override { return false; }
  bool WriteSetupToFile(int) override { return false; }
  bool WriteClientSetupToFile(int, const char*) override { return false; }
  void ResetAlarms() override {}
  void ResetMonitorGroups() override {}
  void ResetEvents() override {}

  std::unique_ptr<TQsmRegistry> Current;
  std::vector<std::unique_ptr<TQsmRegistry>> Handed;
  // An update still under way: a new setup is refused.
  bool Pending = false;
};

// Looks every 5 ms on the caller's thread. The last look after the deadline catches a condition
// met during the final sleep, and with 0 seconds it is the only one. The steady clock keeps
// changes of the system time from shortening the wait.
inline bool WaitFor(const std::function<bool()>& condition, int seconds = 20) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return condition();
}

}  // namespace dbtest
