// Recording stand-ins for the server's sub-objects, and a factory that makes
// all eight of them.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "messages/command_message.h"
#include "messages/tavi_message.h"
#include "server/tavi_server.h"

namespace server_test {

// A message that counts the live instances.
inline std::atomic<int> g_liveMessages{0};
class CountedMessage final : public TaviAPI_Namespace::CCommandMessage {
 public:
  CountedMessage() : CCommandMessage(99) { ++g_liveMessages; }
  ~CountedMessage() override { --g_liveMessages; }
};

// What happened, in order, across all fakes.
class CallLog {
 public:
  void Add(const std::string& entry) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.push_back(entry);
  }
  std::vector<std::string> Entries() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.clear();
  }
  // Entries that start with prefix.
  std::vector<std::string> With(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& e : Entries()) {
      if (e.rfind(prefix, 0) == 0) out.push_back(e);
    }
    return out;
  }

 private:
  mutable std::mutex m_mutex;
  std::vector<std::string> m_entries;
};

// How a fake behaves in Start and Stop.
struct Behaviour {
  bool start_ok = true;
  bool start_throws = false;
  bool stop_ok = true;
  bool stop_throws = false;
  int32_t start_state = SERVER_OBJECT_OK;
};

// The common part of the fakes: records "start <name> <timeout>" and
// "stop <name> <timeout>", and the messages it receives.
template <class Base>
class Fake : public Base {
 public:
  Fake(TaviServerGlobalVarsRef& globals, std::string name, CallLog& log, Behaviour behaviour = {})
      : Base(globals), m_name(std::move(name)), m_log(log), m_behaviour(behaviour) {}
  ~Fake() override {
    m_log.Add("destroy " + m_name);
    if (destroyed) *destroyed = true;
  }

  bool Start(int32_t timeout_ms, int32_t& state) override {
    m_log.Add("start " + m_name + " " + std::to_string(timeout_ms));
    if (m_behaviour.start_throws) throw std::runtime_error("start");
    state = m_behaviour.start_ok ? SERVER_OBJECT_OK : m_behaviour.start_state;
    return m_behaviour.start_ok;
  }
  bool Stop(int32_t timeout_ms, int32_t& state) override {
    m_log.Add("stop " + m_name + " " + std::to_string(timeout_ms));
    if (m_behaviour.stop_throws) throw std::runtime_error("stop");
    state = m_behaviour.stop_ok ? SERVER_OBJECT_OK : SERVER_OBJECT_TIMEOUT;
    return m_behaviour.stop_ok;
  }
  bool HasRunningThreads() const override { return running_threads.load(); }

  void Took(const char* what, TaviAPI_Namespace::CTaviMessage* message) {
    m_log.Add(std::string(what) + " " + m_name + " recipient=" +
              std::to_string(message != nullptr ? message->GetRecipient() : -1));
    if (message != nullptr) message->Release();
  }
  void Did(const char* what) { m_log.Add(std::string(what) + " " + m_name); }

  std::atomic<bool> running_threads{false};
  bool* destroyed = nullptr;

 protected:
  std::string m_name;
  CallLog& m_log;
  Behaviour m_behaviour;
};

class FakeWaitThreads final : public Fake<CServerWaitThreadsRef> {
 public:
  using Fake::Fake;
};

class FakeSetupHandler final : public Fake<CServerSetupHandlerRef> {
 public:
  using Fake::Fake;
  CServerServerSetup* GetSetup() override { return nullptr; }
  TQsmRegistry* GetSetupRegistry() override { return nullptr; }
  bool SetNewSetup(TQsmRegistry*) override {
    Did("set-new-setup");
    return true;
  }
  TaviAPI_Namespace::CAction* FindNamedAction(const char*) override { return nullptr; }
  CGeneralUser* FindUser(const char*) override { return nullptr; }
  bool FindUserAddress(const char* name, int64_t* user_id) override {
    if (std::string(name) != "Operator") return false;
    *user_id = 4711;
    return true;
  }
  bool WriteSetupToFile(int) override { return true; }
  bool WriteClientSetupToFile(int, const char*) override { return false; }
  void ResetAlarms() override { Did("reset-alarms"); }
  void ResetMonitorGroups() override { Did("reset-monitor-groups"); }
  void ResetEvents() override { Did("reset-events"); }
};

class FakeDatabaseObject final : public Fake<CServerDatabaseObjectRef> {
 public:
  using Fake::Fake;
  bool StartDatabase(int32_t& result) override { return Op("db-start", result); }
  bool StopDatabase(int32_t& result) override { return Op("db-stop", result); }
  bool CreateDatabase(const char* path, int32_t size_mb, bool ring_mode, int32_t& result) override {
    m_log.Add(std::string("db-create ") + path + " " + std::to_string(size_mb) + (ring_mode ? " ring" : " linear"));
    result = 0;
    return true;
  }
  bool AttachDatabase(const char* path, int32_t& result) override {
    m_log.Add(std::string("db-attach ") + path);
    result = 0;
    return true;
  }
  bool RemoveDatabase(int32_t& result) override { return Op("db-remove", result); }
  TSetupStore StoreSetup(int) override { return TSetupStore::kInForce; }
  bool HandleQuery(TaviAPI_Namespace::CTaviMessage* message, int32_t& result) override {
    Took("query", message);
    result = 0;
    return true;
  }
  void ClearQueues() override { Did("clear-queues"); }
  void ClientDisconnected(uint32_t session) override {
    m_log.Add("client-disconnected " + m_name + " " + std::to_string(session));
  }
  const char* ResultText(int32_t) override { return "DB_BUSY"; }

  bool fail_operations = false;
  // Runs at the start of start, stop and remove (for example to block there).
  std::function<void()> before_operation;

 private:
  bool Op(const char* what, int32_t& result) {
    if (before_operation) before_operation();
    Did(what);
    result = fail_operations ? 901 : 0;
    return !fail_operations;
  }
};

class FakeDispatchObject final : public Fake<CServerDispatchObjectRef> {
 public:
  using Fake::Fake;
  void Dispatch(TaviAPI_Namespace::CTaviMessage* message) override { Took("dispatch", message); }
  void DispatchPrior(TaviAPI_Namespace::CTaviMessage* message) override { Took("dispatch-prior", message); }
  void GetStatistics(int32_t values[6]) override {
    for (int i = 0; i < 6; ++i) values[i] = i + 1;
  }
  void ClearQueues() override { Did("clear-queues"); }
};

class FakeAlarmHandler final : public Fake<CServerAlarmHandlerRef> {
 public:
  using Fake::Fake;
  void Post(TaviAPI_Namespace::CTaviMessage* message) override { Took("post", message); }
  void GetStatistics(int32_t values[4]) override {
    for (int i = 0; i < 4; ++i) values[i] = 10 + i;
  }
  void ClearQueue() override { Did("clear-queue"); }
  bool IsBusy() override { return true; }
};

class FakeEventHandler final : public Fake<CServerEventHandlerRef> {
 public:
  using Fake::Fake;
  void Post(TaviAPI_Namespace::CTaviMessage* message) override { Took("post", message); }
  void GetStatistics(int32_t values[4]) override {
    for (int i = 0; i < 4; ++i) values[i] = 20 + i;
  }
  void ClearQueue() override { Did("clear-queue"); }
};

class FakeTimeScheduler final : public Fake<CSrvTimeSchedulerRef> {
 public:
  using Fake::Fake;
  void Post(TaviAPI_Namespace::CTaviMessage* message) override { Took("post", message); }
  void ResetRuntime() override { Did("reset-runtime"); }
};

class FakeQsmIIConnection final : public Fake<CQsmIIConnectionRef> {
 public:
  using Fake::Fake;
  void Post(TaviAPI_Namespace::CTaviMessage* message) override { Took("post", message); }
};

// Behaviours by name ("setup", "database", "dispatch", "alarm", "event",
// "wait", "time", "qsm"); the named ones left out of `present` are absent.
struct FakeFactoryOptions {
  std::vector<std::string> present = {"wait", "setup", "database", "dispatch", "alarm", "event", "time", "qsm"};
  std::function<Behaviour(const std::string&)> behaviour = [](const std::string&) { return Behaviour{}; };
  std::atomic<int>* creations = nullptr;
};

inline TServerObjectFactory MakeFakeFactory(CallLog& log, FakeFactoryOptions options) {
  TServerObjectFactory factory;
  auto has = [&](const std::string& name) {
    for (const auto& p : options.present) {
      if (p == name) return true;
    }
    return false;
  };
#define HALCYRA_FAKE_SLOT(slot, Type, name)                                                 \
  if (has(name)) {                                                                          \
    factory.slot = [&log, options](TaviServerGlobalVarsRef& globals) {                      \
      if (options.creations) ++*options.creations;                                          \
      return new Type(globals, name, log, options.behaviour(name));                         \
    };                                                                                      \
  }
  HALCYRA_FAKE_SLOT(WaitThreads, FakeWaitThreads, "wait")
  HALCYRA_FAKE_SLOT(SetupHandler, FakeSetupHandler, "setup")
  HALCYRA_FAKE_SLOT(DatabaseObject, FakeDatabaseObject, "database")
  HALCYRA_FAKE_SLOT(DispatchObject, FakeDispatchObject, "dispatch")
  HALCYRA_FAKE_SLOT(AlarmHandler, FakeAlarmHandler, "alarm")
  HALCYRA_FAKE_SLOT(EventHandler, FakeEventHandler, "event")
  HALCYRA_FAKE_SLOT(TimeScheduler, FakeTimeScheduler, "time")
  HALCYRA_FAKE_SLOT(QsmIIConnection, FakeQsmIIConnection, "qsm")
#undef HALCYRA_FAKE_SLOT
  return factory;
}

}  // namespace server_test
