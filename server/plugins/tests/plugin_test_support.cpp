#include "plugin_test_support.h"

#include <dlfcn.h>
#include <cstdlib>

#include "setupmodel/users.h"

namespace plugin_test {

namespace {

void* RecordingLibrary() {
  UseTestPlugins();
  static void* module = dlopen(PLUGIN_TEST_LIBRARY_DIR "/libTaviCondition.so", RTLD_NOW | RTLD_LOCAL);
  return module;
}

}  // namespace

void UseTestPlugins() { setenv("HALCYRA_LIB_DIR", PLUGIN_TEST_LIBRARY_DIR, 0); }

std::vector<std::string> TakeConditionCalls() {
  using Take = void (*)(std::vector<std::string>*);
  auto take = reinterpret_cast<Take>(dlsym(RecordingLibrary(), "RecordingCondition_Take"));
  std::vector<std::string> calls;
  if (take != nullptr) take(&calls);
  return calls;
}

void ConditionRecords(TTaviConditionCallbacks& live, TTaviConditionCallbacks& import) {
  using Get = void (*)(TTaviConditionCallbacks*, TTaviConditionCallbacks*);
  auto get = reinterpret_cast<Get>(dlsym(RecordingLibrary(), "RecordingCondition_Callbacks"));
  ASSERT_NE(get, nullptr);
  get(&live, &import);
}

ServerWithPlugins::ServerWithPlugins() : Setup(&ServerRessourceFactory()), Source([this] { return &Setup; }) {
  UseTestPlugins();
  g_ServerOptions.ResetToDefaults();
  for (auto [id, name] : {std::pair<int64_t, const char*>{kA, "A"}, {kB, "B"}}) {
    EXPECT_TRUE(Setup.Users().AddUser(
        new CUser(&Setup, id, name, "", "", "", "", 0, ACCESS_USER_PORT | ACCESS_DIRECT_ACTIONS), true));
  }
  auto* client = new CTIO_SO_Client(&Setup, kClientD, "D", "", "");
  EXPECT_TRUE(Setup.Users().AddUser(client, true));
  Interface = new CTaviComInterface(client, kIfaceD, "TaviCom", "", "");
  Interface->SetEnabled(true);
  EXPECT_TRUE(AddInterface(client->Interfaces(), Interface));
  Globals.m_setupHandler = new scheduler_test::TestSetupHandler(Globals, Setup);
  Posted = new scheduler_test::RecordingDispatcher(Globals);
  Globals.m_dispatchObject = Posted;
  Globals.m_timeScheduler = new SchedulerToServices(Globals, Scheduled);
  Thread = new CDispatchThread(Globals, Services, [this] { return Source(); });
  m_device = LogIn(kClientD);
}

ServerWithPlugins::~ServerWithPlugins() {
  Thread->Release();
  for (auto& [id, session] : m_logged) GetSetupLogins().RemoveSession(id, session);
  m_device.reset();
  Setup.ReleaseRessources();
}

void ServerWithPlugins::Handle(CTaviMessage* message, int64_t sender) {
  message->SetSender(sender);
  Thread->HandleMessage(message);
  while (Thread->HandleOneQueued()) {
  }
}

std::unique_ptr<dispatch_test::TestSession> ServerWithPlugins::LogIn(int64_t id) {
  auto session = std::make_unique<dispatch_test::TestSession>();
  GetSetupLogins().AddSession(id, session->Id());
  m_logged.push_back({id, session->Id()});
  return session;
}

CServerInputContact* ServerWithPlugins::AddInputContact(int32_t global, const std::string& name) {
  auto* contact = Setup.Factory().NewInputContact(Interface, global, global, name, "", true, false, false, 0);
  EXPECT_TRUE(Setup.InputContacts().Add(contact));
  return dynamic_cast<CServerInputContact*>(contact);
}

CServerOutputContact* ServerWithPlugins::AddOutputContact(int32_t global, const std::string& name) {
  auto* contact = Setup.Factory().NewOutputContact(Interface, global, global, name, "", true, 0, 0, 0);
  EXPECT_TRUE(Setup.OutputContacts().Add(contact));
  return dynamic_cast<CServerOutputContact*>(contact);
}

}  // namespace plugin_test
