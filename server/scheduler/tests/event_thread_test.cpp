#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "messages/command_message.h"
#include "messages/actions/act_system.h"
#include "messages/actions/act_time_ranges.h"
#include "server/dispatch/runtime_resources.h"
#include "server/dispatch/server_event.h"
#include "server/match/match_action_list.h"
#include "server/match/match_factory.h"
#include "server/match/setup_templates.h"
#include "server/scheduler/event_handler.h"
#include "server/scheduler/event_thread.h"
#include "server/scheduler/tests/server_fakes.h"
#include "server/tavi_server.h"
#include "server/tests/test_output.h"
#include "setupmodel/server_setup.h"

namespace {

using namespace TaviAPI_Namespace;
using scheduler_test::RecordingDispatcher;
using scheduler_test::TestSetupHandler;

// Records the delays of the follow-ups handed to the time scheduler.
class RecordingScheduler final : public CSrvTimeSchedulerRef {
 public:
  using CSrvTimeSchedulerRef::CSrvTimeSchedulerRef;
  bool Start(int32_t, int32_t& state) override { return (state = 0) == 0; }
  bool Stop(int32_t, int32_t& state) override { return (state = 0) == 0; }
  void Post(CTaviMessage* message) override {
    if (auto* delayed = dynamic_cast<CCommandDelayedExecute*>(message)) {
      auto* custom = dynamic_cast<CActCustomAction*>(delayed->GetAction());
      Delayed.push_back(std::to_string(delayed->GetDelay()) + ":" + (custom ? custom->CustomText() : "?"));
    }
    message->Release();
  }
  void ResetRuntime() override {}
  std::vector<std::string> Delayed;
};

// The event handler of a server whose test drives the passes itself: no
// thread of its own, whose passes at the clock's time would stop the test's
// events between two of its passes.
class IdleEventHandler final : public CServerEventHandlerRef {
 public:
  using CServerEventHandlerRef::CServerEventHandlerRef;
  bool Start(int32_t, int32_t& state) override { return (state = 0) == 0; }
  bool Stop(int32_t, int32_t& state) override { return (state = 0) == 0; }
  void Post(CTaviMessage* message) override { message->Release(); }
  void GetStatistics(int32_t values[4]) override {
    for (int i = 0; i < 4; ++i) values[i] = 0;
  }
  void ClearQueue() override {}
};

// A template whose action cannot be built.
class ThrowingTemplate final : public CMatchAction {
 public:
  ThrowingTemplate() : CMatchAction(1, CActCustomAction::TypeId) {}
  void Save(TQsmRegNode&) const override {}
  CAction* CreateAction(CAction*) const override { throw std::runtime_error("template"); }
  bool Match(CAction*) const override { return false; }
  const char* GetActionName() const override { return "CustomAction"; }
  TActionDispatchInfo* GetDispatchInfo() const override { return nullptr; }
};

CMatchAction* Custom(int32_t value, const char* text, int32_t delay = 0) {
  auto* action = new CActCustomAction(value, text);
  CMatchAction* match = CreateMatchActionFromAction(*action);
  action->Release();
  match->SetDelay(delay);
  return match;
}

void AddTo(TMatchTemplateList& list, CMatchAction* match) { MatchActionListOf(list)->Add(match); }

class Events : public ::testing::Test {
 protected:
  Events() {
    m_setup.SetActiveTimeRange(0);
    TServerObjectFactory factory;
    factory.SetupHandler = [this](TaviServerGlobalVarsRef& globals) { return new TestSetupHandler(globals, m_setup); };
    factory.DispatchObject = [this](TaviServerGlobalVarsRef& globals) {
      return m_dispatcher = new RecordingDispatcher(globals);
    };
    factory.TimeScheduler = [this](TaviServerGlobalVarsRef& globals) {
      return m_scheduler = new RecordingScheduler(globals);
    };
    factory.EventHandler = [this](TaviServerGlobalVarsRef& globals) -> CServerEventHandlerRef* {
      if (m_ownPasses) return new IdleEventHandler(globals);
      return new CServerEventHandler(globals);
    };
    m_server = std::make_unique<CTaviServer>(std::move(factory));
  }
  ~Events() override {
    if (m_server->IsStarted()) m_server->Stop();
    m_server.reset();
    if (m_thread != nullptr) m_thread->ReleaseOwner();
  }

  CTaviServerEvent& AddEvent(int32_t id, const char* name) {
    auto* event = static_cast<CTaviServerEvent*>(m_setup.Factory().NewEvent(m_setup.Context(), id, name, "", true));
    event->LivesIn().AddID(0);
    EXPECT_TRUE(m_setup.Events().Add(event));
    return *event;
  }
  // Event 5 "Door": started by CustomAction(1, "open"), stopped by (1, "close"),
  // OnStart (9, "on"), OnStop (9, "off") after 1500 ms.
  CTaviServerEvent& Door() {
    CTaviServerEvent& door = AddEvent(5, "Door");
    AddTo(door.StartBy(), Custom(1, "open"));
    AddTo(door.StopBy(), Custom(1, "close"));
    AddTo(door.OnStart(), Custom(9, "on"));
    AddTo(door.OnStop(), Custom(9, "off", 1500));
    return door;
  }
  // Drives the thread's pass directly, on the test's thread, at the time given.
  void Pass(CAction* action, int64_t now) {
    if (m_thread == nullptr) {
      m_ownPasses = true;
      m_server->Start();
      m_thread = new CEventThread(m_server->GetGlobals());
    }
    m_thread->Evaluate(action, now);
    if (action != nullptr) action->Release();
  }
  static std::string Started(int32_t id, int64_t instance, const char* name, bool prior) {
    return std::string(prior ? "!" : "") + "EventStarted(" + std::to_string(id) + "," + std::to_string(instance) +
           ",\"" + name + "\")";
  }
  static std::string Stopped(int32_t id, int64_t instance, const char* name) {
    return "EventStopped(" + std::to_string(id) + "," + std::to_string(instance) + ",\"" + name + "\")";
  }

  CServerServerSetup m_setup{&ServerRessourceFactory()};
  RecordingDispatcher* m_dispatcher = nullptr;
  RecordingScheduler* m_scheduler = nullptr;
  // The passes come from Pass alone: the server's event handler runs no thread.
  bool m_ownPasses = false;
  CEventThread* m_thread = nullptr;
  std::unique_ptr<CTaviServer> m_server;
};

TEST_F(Events, DoorStartsAndStopsWithItsActions) {
  CTaviServerEvent& door = Door();
  Pass(new CActCustomAction(1, "open"), 1000);
  const int64_t instance = door.InstanceID.load();
  EXPECT_TRUE(door.Running.load());
  EXPECT_EQ(m_dispatcher->Texts(), (std::vector<std::string>{Started(5, instance, "Door", true), "on"}));
  m_dispatcher->Clear();
  Pass(new CActCustomAction(1, "close"), 2000);
  EXPECT_FALSE(door.Running.load());
  EXPECT_EQ(m_dispatcher->Texts(), (std::vector<std::string>{Stopped(5, instance, "Door")}));
  EXPECT_EQ(m_scheduler->Delayed, (std::vector<std::string>{"1500:off"}));
  Pass(new CActCustomAction(1, "open"), 3000);
  EXPECT_EQ(door.InstanceID.load(), instance + 1) << "every start takes the next instance id";
}

TEST_F(Events, NoStartOutsideTheTimeRangesItLivesIn) {
  CTaviServerEvent& door = Door();
  m_setup.SetActiveTimeRange(4);
  Pass(new CActCustomAction(1, "open"), 1000);
  EXPECT_FALSE(door.Running.load());
  Pass(new CActStartEvent(5, ""), 1000);
  EXPECT_FALSE(door.Running.load());
  EXPECT_TRUE(m_dispatcher->Texts().empty());
}

TEST_F(Events, AutomaticStopAtItsMomentAndTheWaitFollowsIt) {
  CTaviServerEvent& event = AddEvent(6, "Timed");
  event.AutoStopAfter = true;
  event.AutoStopTime = 1500;
  Pass(new CActStartEvent(6, ""), 10000);
  EXPECT_TRUE(event.Running.load());
  m_thread->Evaluate(nullptr, 10000);
  EXPECT_LE(m_thread->GetWaitTimeout(), 1500);
  m_thread->Evaluate(nullptr, 11499);
  EXPECT_TRUE(event.Running.load());
  m_thread->Evaluate(nullptr, 11500);
  EXPECT_FALSE(event.Running.load());
  EXPECT_EQ(m_dispatcher->Texts().back(), Stopped(6, event.InstanceID.load(), "Timed"));
}

TEST_F(Events, SecondStartByKind) {
  struct Case {
    const char* name;
    bool retriggerable;
    bool repeat;
    bool stop_before;
    bool running_after;
    int started_posts;  // EventStarted posts over both starts
    int stopped_posts;
  };
  const Case cases[] = {
      {"plain: ignored", false, true, false, true, 1, 0},
      {"retriggerable with repeat: announced again", true, true, false, true, 2, 0},
      {"retriggerable, stop before, no repeat: stops", true, false, true, false, 1, 1},
      {"retriggerable without repeat: silent", true, false, false, true, 1, 0},
  };
  int32_t id = 10;
  for (const Case& c : cases) {
    CTaviServerEvent& event = AddEvent(++id, c.name);
    event.Retriggerable = c.retriggerable;
    event.RepeateActions = c.repeat;
    event.StopBefore = c.stop_before;
    if (m_thread == nullptr) Pass(nullptr, 0);
    m_dispatcher->Clear();
    Pass(new CActStartEvent(id, ""), 100);
    const int64_t instance = event.InstanceID.load();
    Pass(new CActStartEvent(id, ""), 200);
    EXPECT_EQ(event.Running.load(), c.running_after) << c.name;
    EXPECT_EQ(event.InstanceID.load(), instance) << c.name;
    int started = 0;
    int stopped = 0;
    for (const std::string& text : m_dispatcher->Texts()) {
      if (text.find("EventStarted(" + std::to_string(id) + "," + std::to_string(instance)) != std::string::npos) ++started;
      if (text == Stopped(id, instance, c.name)) ++stopped;
    }
    EXPECT_EQ(started, c.started_posts) << c.name;
    EXPECT_EQ(stopped, c.stopped_posts) << c.name;
  }
}

TEST_F(Events, DirectActionsFindEventsByNameIdOrInstance) {
  CTaviServerEvent& door = Door();
  CTaviServerEvent& other = AddEvent(7, "Other");
  Pass(new CActStartEvent(0, "Door"), 100);
  EXPECT_TRUE(door.Running.load()) << "by name";
  Pass(new CActStartEvent(7, ""), 100);
  EXPECT_TRUE(other.Running.load()) << "by id";
  Pass(new CActStopEventByInstance(other.InstanceID.load()), 200);
  EXPECT_FALSE(other.Running.load());
  EXPECT_TRUE(door.Running.load());
  Pass(new CActStopEventByType(5, ""), 300);
  EXPECT_FALSE(door.Running.load());
}

TEST_F(Events, TimeRangeChangeStopsOnlyWithAutoStopOnLeave) {
  CTaviServerEvent& leaving = AddEvent(8, "Leaving");
  CTaviServerEvent& staying = AddEvent(9, "Staying");
  staying.AutoStopOnLeave = false;
  Pass(new CActStartEvent(8, ""), 100);
  Pass(new CActStartEvent(9, ""), 100);
  Pass(new CActTimeRangeStarted(3, ""), 200);
  EXPECT_FALSE(leaving.Running.load());
  EXPECT_TRUE(staying.Running.load());
}

TEST_F(Events, ExceptionInAPassIsLoggedAndTheThreadGoesOn) {
  CTaviServerEvent& broken = AddEvent(20, "Broken");
  AddTo(broken.StartBy(), Custom(1, "break"));
  MatchActionListOf(broken.OnStart())->Add(new ThrowingTemplate);
  CTaviServerEvent& door = Door();
  server_test::ConsoleCapture capture;
  ASSERT_TRUE(m_server->Start());
  m_server->GetGlobals().PostToEventHandler(new CActCustomAction(1, "break"));
  m_server->GetGlobals().PostToEventHandler(new CActCustomAction(1, "open"));
  ASSERT_TRUE(m_dispatcher->WaitFor(3));
  EXPECT_TRUE(door.Running.load()) << "the next action still starts its event";
  EXPECT_NE(capture.Text().find("Exception in event thread"), std::string::npos);
}

TEST_F(Events, StatisticsCountThePasses) {
  Door();
  ASSERT_TRUE(m_server->Start());
  m_server->GetGlobals().PostToEventHandler(new CActCustomAction(1, "open"));
  ASSERT_TRUE(m_dispatcher->WaitFor(2));
  int32_t values[4] = {-1, -1, -1, -1};
  EXPECT_TRUE(m_server->GetGlobals().GetEventStatistics(values));
  EXPECT_EQ(values[0], 0) << "queue empty";
  EXPECT_GE(values[1], 1) << "highest count";
}

}  // namespace
