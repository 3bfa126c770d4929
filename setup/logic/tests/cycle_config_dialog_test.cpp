// The camera cycle settings dialog and list over a current setup: a new cycle
// without cameras, the cycle time of several cycles, the switching order and
// its arrows, and the list's rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/logic/cycle_config_dialog.h"
#include "setup/logic/logic_list_dialogs.h"
#include "setup/logic/tests/alarm_fixture.h"
#include "setupmodel/tours_cycles.h"

namespace {

class CycleDialog : public alarm_test::TAlarmDialogsTest {
 protected:
  TCycleConfigDlg& Cycle() { return *forms.FindAs<TCycleConfigDlg>(kCycleConfigDialogName); }
  CMonitorCycle* AddCycle(int32_t id, int32_t milliseconds, const std::vector<TVideoInput*>& cameras = {}) {
    auto* cycle = new CMonitorCycle(&Model().ServerInterface(), id, "C" + std::to_string(id), "", true, milliseconds);
    EXPECT_TRUE(Model().MonitorCycles().Add(cycle));
    for (TVideoInput* input : cameras) cycle->Cameras().AddEntry(new CCameraListEntry(input, true));
    return cycle;
  }
  static std::vector<int32_t> CameraIds(CMonitorCycle& cycle) {
    std::vector<int32_t> ids;
    cycle.Cameras().ForEach([&ids](CCameraListEntry* e) { ids.push_back(e->GetVideoInput()->GetGlobalID()); });
    return ids;
  }
};

TEST_F(CycleDialog, NewCycleWithoutCamerasIsStoredWithoutAQuestion) {
  AddCycle(4, 2000);
  Show(Cycle(), static_cast<CMonitorCycle*>(nullptr), [&](TFormPresenter& f) {
    EXPECT_EQ(Text(f, "CC_E_Name"), "New cycle");
    EXPECT_EQ(Text(f, "CC_E_CycleID"), "5");
    EXPECT_EQ(f.Form().Get<TSpinEditState>("CC_SE_CycleTime").Value, 1);
    f.Form().Get<TSpinEditState>("CC_SE_CycleTime").UserText("4");
    f.Change("CC_SE_CycleTime");
    f.Click("CC_BT_Ok");
  });
  CMonitorCycle* made = Model().MonitorCycles().Find(5);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made, Cycle().Current);
  EXPECT_EQ(made->GetCycleTime(), 4000);
  EXPECT_EQ(made->Cameras().Count(), 0);
}

TEST_F(CycleDialog, SeveralCyclesKeepTheirCycleTimesUnlessTheFieldIsChanged) {
  struct TCase {
    int32_t Times[2];
    int Shown;
    const char* Typed;  // none: the field is left alone
    int32_t Stored[2];
  };
  const TCase cases[] = {
      {{5000, 10000}, 1, nullptr, {5000, 10000}},
      {{5000, 10000}, 1, "3", {3000, 3000}},
      {{7000, 7000}, 7, nullptr, {7000, 7000}},
  };
  int32_t next = 1;
  for (const TCase& c : cases) {
    CMonitorCycle* cycles[] = {AddCycle(next, c.Times[0]), AddCycle(next + 1, c.Times[1])};
    next += 2;
    TListViewState source("Source");
    for (CMonitorCycle* cycle : cycles) {
      TListItem& row = source.Add();
      row.Data = cycle;
      row.Selected = true;
    }
    Show(Cycle(), cycles[0], [&](TFormPresenter& f) {
      EXPECT_EQ(f.Form().Get<TSpinEditState>("CC_SE_CycleTime").Value, c.Shown);
      EXPECT_FALSE(Usable(f, "CC_GB_Cameras"));
      EXPECT_EQ(Text(f, "CC_E_Name"), "***");
      if (c.Typed != nullptr) {
        f.Form().Get<TSpinEditState>("CC_SE_CycleTime").UserText(c.Typed);
        f.Change("CC_SE_CycleTime");
      }
      f.Click("CC_BT_Ok");
    }, &source);
    EXPECT_EQ(cycles[0]->GetCycleTime(), c.Stored[0]);
    EXPECT_EQ(cycles[1]->GetCycleTime(), c.Stored[1]);
  }
}

TEST_F(CycleDialog, SwitchingOrderTakesACameraTwiceAndFollowsTheArrows) {
  TVideoInput* one = AddInput(device, 1, "Gate");
  TVideoInput* two = AddInput(device, 2, "Yard");
  CMonitorCycle* cycle = AddCycle(1, 1000, {two});
  Show(Cycle(), cycle, [&](TFormPresenter& f) {
    ExpectPicks(TaviSetString(10704), {"1", "2"}, {0});
    f.Click("CC_BT_Add");
    ExpectPicks(TaviSetString(10704), {"1", "2"}, {0});
    f.Click("CC_BT_Add");
    auto& rows = f.Form().Get<TListViewState>("CC_LV_CameraList");
    EXPECT_EQ(Captions(rows), (std::vector<std::string>{"2", "1", "1"}));
    f.SelectItem("CC_LV_CameraList", 2);
    EXPECT_FALSE(Usable(f, "CC_BB_Down"));
    f.Click("CC_BB_Up");
    f.Click("CC_BB_Up");
    EXPECT_EQ(rows.IndexOf(rows.Selected()), 0);
    EXPECT_TRUE(Usable(f, "CC_BB_Down"));
    f.SelectItem("CC_LV_CameraList", 1);
    EXPECT_FALSE(Usable(f, "CC_BB_Up"));
    EXPECT_FALSE(Usable(f, "CC_BB_Down"));
    f.Click("CC_BT_Ok");
  });
  EXPECT_EQ(CameraIds(*cycle), (std::vector<int32_t>{1, 2, 1}));
  cycle->Cameras().ForEach([](CCameraListEntry* e) { EXPECT_EQ(e->RefCount(), 1); });
  (void)one;
}

TEST_F(CycleDialog, ListRowShowsSecondsAndTheCamerasInOrder) {
  TVideoInput* one = AddInput(device, 1, "Gate");
  TVideoInput* three = AddInput(device, 3, "Yard");
  AddCycle(6, 2500, {three, one, three});
  TCycleListDlg list(forms, [this] { return &Model(); });
  list.BeginShow(true);
  const auto& rows = list.Form().Get<TListViewState>("CC_LV_CycleList");
  ASSERT_EQ(rows.Count(), 1);
  EXPECT_EQ(rows.Item(0).SubItems, (std::vector<std::string>{"C6", "", "2", "3, 1, 3"}));
  EXPECT_EQ(rows.Columns[4].Caption, "Cameras");
  EXPECT_EQ(rows.Columns[4].Width, 350);
  list.EndShow();
}

}  // namespace
