// The runtime state of events across a setup change and in the state answer.
#include "dispatch_fixture.h"
#include "server/dispatch/server_event.h"

namespace dispatch_test {
namespace {

CTaviServerEvent* AddEvent(TestSetup& setup, TRessourceOwner* owner, int32_t id, int32_t duration_ms) {
  auto* event = static_cast<CTaviServerEvent*>(
      setup.Factory().NewEvent(owner, id, "Event " + std::to_string(id), "", true));
  event->AutoStopAfter = duration_ms >= 0;
  event->AutoStopTime = duration_ms >= 0 ? duration_ms : 0;
  EXPECT_TRUE(setup.Ressources().Events().Add(event));
  return event;
}

TEST(ServerEvent, TheSetupFactoryBuildsRuntimeEvents) {
  TestSetup setup;
  auto* owner = new TestOwner(0);
  EXPECT_NE(dynamic_cast<CTaviServerEvent*>(setup.Factory().NewEvent(owner, 1, "e", "", true)), nullptr);
  owner->Release();
}

TEST(ServerEvent, ARunningEventKeepsItsStateAndItsStopAcrossASetupChange) {
  struct Case {
    const char* what;
    bool running;
    int32_t old_duration;
    int64_t old_stop;  // -1: as the old duration gives
    int32_t new_duration;
    int64_t expected_stop;
  };
  const int64_t start = 1'000'000;
  const Case cases[] = {
      {"longer duration", true, 60'000, -1, 120'000, start + 120'000},
      {"moved stop stays", true, 60'000, start + 90'000, 120'000, start + 90'000},
      {"duration newly set", true, -1, -1, 30'000, start + 30'000},
      {"duration dropped", true, 60'000, -1, -1, -1},
      {"not running", false, 60'000, -1, 120'000, -1},
  };
  auto* owner = new TestOwner(0);
  for (const Case& c : cases) {
    TestSetup old_setup;
    TestSetup new_setup;
    CTaviServerEvent* before = AddEvent(old_setup, owner, 4, c.old_duration);
    CTaviServerEvent* after = AddEvent(new_setup, owner, 4, c.new_duration);
    CTaviServerEvent* fresh = AddEvent(new_setup, owner, 5, -1);
    before->Running.store(c.running);
    before->StartTime.store(start);
    before->TriggerTime.store(start + 5);
    before->PlannedStopTime.store(c.old_stop >= 0 ? c.old_stop : c.old_duration >= 0 ? start + c.old_duration : -1);
    before->InstanceID.store(77);
    before->StartCount.store(3);
    before->AlarmContext.store(99);
    auto* action = new CActCustomAction(1, "");
    before->SetStartingAction(action);

    TakeOverRuntimeStates(new_setup.Ressources().Events(), old_setup.Ressources().Events());
    EXPECT_EQ(after->Running.load(), c.running) << c.what;
    EXPECT_EQ(after->StartTime.load(), start) << c.what;
    EXPECT_EQ(after->TriggerTime.load(), start + 5) << c.what;
    EXPECT_EQ(after->PlannedStopTime.load(), c.expected_stop) << c.what;
    EXPECT_EQ(after->InstanceID.load(), 77) << c.what;
    EXPECT_EQ(after->StartCount.load(), 3) << c.what;
    EXPECT_EQ(after->AlarmContext.load(), 99) << c.what;
    CAction* taken = after->GetStartingAction();
    EXPECT_EQ(taken, action) << c.what;
    if (taken != nullptr) taken->Release();
    EXPECT_EQ(action->RefCount(), 3) << "the creator, the old and the new event each hold one";
    EXPECT_FALSE(fresh->Running.load());
    EXPECT_EQ(fresh->PlannedStopTime.load(), -1);
    action->Release();
  }
  owner->Release();
}

TEST(ServerEvent, TheStateAnswerReportsTheRunOnlyWhileTheEventRuns) {
  auto* owner = new TestOwner(0);
  TestSetup setup;
  CTaviServerEvent* event = AddEvent(setup, owner, 6, -1);
  event->InstanceID.store(12);
  event->AlarmContext.store(34);
  event->StartTime.store(5000);
  event->TriggerTime.store(6000);
  event->StartCount.store(2);
  for (bool running : {false, true}) {
    event->Running.store(running);
    CStateAnswer* answer = event->BuildStateAnswer(setup, nullptr);
    auto* info = dynamic_cast<CSAEventInfo*>(answer);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->EventTypeID(), 6);
    EXPECT_EQ(info->Name(), "Event 6");
    EXPECT_EQ(info->Running(), running);
    EXPECT_EQ(info->EventID(), running ? 12 : 0);
    EXPECT_EQ(info->AlarmContext(), running ? 34 : 0);
    EXPECT_EQ(info->ChangeTime(), running ? 5000 : 0);
    EXPECT_EQ(info->StartTime(), running ? 6000 : 0);
    EXPECT_EQ(info->Reserved(), running ? 2 : 0);
    answer->Release();
  }
  owner->Release();
}

}  // namespace
}  // namespace dispatch_test
