/*
 * Runs the setup code with the match template factory plugged in. One fixture is loaded and
 * written back for a byte comparison, then loaded again to check that events, timers and monitor
 * groups hold match actions. A last case builds its own small list and passes it through the
 * factory's Load and Save, without a setup around it.
 */
#include <gtest/gtest.h>

#include "server/match/setup_templates.h"
#include "setupmodel/tests/setup_roundtrip.h"

namespace {

const CMatchTemplateFactory kFactory;

TEST(SetupWithTemplates, WrittenBackByteForByte) { ExpectRoundTrip("resources_setup.set", &kFactory); }

TEST(SetupWithTemplates, TemplatesAreMatchActions) {
  // The names, type, delay and counts expected below are those of the fixture, so a change to
  // resources_setup.set must be followed here.
  TTestSetup setup(&kFactory);
  setup.Load(TreeOf(ReadFixture("resources_setup.set"))->Root());

  CTaviEvent* door = setup.Events().Find(1);
  ASSERT_NE(door, nullptr);
  CMatchActionList* onStart = MatchActionListOf(door->OnStart());
  ASSERT_NE(onStart, nullptr);
  ASSERT_EQ(onStart->Count(), 2);
  std::vector<std::string> names;
  onStart->ForEachTemplate([&](CMatchAction* m) { names.push_back(m->GetActionName()); });
  EXPECT_EQ(names, (std::vector<std::string>{"CrossSwitch", "CloseContact"}));

  CSystemTimer* morning = setup.SystemTimers().Find(1);
  ASSERT_NE(morning, nullptr);
  CMatchAction* start = MatchActionOf(morning->GetStartAction());
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->GetTypeId(), 100);
  EXPECT_EQ(start->GetDelay(), 500);
  EXPECT_EQ(start->GetName(), "morning view");

  CMonitorGroup* hall = setup.MonitorGroups().Find(1);
  ASSERT_NE(hall, nullptr);
  EXPECT_EQ(hall->AckBy().Count(), 1);
  EXPECT_EQ(hall->NotAckUser().Count(), 1);
  EXPECT_EQ(hall->OnNewAlarm().Count(), 0);
}

// A template whose type has no template class is dropped by the real factory;
// the rest of the list keeps its order and is renumbered.
TEST(SetupWithTemplates, UnknownTemplateTypeIsDropped) {
  TQsmRegistry tree(setfile::kSetupRootName);
  TQsmRegNode& list = *tree.Root().OpenKey("AckBy", true);
  for (int n = 1; n <= 3; ++n) {
    TQsmRegNode& child = *list.OpenKey(std::to_string(n), true);
    // Only node 2 gets type 99, which the factory does not know. Nodes 1 and 3 get type 1.
    child.WriteInt("@@", n == 2 ? 99 : 1);
    child.WriteInt("@!", 0);
    child.WriteString("@", "t" + std::to_string(n));
  }
  auto templates = kFactory.NewTemplateList();
  templates->Load(list);
  EXPECT_EQ(templates->Count(), 2);
  TQsmRegistry saved(setfile::kSetupRootName);
  templates->Save(saved.Root());
  std::string name;
  ASSERT_TRUE(saved.Root().OpenKey("2") != nullptr);
  // "t3" was loaded from node 3 and is now saved as node 2, which leaves no node 3.
  EXPECT_TRUE(saved.Root().OpenKey("2")->ReadString("@", name, 100));
  EXPECT_EQ(name, "t3");
  EXPECT_EQ(saved.Root().OpenKey("3"), nullptr);
}

}  // namespace
