#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "messages/command_message.h"
#include "messages/actions/act_system.h"
#include "server/match/match_factory.h"
#include "server/match/setup_templates.h"
#include "server/scheduler/time_scheduler.h"
#include "server/scheduler/time_thread.h"
#include "server/tavi_server.h"
#include "server/scheduler/tests/server_fakes.h"
#include "setupmodel/server_setup.h"

namespace {

using namespace TaviAPI_Namespace;
using Clock = std::chrono::steady_clock;
using scheduler_test::RecordingDispatcher;
using scheduler_test::TestSetupHandler;

std::unique_ptr<TMatchTemplate> CustomTemplate(const char* text) {
  auto* action = new CActCustomAction(1, text);
  auto made = std::make_unique<CSetupMatchTemplate>(CreateMatchActionFromAction(*action));
  action->Release();
  return made;
}

class TimeScheduler : public ::testing::Test {
 protected:
  TimeScheduler() {
    m_setup.SetActiveTimeRange(0);  // in force already: the time-range check posts nothing
    auto* timer = new CSystemTimer(m_setup.Context(), 3, "Once", "", true);
    timer->Period = 300;
    timer->SetStartAction(CustomTemplate("1"));
    timer->SetSecondAction(CustomTemplate("2"));
    m_setup.SystemTimers().Add(timer);
    TServerObjectFactory factory;
    factory.SetupHandler = [this](TaviServerGlobalVarsRef& globals) {
      return new TestSetupHandler(globals, m_setup);
    };
    factory.DispatchObject = [this](TaviServerGlobalVarsRef& globals) {
      return m_dispatcher = new RecordingDispatcher(globals);
    };
    factory.TimeScheduler = [this](TaviServerGlobalVarsRef& globals) {
      return m_scheduler = new CSrvTimeScheduler(globals);
    };
    m_server = std::make_unique<CTaviServer>(std::move(factory));
  }
  ~TimeScheduler() override {
    if (m_server->IsStarted()) m_server->Stop();
  }
  void Post(CTaviMessage* message) { m_server->GetGlobals().PostToTimeScheduler(message); }

  CServerServerSetup m_setup;
  RecordingDispatcher* m_dispatcher = nullptr;
  CSrvTimeScheduler* m_scheduler = nullptr;
  std::unique_ptr<CTaviServer> m_server;
};

TEST_F(TimeScheduler, StartAndStopAreAnsweredAndAStopWhilePausedAtOnce) {
  ASSERT_TRUE(m_server->Start());
  EXPECT_EQ(m_server->GetStartStates()[STATUS_TIME_SCHEDULER], SERVER_OBJECT_OK);
  int32_t state = -1;
  EXPECT_TRUE(m_scheduler->Stop(4000, state));
  EXPECT_EQ(state, SERVER_OBJECT_OK);
  const auto before = Clock::now();
  EXPECT_TRUE(m_scheduler->Stop(4000, state)) << "already paused";
  EXPECT_LT(Clock::now() - before, std::chrono::milliseconds(2000));
  EXPECT_TRUE(m_scheduler->Start(4000, state));
  EXPECT_TRUE(m_scheduler->Start(4000, state)) << "a second start is answered too";
}

TEST_F(TimeScheduler, MessagesPostedWhilePausedWaitForTheStart) {
  ASSERT_TRUE(m_server->Start());
  int32_t state = -1;
  ASSERT_TRUE(m_scheduler->Stop(4000, state));
  Post(new CCommandDelayedExecute(0, new CActCustomAction(1, "waited")));
  EXPECT_EQ(m_scheduler->Thread()->Queue().GetCount(), 1) << "a paused thread leaves its queue alone";
  ASSERT_TRUE(m_scheduler->Start(4000, state));
  ASSERT_TRUE(m_dispatcher->WaitFor(1));
  EXPECT_EQ(m_dispatcher->Got()[0].first, "waited");
  // Taken before the post: the delay may start before Post returns.
  const auto posted = Clock::now();
  Post(new CCommandDelayedExecute(150, new CActCustomAction(1, "late")));
  ASSERT_TRUE(m_dispatcher->WaitFor(2));
  EXPECT_GE(m_dispatcher->Got()[1].second - posted, std::chrono::milliseconds(150)) << "never early";
}

TEST_F(TimeScheduler, OneTimeTimerPostsOneThenTwoAndCanBeStartedAgain) {
  ASSERT_TRUE(m_server->Start());
  const auto started = Clock::now();
  Post(new CActStartTimer(3, ""));
  Post(new CActStartTimer(3, ""));  // running already: changes nothing
  ASSERT_TRUE(m_dispatcher->WaitFor(2));
  auto got = m_dispatcher->Got();
  EXPECT_EQ(got[0].first, "1");
  EXPECT_EQ(got[1].first, "2");
  EXPECT_GE(got[1].second - started, std::chrono::milliseconds(300));
  // Done: the timer can start again.
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (m_scheduler->Thread()->Timers().IsRunning(3) && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  Post(new CActStartTimer(3, ""));
  ASSERT_TRUE(m_dispatcher->WaitFor(4));
  got = m_dispatcher->Got();
  EXPECT_EQ(got.size(), 4u);
}

TEST_F(TimeScheduler, ServerResetWithTheTimeServerFlagDropsPendingActions) {
  ASSERT_TRUE(m_server->Start());
  Post(new CCommandDelayedExecute(300, new CActCustomAction(1, "dropped")));
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (m_scheduler->Thread()->DelayedActions().Count() == 0 && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(m_scheduler->Thread()->DelayedActions().Count(), 1);
  ASSERT_TRUE(m_server->Reset(RESET_TIME_SERVER));
  EXPECT_EQ(m_scheduler->Thread()->DelayedActions().Count(), 0);
  Post(new CCommandDelayedExecute(350, new CActCustomAction(1, "after")));
  ASSERT_TRUE(m_dispatcher->WaitFor(1));
  EXPECT_EQ(m_dispatcher->Got()[0].first, "after") << "the dropped action never came";
}

}  // namespace
