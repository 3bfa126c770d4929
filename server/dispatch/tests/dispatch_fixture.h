// A small server setup for the dispatcher tests: device interfaces with their
// clients, operators with rights, runtime resources, named actions and mapping
// rules, and back channels registered under session ids.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "messages/command_message.h"
#include "base/debug_out.h"
#include "messages/actions/actions.h"
#include "messages/queries/query_classes.h"
#include "server/dispatch/dispatch_services.h"
#include "server/dispatch/dispatch_setup.h"
#include "server/dispatch/dispatch_thread.h"
#include "server/dispatch/dispatch_user.h"
#include "server/dispatch/mq_list.h"
#include "server/dispatch/runtime_resources.h"
#include "setupmodel/relations.h"
#include "setupmodel/setup_globals.h"
#include "setupmodel/time_ranges.h"
#include "server/global_vars.h"
#include "server/match/mapping_rules.h"
#include "server/match/match_factory.h"
#include "server/match/named_actions.h"
#include "server/server_options.h"

namespace dispatch_test {

using namespace TaviAPI_Namespace;

// Ids the tests' setups share: client D with its matrix (interface D) and
// PTZ interfaces, client K with its keyboard, and operators A, B and C (A is
// the operator of the tests that log one in).
constexpr int64_t kClientD = 10;
constexpr int64_t kKeyboardClient = 30;
constexpr int64_t kMatrix = 100;
constexpr int64_t kIfaceD = kMatrix;
constexpr int64_t kPtz = 101;
constexpr int64_t kKeyboard = 300;
constexpr int64_t kA = 1001;
constexpr int64_t kB = 1002;
constexpr int64_t kC = 1003;
constexpr int64_t kOperator = kA;

class TestOwner : public TRessourceOwner {
 public:
  explicit TestOwner(int64_t id) : m_id(id) {}
  int64_t GetUserID() const override { return m_id; }

 private:
  int64_t m_id;
};

// A user, client or interface whose configured side the test sets freely.
class TestUser : public CDispatchUser {
 public:
  TestUser(int64_t id, int32_t kind, std::string name) : Id(id), Kind(kind), Name(std::move(name)) {}

  int64_t GetUserID() const override { return Id; }
  int32_t GetUserKind() const override { return Kind; }
  const std::string& GetUserName() const override { return Name; }
  int32_t GetInterfaceType() const override { return InterfaceType; }
  bool IsUserEnabled() const override { return Enabled; }
  bool IsVirtualClient() const override { return Virtual; }
  CDispatchUser* GetClientLogin() const override { return Client; }
  bool IsIntact() const override { return Intact; }
  std::string GetPasswordDigest() const override { return Digest; }
  bool HasRight(TUserRight right) const override { return Rights.count(right) != 0; }
  bool MayUse(TResourceRight right, int32_t number) const override {
    return number == 0 || Denied.count({static_cast<int32_t>(right), number}) == 0;
  }
  bool FindLocalVideoOutput(int32_t global, int32_t& local) const override { return Find(MonitorLinks, global, local); }
  bool FindLocalVideoInput(int32_t global, int32_t& local) const override { return Find(CameraLinks, global, local); }
  std::vector<int32_t> GetKeyboardVideoInputs() const override { return KeyboardCameras; }
  int32_t GetKeyboardProtocol() const override { return Protocol; }
  std::vector<std::pair<int32_t, int32_t>> GetKeyboardVideoOutputs() const override { return KeyboardMonitors; }
  void SetActiveRightProfile(CRightProfile* profile, bool restore) override {
    ActiveProfile = restore ? ConfiguredProfile : profile;
  }

  int64_t Id;
  int32_t Kind;
  std::string Name;
  int32_t InterfaceType = 0;
  bool Enabled = true;
  bool Virtual = false;
  bool Intact = true;
  CDispatchUser* Client = nullptr;
  std::string Digest;
  std::set<TUserRight> Rights;
  std::set<std::pair<int32_t, int32_t>> Denied;
  std::map<int32_t, int32_t> MonitorLinks;
  std::map<int32_t, int32_t> CameraLinks;
  std::vector<int32_t> KeyboardCameras;
  int32_t Protocol = 0;
  std::vector<std::pair<int32_t, int32_t>> KeyboardMonitors;  // (local, global)
  CRightProfile* ConfiguredProfile = nullptr;
  CRightProfile* ActiveProfile = nullptr;

 private:
  static bool Find(const std::map<int32_t, int32_t>& links, int32_t global, int32_t& local) {
    auto it = links.find(global);
    if (it == links.end()) return false;
    local = it->second;
    return true;
  }
};

class TestUserList : public CDispatchUserList {
 public:
  ~TestUserList() override {
    for (TestUser* user : m_users) user->Release();
  }
  TestUser* Add(TestUser* user) {
    m_users.push_back(user);
    return user;
  }
  CDispatchUser* FindByAddress(int64_t id) override {
    if (ThrowOn != 0 && id == ThrowOn) throw std::runtime_error("broken user record");
    for (TestUser* user : m_users) {
      if (user->Id == id) return user;
    }
    return nullptr;
  }
  CDispatchUser* FindByName(const std::string& name) override {
    for (TestUser* user : m_users) {
      if (strcasecmp(user->Name.c_str(), name.c_str()) == 0) return user;
    }
    return nullptr;
  }
  void Lock() override { m_lock.Enter(); }
  void Unlock() override { m_lock.Leave(); }
  int32_t Count() override { return static_cast<int32_t>(m_users.size()); }
  CDispatchUser* At(int32_t index) override { return m_users[static_cast<size_t>(index)]; }

  // A lookup of this id throws.
  int64_t ThrowOn = 0;

 private:
  CXCriticalSection m_lock;
  std::vector<TestUser*> m_users;
};

// A device interface of the client, added to the list.
inline TestUser* AddInterface(TestUserList& users, TestUser* client, int64_t id, const char* name, int32_t type) {
  TestUser* iface = users.Add(new TestUser(id, USER_KIND_INTERFACE, name));
  iface->InterfaceType = type;
  iface->Client = client;
  return iface;
}
// An operator with the right to send special actions.
inline TestUser* AddSystemOperator(TestUserList& users, int64_t id, const char* name) {
  TestUser* op = users.Add(new TestUser(id, USER_KIND_OPERATOR, name));
  op->Rights.insert(TUserRight::SystemActions);
  return op;
}

class TestSetup : public CDispatchSetup {
 public:
  TestSetup() : m_context(new TestOwner(0)), m_ressources(m_context, &m_factory) {}
  ~TestSetup() override {
    m_ressources.ReleaseRessources();
    m_context->Release();
  }

  TSetupRessources& Ressources() override { return m_ressources; }
  CDispatchUserList& Users() override { return UserList; }
  TNamedActionList& NamedActions() override { return Named; }
  TMappingRuleList& MappingRules() override { return Rules; }
  const TServerInternals& Internals() override { return Options; }
  int64_t GetPreviousTimeRange(std::string& name) override {
    name = PreviousRangeName;
    return PreviousRange;
  }
  CRelationList* Relations() override { return &RelationList; }
  const std::map<int32_t, int32_t>* VirtualPTZChannels() override { return &Channels; }

  CTimeRangeOptions* TimeRangeOptions() override { return &RangeOptions; }
  TTimeRangeList* TimeRanges() override { return &Ranges; }
  int64_t GetActiveTimeRange() override { return ActiveRange; }
  void SetActiveTimeRange(int64_t id) override {
    PreviousRange = ActiveRange;
    ActiveRange = id;
  }

  const CServerRessourceFactory& Factory() const { return m_factory; }

  CServerVideoInput* AddCamera(TRessourceOwner* owner, int32_t local, int32_t global) {
    auto* camera = static_cast<CServerVideoInput*>(m_factory.NewVideoInput(
        owner, local, global, "Camera " + std::to_string(global), "", true, false, 0, false, 0));
    EXPECT_TRUE(m_ressources.VideoInputs().Add(camera));
    return camera;
  }
  CServerVideoOutput* AddMonitor(TRessourceOwner* owner, int32_t local, int32_t global) {
    auto* monitor = static_cast<CServerVideoOutput*>(
        m_factory.NewVideoOutput(owner, local, global, "Monitor " + std::to_string(global), "", true));
    EXPECT_TRUE(m_ressources.VideoOutputs().Add(monitor));
    return monitor;
  }
  CServerVideoOutput* Monitor(int32_t global) {
    return dynamic_cast<CServerVideoOutput*>(m_ressources.VideoOutputs().FindByGlobalID(global));
  }

  TestUserList UserList;
  TNamedActionList Named;
  TMappingRuleList Rules;
  TServerInternals Options;
  int64_t PreviousRange = -1;
  std::string PreviousRangeName;
  CTimeRangeOptions RangeOptions;
  TTimeRangeList Ranges;
  int64_t ActiveRange = -1;
  std::map<int32_t, int32_t> Channels;  // virtual PTZ channels

 private:
  TestOwner* m_context;
  CServerRessourceFactory m_factory;
  TSetupRessources m_ressources;

 public:
  CRelationList RelationList{m_ressources};
};

// What the dispatcher handed to its neighbours.
class RecordingServices : public CDispatchServices {
 public:
  ~RecordingServices() override {
    for (CTaviMessage* m : Scheduler) m->Release();
    for (CTaviMessage* m : EventHandler) m->Release();
    for (CTaviMessage* m : Database) m->Release();
    for (CTaviMessage* m : AlarmHandler) m->Release();
    for (CTaviMessage* m : Dispatcher) m->Release();
    for (CTaviMessage* m : QsmLink) m->Release();
  }
  bool HasTimeScheduler() override { return SchedulerPresent; }
  void ToTimeScheduler(CTaviMessage* message) override { Scheduler.push_back(message); }
  void ToEventHandler(CTaviMessage* message) override { EventHandler.push_back(message); }
  void ToAlarmHandler(CTaviMessage* message) override { AlarmHandler.push_back(message); }
  void ToDispatcher(CTaviMessage* message) override { Dispatcher.push_back(message); }
  bool HasQsmLink() override { return true; }
  void ToQsmLink(CTaviMessage* message) override { QsmLink.push_back(message); }
  bool HasActiveAlarms() override { return ActiveAlarms; }
  void ChangeMaster(const std::string& name, bool disconnect) override { MasterChanges.push_back({name, disconnect}); }
  void ImportDialUpServers() override { ++DialUpImports; }
  void KVRCustomAction(int32_t number, const std::string& text) override { CustomActions.push_back({number, text}); }
  bool ToDatabase(CTaviMessage* message) override {
    Database.push_back(message);
    return true;
  }
  void OPCNewCommand(int32_t number, int32_t item, int32_t value, int32_t qualifier) override {
    OPC.push_back({number, item, value, qualifier});
  }
  void ForeignEventStates(bool platform, int32_t count, const void* /*states*/) override {
    std::lock_guard<std::mutex> lock(EventStateLock);
    EventStates.push_back({platform, count});
  }
  // The names of what went to the time scheduler, delayed commands as "delay:Name".
  std::vector<std::string> SchedulerNames() const;

  bool SchedulerPresent = true;
  std::vector<CTaviMessage*> Scheduler;
  std::vector<CTaviMessage*> EventHandler;
  std::vector<CTaviMessage*> AlarmHandler;
  std::vector<CTaviMessage*> Database;
  std::vector<CTaviMessage*> Dispatcher;
  std::vector<CTaviMessage*> QsmLink;
  bool ActiveAlarms = false;
  std::vector<std::pair<std::string, bool>> MasterChanges;
  std::vector<std::pair<int32_t, std::string>> CustomActions;
  int32_t DialUpImports = 0;
  std::vector<std::vector<int32_t>> OPC;
  std::mutex EventStateLock;
  std::vector<std::pair<bool, int32_t>> EventStates;  // (platform, count)
};

// A back channel registered in the server's list under a new session id.
class TestSession {
 public:
  explicit TestSession(CDispatchUser* user = nullptr);
  ~TestSession();
  TSessionID Id() const { return m_id; }
  // The text forms of the queued messages ("@" for activities), oldest first.
  std::vector<std::string> Take();
  // Only the activities ("@...").
  std::vector<std::string> TakeActivities();
  // The queued messages themselves (references pass to the caller).
  std::vector<CTaviMessage*> TakeMessages();
  // The recipients that the queued entries carry (the messages are dropped).
  std::vector<int64_t> TakeRecipients();

 private:
  TSessionID m_id;
  CDispatchUser* m_user;
  CBlockMessageQueue m_queue;
};

std::string TextOf(CTaviMessage* message);

// Log lines written while it lives.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  std::string Text();

 private:
  int32_t m_mask;
  bool m_open = true;
  std::string m_text;
};

// A template of the action with every parameter fixed (the action is released).
CMatchAction* TemplateOf(CAction* action, int32_t delay = 0);
// A rule from trigger to the follow-ups (all references taken over).
void AddRule(TMappingRuleList& rules, CAction* trigger, std::vector<CMatchAction*> follows);

// The dispatcher thread on a test setup, not started: tests hand it messages.
class DispatcherHarness {
 public:
  DispatcherHarness();
  ~DispatcherHarness();
  CDispatchThread& Thread() { return *m_thread; }
  // Hands the message over (reference included) and runs the queues empty.
  void Handle(CTaviMessage* message);
  void RunQueued();

  TaviServerGlobalVars Globals;
  RecordingServices Services;
  TestSetup Setup;
  // Called on the dispatcher's thread whenever it fetches the setup.
  std::function<void()> OnSetupFetch;

 private:
  CDispatchThread* m_thread;
};

// Camera priority control on with a monitor message and the users at level 5
// (not shared), the harness's dispatcher attached; off again at the end.
class ScopedPriorityControl {
 public:
  ScopedPriorityControl(DispatcherHarness& harness, const std::vector<int64_t>& users,
                        const std::string& message = "camera in use");
  ~ScopedPriorityControl();
  ScopedPriorityControl(const ScopedPriorityControl&) = delete;
  ScopedPriorityControl& operator=(const ScopedPriorityControl&) = delete;
};

}  // namespace dispatch_test
