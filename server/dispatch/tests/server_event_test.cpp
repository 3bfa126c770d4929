// The runtime state of events across a setup change and in the state answer.
#include "dispatch_fixture.h"
#include "server/dispatch/server_event.h"
#include "server/match/setup_action_lists.h"
#include "server/match/setup_templates.h"
#include "setupmodel/registry.h"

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

std::vector<CMatchAction*> Templates(CMatchActionList& list) {
  std::vector<CMatchAction*> all;
  list.ForEachTemplate([&](CMatchAction* match) { all.push_back(match); });
  return all;
}

// A setup read from a tree in which event 5 starts by the named action
// "Evening" and stops by "Nowhere" (no such named action) or CustomAction(1, "close").
std::unique_ptr<CServerServerSetup> ReadEventSetup(bool with_named_action) {
  CServerServerSetup written(&ServerRessourceFactory());
  if (with_named_action) {
    MatchActionListsOf(written)->NamedActions().Add(
        new TNamedAction("Evening", TemplateOf(new CActCustomAction(9, "dusk"))));
  }
  auto* event = written.Factory().NewEvent(written.Context(), 5, "Door", "", true);
  MatchActionListOf(event->StartBy())->Add(TemplateOf(new CActActionByName("evening")));
  MatchActionListOf(event->StopBy())->Add(TemplateOf(new CActActionByName("Nowhere")));
  MatchActionListOf(event->StopBy())->Add(TemplateOf(new CActCustomAction(1, "close")));
  EXPECT_TRUE(written.Events().Add(event));
  TQsmRegistry tree("Halcyra Parameters");
  written.SaveToTree(tree);
  auto read = std::make_unique<CServerServerSetup>(&ServerRessourceFactory());
  read->LoadFromTree(tree);
  return read;
}

TEST(ServerEvent, LoadingASetupResolvesTheNamedActionsOfStartByAndStopBy) {
  for (bool with_named_action : {true, false}) {
    SCOPED_TRACE(with_named_action ? "named action present" : "named action missing");
    std::unique_ptr<CServerServerSetup> setup = ReadEventSetup(with_named_action);
    auto* event = dynamic_cast<CTaviServerEvent*>(setup->Events().FindByGlobalID(5));
    ASSERT_NE(event, nullptr);
    ASSERT_NE(event->ResolvedStartBy(), nullptr);
    ASSERT_NE(event->ResolvedStopBy(), nullptr);
    const std::vector<CMatchAction*> starts = Templates(*event->ResolvedStartBy());
    const std::vector<CMatchAction*> stops = Templates(*event->ResolvedStopBy());
    ASSERT_EQ(starts.size(), 1u);
    ASSERT_EQ(stops.size(), 2u);

    CMatchAction* named = FindNamedActionTemplate(*setup, "Evening");
    EXPECT_EQ(named != nullptr, with_named_action);
    CMatchAction* start = starts[0];
    auto* dusk = new CActCustomAction(9, "dusk");
    auto* by_name = new CActActionByName("evening");
    if (with_named_action) {
      EXPECT_EQ(start, named);
      EXPECT_GE(named->RefCount(), 2) << "the named action and the resolved copy each hold one";
      EXPECT_TRUE(event->ResolvedStartBy()->AnyMatches(dusk));
    } else {
      EXPECT_EQ(start->GetTypeId(), CActActionByName::TypeId) << "an unknown name keeps its template";
      EXPECT_TRUE(event->ResolvedStartBy()->AnyMatches(by_name));
    }
    // The lists as read stay as configured.
    EXPECT_FALSE(MatchActionListOf(event->StartBy())->AnyMatches(dusk));
    EXPECT_TRUE(MatchActionListOf(event->StartBy())->AnyMatches(by_name));
    EXPECT_EQ(stops[0]->GetTypeId(), CActActionByName::TypeId);
    EXPECT_EQ(stops[1], Templates(*MatchActionListOf(event->StopBy()))[1]);
    dusk->Release();
    by_name->Release();
  }
}

TEST(ServerEvent, TheSetupFactoryBuildsRuntimeEvents) {
  TestSetup setup;
  auto* owner = new TestOwner(0);
  CTaviEvent* event = setup.Factory().NewEvent(owner, 1, "e", "", true);
  EXPECT_NE(dynamic_cast<CTaviServerEvent*>(event), nullptr);
  event->Release();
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
