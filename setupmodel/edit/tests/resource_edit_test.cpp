#include "setupmodel/edit/resource_edit.h"

#include <gtest/gtest.h>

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

}  // namespace
