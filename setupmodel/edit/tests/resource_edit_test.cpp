#include "setupmodel/edit/resource_edit.h"

#include <gtest/gtest.h>

#include <vector>

#include "setupmodel/server_setup.h"

namespace {

TEST(NextGlobalID, HighestPlusOneAndOneForEmpty) {
  CServerSetupObject setup;
  CServerInterface& owner = setup.ServerInterface();
  EXPECT_EQ(TRessourceListEdit::NextGlobalID(setup.MonitorCycles()), 1);
  for (int32_t id : {7, 3, 12}) {
    ASSERT_TRUE(setup.MonitorCycles().Add(new CMonitorCycle(&owner, id, "C" + std::to_string(id), "", true, 1000)));
  }
  EXPECT_EQ(TRessourceListEdit::NextGlobalID(setup.MonitorCycles()), 13);
}

TEST(FreeIdsAndNames, ZeroAndEmptyAreNeverFreeNamesIgnoreCase) {
  CServerSetupObject setup;
  ASSERT_TRUE(setup.MonitorCycles().Add(new CMonitorCycle(&setup.ServerInterface(), 5, "Cycle5", "", true, 1000)));
  TRessourceList& list = setup.MonitorCycles();
  EXPECT_FALSE(TRessourceListEdit::IsGlobalIDFree(list, 0));
  EXPECT_FALSE(TRessourceListEdit::IsGlobalIDFree(list, 5));
  EXPECT_TRUE(TRessourceListEdit::IsGlobalIDFree(list, 6));
  EXPECT_FALSE(TRessourceListEdit::IsNameFree(list, ""));
  EXPECT_FALSE(TRessourceListEdit::IsNameFree(list, "CYCLE5"));
  EXPECT_TRUE(TRessourceListEdit::IsNameFree(list, "Cycle6"));
}

TEST(TRessourceNames, SetNameAndDescription) {
  CServerSetupObject setup;
  auto* tour = new CCameraTour(&setup.ServerInterface(), 4, "Old", "old text", true, 500);
  tour->SetName("New");
  tour->SetDescription("new text");
  EXPECT_EQ(tour->GetName(), "New");
  EXPECT_EQ(tour->GetDescription(), "new text");
  TQsmRegistry tree("T");
  tour->Save(*tree.OpenKeyPath("", false));
  char text[32] = {};
  ASSERT_TRUE(tree.OpenKeyPath("", false)->ReadString("Name", text, sizeof text));
  EXPECT_STREQ(text, "New");
  tour->Release();
}

std::vector<int32_t> IdsInOrder(TRessourceList& list) {
  std::vector<int32_t> ids;
  for (int32_t i = list.First(); i >= 0; i = list.Next(i)) ids.push_back(list.At(i)->GetGlobalID());
  return ids;
}

TEST(Resort, ChangedIdsAndNamesAreFoundAgainInOrder) {
  CServerSetupObject setup;
  CServerInterface& owner = setup.ServerInterface();
  CMonitorCycleList& cycles = setup.MonitorCycles();
  for (int32_t id : {1, 5, 9}) {
    ASSERT_TRUE(cycles.Add(new CMonitorCycle(&owner, id, "C" + std::to_string(id), "", true, 1000)));
  }
  TRessource* moved = cycles.FindByGlobalID(1);
  moved->SetGlobalID(20);
  moved->SetName("Z");
  TRessourceListEdit::Resort(cycles, false, false, false);
  EXPECT_EQ(IdsInOrder(cycles), (std::vector<int32_t>{20, 5, 9}));  // no flag: untouched
  TRessourceListEdit::Resort(cycles, true, true, false);
  EXPECT_EQ(IdsInOrder(cycles), (std::vector<int32_t>{5, 9, 20}));
  EXPECT_EQ(cycles.FindByGlobalID(20), moved);
  EXPECT_EQ(cycles.FindByName("z"), moved);
  EXPECT_EQ(cycles.FindByName("C1"), nullptr);
  EXPECT_EQ(cycles.Count(), 3);
}

TEST(StepToFreeGlobalID, SkipsTakenIdsAndKeepsStartAtTheEnd) {
  CServerSetupObject setup;
  CServerInterface& owner = setup.ServerInterface();
  CMonitorCycleList& cycles = setup.MonitorCycles();
  for (int32_t id : {1, 2, 4}) {
    ASSERT_TRUE(cycles.Add(new CMonitorCycle(&owner, id, "C" + std::to_string(id), "", true, 1000)));
  }
  struct Case {
    int32_t start, step, own, expected;
  } cases[] = {
      {3, -1, 0, 3},  // 2 and 1 taken, 0 outside the range
      {3, 1, 0, 5},   // 4 taken
      {3, -1, 2, 2},  // the own id counts as free
      {5, 1, 0, 6},
      {2000000000, 1, 0, 2000000000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TRessourceListEdit::StepToFreeGlobalID(cycles, c.start, c.step, c.own, 1, 2000000000), c.expected)
        << c.start << " step " << c.step;
  }
}

}  // namespace
