// The condition engine's bridge against the recording condition library, on
// the server's setup model and the real dispatcher thread.
#include <dlfcn.h>

#include <climits>
#include <cstring>

#include "base/tests/test_support.h"
#include "messages/actions/actions.h"
#include "messages/actions/tests/action_test_util.h"
#include "messages/foreign_actions.h"
#include "mrv_actions.h"
#include "platform/actions/include/plx_actions.h"
#include "plugin_test_support.h"
#include "server/dispatch/alarm_model.h"
#include "server/dispatch/server_event.h"
#include "server/plugins/condition_bridge.h"

namespace plugin_test {
namespace {

using test_support::FinishChild;

class ConditionBridge : public ServerWithPlugins {
 protected:
  ConditionBridge() { TakeConditionCalls(); }

  // The live record as the dispatcher thread's loop registers it.
  TTaviConditionCallbacks Live() {
    TTaviConditionDispatcherHandler handler(Globals);
    TTaviConditionCallbacks live{};
    TTaviConditionCallbacks import{};
    ConditionRecords(live, import);
    return live;
  }
};

// A wrapped event action of the recording product: started (59) or stopped (60).
CActMrvAction* MrvEvent(bool started, const char* server, const std::u16string& type) {
  MrvEventTypeRecord record{77, type.c_str()};
  MRVACTIONHANDLE handle =
      started ? MrvAct_CreateEventStartedEx(5, &record, 9) : MrvAct_CreateEventStopped(5, &record);
  return new CActMrvAction(server, handle, false);
}

TEST_F(ConditionBridge, OnlyTriggerTypesAreCheckedAndOnlyWhileConditionsAreEnabled) {
  AddInputContact(3, "Door");
  EXPECT_TRUE(Setup.VideoInputs().Add(Setup.Factory().NewVideoInput(Interface, 1, 1, "Cam", "", true, false, 0, false, 0)));
  EXPECT_TRUE(Setup.VideoOutputs().Add(Setup.Factory().NewVideoOutput(Interface, 1, 1, "Mon", "", true)));
  dispatch_test::LogCapture log;
  for (bool enabled : {true, false}) {
    SCOPED_TRACE(enabled);
    Setup.SpecialConditions.ConditionEnabled = enabled;
    using Calls = std::vector<std::string>;
    Handle(new CActInputContact(3, true), kA);
    EXPECT_EQ(TakeConditionCalls(), enabled ? Calls{"Check"} : Calls{});
    Handle(new CActCrossSwitch(1, 1, 0), kA);
    EXPECT_EQ(TakeConditionCalls(), Calls{});
    Handle(MrvEvent(true, "M1", u"Motion"), 0);
    EXPECT_EQ(TakeConditionCalls(), (enabled ? Calls{"MrvEventState (M1,Motion,0)", "Check"} : Calls{}));
  }
  EXPECT_EQ(log.Text().find("Unable to execute"), std::string::npos) << "every action was carried out";
}

TEST_F(ConditionBridge, ForeignEventsBecomeEventStatesEvenWhenTheDecodeFailsTheCheckRuns) {
  CActMrvAction* door = MrvEvent(false, "M2", u"Door open");
  ConditionCheckHandler().CheckAction(door);
  EXPECT_EQ(TakeConditionCalls(), (std::vector<std::string>{"MrvEventState (M2,Door open,1)", "Check"}));
  door->Release();

  // A match template of an event start has the type id 4155 but does not decode.
  CActMrvAction* started = MrvEvent(true, "M1", u"Motion");
  MRVACTIONHANDLE match = nullptr;
  ASSERT_TRUE(MrvAct_CreateMatchActionFromTemplate(started->GetHandle(), &match));
  auto* undecodable = new CActMrvAction("M1", match, false);
  ASSERT_EQ(undecodable->GetTypeId(), 4155);
  ConditionCheckHandler().CheckAction(undecodable);
  EXPECT_EQ(TakeConditionCalls(), std::vector<std::string>{"Check"});
  undecodable->Release();
  started->Release();

  // The platform's event actions through its library's test build (codes + 1000),
  // which shares the stand-in's handles.
  const std::u16string type = u"Line crossed";
  MrvEventTypeRecord record{3, type.c_str()};
  auto* plavik = new CActPlavikAction("P1", MrvAct_CreateEventStartedEx(1, &record, 0), false);
  ASSERT_EQ(plavik->GetTypeId(), kPlatformEventStarted);
  ConditionCheckHandler().CheckAction(plavik);
  EXPECT_EQ(TakeConditionCalls(), (std::vector<std::string>{"PlavikEventState (P1,Line crossed,0)", "Check"}));
  plavik->Release();
  auto* stopped = new CActPlavikAction("P1", MrvAct_CreateEventStopped(1, &record), false);
  ASSERT_EQ(stopped->GetTypeId(), kPlatformEventStopped);
  ConditionCheckHandler().CheckAction(stopped);
  EXPECT_EQ(TakeConditionCalls(), (std::vector<std::string>{"PlavikEventState (P1,Line crossed,1)", "Check"}));
  stopped->Release();
}

// The seeded build of the platform's library beside the recording condition
// library: its EventStarted actions, made by either Create, become event states.
void EventStartsOfThePlatformsLibrary() {
  test_support::ScopedEnv env("HALCYRA_LIB_DIR", PLUGIN_SEEDED_LIBRARY_DIR);
  void* module = dlopen(PLUGIN_SEEDED_LIBRARY_DIR "/libPlxActions.so", RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) FinishChild(dlerror());
  const auto plain = reinterpret_cast<void* (*)(const int64_t*, const TEventTypeID*)>(
      dlsym(module, "PlxAct_CreateEventStarted"));
  const auto extended = reinterpret_cast<void* (*)(const int64_t*, const TEventTypeID*, const int64_t*)>(
      dlsym(module, "PlxAct_CreateEventStartedEx"));
  if (plain == nullptr || extended == nullptr) FinishChild("the library's exports");
  TakeConditionCalls();
  const int64_t id = 41;
  const int64_t key = 9;
  const TEventTypeID door{7, u"Door"};
  for (void* handle : {plain(&id, &door), extended(&id, &door, &key), extended(&id, &door, nullptr)}) {
    auto* started = new CActPlavikAction("P1", handle, false);
    if (started->GetTypeId() != kPlatformEventStarted) FinishChild("type id " + std::to_string(started->GetTypeId()));
    ConditionCheckHandler().CheckAction(started);
    started->Release();
    const std::vector<std::string> calls = TakeConditionCalls();
    if (calls != std::vector<std::string>{"PlavikEventState (P1,Door,0)", "Check"}) {
      FinishChild(calls.empty() ? "no call" : calls.front());
    }
  }
  FinishChild("");
}

TEST(ConditionBridgeOnThePlatformsLibrary, AnEventStartedOfTheLibraryBecomesAnEventState) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(EventStartsOfThePlatformsLibrary(), ::testing::ExitedWithCode(0), "");
}

TEST_F(ConditionBridge, TheTriggerSetHoldsTheSeventeenTypes) {
  const std::set<int32_t> expected{8, 58, 59, 203, 210, 211, 212, 350, 352, 450, 451, 455, 456, 4155, 4156, 9251, 9252};
  for (int32_t type = 0; type < 10000; ++type) {
    EXPECT_EQ(ConditionCheckHandler().IsTrigger(type), expected.count(type) != 0) << type;
  }
}

TEST_F(ConditionBridge, ExecuteActionQueuesAtOnceOrDelays) {
  struct Case {
    uint32_t delay;
    CTaviMessage* message;
    std::vector<std::string> posted;
    std::vector<std::string> scheduled;
  };
  const std::vector<Case> cases = {
      {100, new CActCustomAction(1, "at once"), {"at once"}, {}},
      {101, new CActCustomAction(2, "later"), {}, {"101:CustomAction"}},
      {3000000000u, new CActCustomAction(3, "much later"), {}, {"3000000000:CustomAction"}},
      {5000, new CAtyCrossSwitch(1, 2, 0), {"@CrossSwitch(1,2,0)"}, {}},
  };
  const TTaviConditionCallbacks live = Live();
  ASSERT_EQ(live.executeAction, &ExecuteConditionAction);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delay);
    const actiontest::Encoded encoded = actiontest::EncodeBinary(c.message);
    c.message->Release();
    ASSERT_TRUE(encoded.ok);
    Posted->Clear();
    for (CTaviMessage* m : Scheduled.Scheduler) m->Release();
    Scheduled.Scheduler.clear();
    live.executeAction(live.user, c.delay, encoded.bytes.data(), static_cast<uint32_t>(encoded.bytes.size()));
    EXPECT_EQ(Posted->Texts(), c.posted);
    EXPECT_EQ(Scheduled.SchedulerNames(), c.scheduled);
  }
  const uint8_t garbage[] = {0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3};
  Posted->Clear();
  live.executeAction(live.user, 0, garbage, sizeof(garbage));
  live.executeAction(live.user, 0, nullptr, 0);
  EXPECT_TRUE(Posted->Texts().empty());
}

TEST_F(ConditionBridge, ResolversFindByNameThenByNumber) {
  AddInputContact(5, "12");
  AddInputContact(12, "DOOR");
  AddInputContact(7, "Gate");
  AddOutputContact(12, "Lamp");
  const TTaviConditionCallbacks live = Live();
  ImportConditions(Setup);
  TTaviConditionCallbacks ignored{};
  TTaviConditionCallbacks import{};
  ConditionRecords(ignored, import);
  EXPECT_EQ(import.user, reinterpret_cast<uintptr_t>(static_cast<TSetupRessources*>(&Setup)));
  EXPECT_EQ(import.executeAction, nullptr);
  EXPECT_EQ(import.resolveMrvServer, nullptr);

  struct Case {
    const char* name;
    bool found;
    int32_t id;
  };
  const Case inputs[] = {{"12", true, 5},  {"door", true, 12}, {" 7", true, 7},  {"GATE", true, 7},
                         {"99", false, 0}, {"abc", false, 0},  {"", false, 0}};
  for (const TTaviConditionCallbacks& record : {live, import}) {
    for (const Case& c : inputs) {
      SCOPED_TRACE(c.name);
      int32_t id = -1;
      void* state = nullptr;
      EXPECT_EQ(record.resolveInputContact(record.user, c.name, &id, &state), c.found);
      if (c.found) {
        EXPECT_EQ(id, c.id);
      }
    }
    int32_t id = 0;
    void* state = nullptr;
    ASSERT_TRUE(record.resolveOutputContact(record.user, "12", &id, &state)) << "no name 12: global id 12";
    EXPECT_EQ(id, 12);
    EXPECT_EQ(state, &dynamic_cast<CServerOutputContact*>(Setup.OutputContacts().FindByGlobalID(12))->Runtime.State);
  }
}

TEST_F(ConditionBridge, TheStateAddressShowsTheLiveState) {
  CServerOutputContact* lamp = AddOutputContact(12, "Lamp");
  auto* event = static_cast<CTaviServerEvent*>(Setup.Factory().NewEvent(Setup.Context(), 4, "Smoke", "", true));
  ASSERT_TRUE(Setup.Events().Add(event));
  auto* alarm = dynamic_cast<CServerAlarm*>(Setup.Factory().NewAlarm(Setup.Context(), 9, "Fire", "", true));
  ASSERT_TRUE(Setup.Alarms().Add(alarm));
  const TTaviConditionCallbacks live = Live();
  int32_t id = 0;
  void* contact = nullptr;
  ASSERT_TRUE(live.resolveOutputContact(live.user, "lamp", &id, &contact));
  EXPECT_EQ(*static_cast<int32_t*>(contact), 0) << "no state known yet";
  Handle(new CActOpenContact(12), kSysadmin);
  EXPECT_EQ(*static_cast<int32_t*>(contact), 1);
  Handle(new CActCloseContact(12), kSysadmin);
  EXPECT_EQ(*static_cast<int32_t*>(contact), -1);
  EXPECT_EQ(lamp->Runtime.State.load(), -1);

  void* running = nullptr;
  ASSERT_TRUE(live.resolveEvent(live.user, "SMOKE", &id, &running));
  EXPECT_EQ(id, 4);
  event->Running = true;
  EXPECT_NE(*static_cast<uint8_t*>(running), 0);
  void* active = nullptr;
  ASSERT_TRUE(live.resolveAlarm(live.user, "9", &id, &active));
  alarm->Active = true;
  EXPECT_NE(*static_cast<uint8_t*>(active), 0);
  alarm->Active = false;
  EXPECT_EQ(*static_cast<uint8_t*>(active), 0);
}

TEST_F(ConditionBridge, NamesReadAsSaturatingNumbers) {
  const std::pair<const char*, int32_t> cases[] = {{"12", 12},         {"  12", 12},         {"-5", -5},
                                                   {"+8", 8},          {"12abc", 12},        {"abc", 0},
                                                   {"", 0},            {"99999999999", INT_MAX},
                                                   {"-99999999999", INT_MIN}, {"2147483648", INT_MAX}};
  for (const auto& [name, number] : cases) EXPECT_EQ(ConditionNameNumber(name), number) << name;
}

TEST_F(ConditionBridge, ImportHandsTheDocumentAndDisablesInSortedOrder) {
  Setup.SpecialConditions.ConditionEnabled = false;  // imported all the same
  Setup.SpecialConditions.ConditionText = "template T {}";
  Setup.SpecialConditions.DisabledTemplates = {"b", "a"};
  Setup.SpecialConditions.DisabledInstances = {"y", "x"};
  ImportConditions(Setup);
  EXPECT_EQ(TakeConditionCalls(), (std::vector<std::string>{"Import template T {}", "DisableTemplate a",
                                                            "DisableTemplate b", "DisableInstance x",
                                                            "DisableInstance y"}));
}

TEST_F(ConditionBridge, TheDispatcherThreadRegistersAndZeroesTheRecord) {
  ASSERT_TRUE(Thread->StartThread(false, false));
  TTaviConditionCallbacks live{};
  TTaviConditionCallbacks import{};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  do {
    ConditionRecords(live, import);
  } while (live.user == 0 && std::chrono::steady_clock::now() < deadline);
  EXPECT_EQ(live.user, reinterpret_cast<uintptr_t>(static_cast<TaviServerGlobalVarsRef*>(&Globals)));
  EXPECT_NE(live.resolveAlarm, nullptr);
  EXPECT_EQ(live.resolvePlavikServer, nullptr);
  ASSERT_TRUE(Thread->TerminateAndWaitForEnd(5000));
  ConditionRecords(live, import);
  const TTaviConditionCallbacks zero{};
  EXPECT_EQ(std::memcmp(&live, &zero, sizeof(zero)), 0);
  const std::vector<std::string> calls = TakeConditionCalls();
  ASSERT_GE(calls.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 2),
            (std::vector<std::string>{"Initialize", "SetCallbacks"}));
  EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()),
            (std::vector<std::string>{"SetCallbacks zero", "Deinitialize"}));
}

}  // namespace
}  // namespace plugin_test
