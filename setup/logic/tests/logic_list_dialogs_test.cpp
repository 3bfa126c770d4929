// The alarm and monitor group lists: rows, removal with Yes to all and the
// monitor group's reference questions, Activate and Deactivate, and the
// alarm, monitor group and camera cycle lists with their settings dialogs
// opened from the program's main form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/common/string_table.h"
#include "setup/logic/cycle_config_dialog.h"
#include "setup/logic/logic_list_dialogs.h"
#include "setup/logic/tests/alarm_fixture.h"
#include "setup/logic/tests/program_fixture.h"
#include "setup/shell/current_setup.h"
#include "setupmodel/server_setup.h"

namespace {

class AlarmLists : public alarm_test::TAlarmDialogsTest {
 protected:
  AlarmLists() {
    TSetupSource setup = [this] { return &Model(); };
    alarms.emplace(forms, setup);
    groups.emplace(forms, setup);
    alarms->BeginShow(true);
    groups->BeginShow(true);
  }
  static void Select(TResourceListDlg& list, const char* name, const std::vector<int>& rows) {
    list.FillList();
    list.Form().Get<TListViewState>(name).SelectOnly(nullptr);
    for (int row : rows) list.SelectItem(name, row);
  }
  void ExpectQuestion(uint32_t text, const std::string& name, int32_t id, int answer) {
    dialogs.ExpectMessage(TaviSetString(10950), FormatText(TaviSetString(text), {name, std::to_string(id)}), answer);
  }

  std::optional<TAlarmListDlg> alarms;
  std::optional<TMonitorGroupListDlg> groups;
};

TEST_F(AlarmLists, RowsInAscendingIdCheckedWhileActive) {
  AddAlarm(7, "Back door", false, "rear");
  AddAlarm(2, "Front door", true, "main");
  alarms->FillList();
  const auto& rows = alarms->Form().Get<TListViewState>("AL_LV_AlarmList");
  ASSERT_EQ(rows.Count(), 2);
  EXPECT_EQ(Captions(rows), (std::vector<std::string>{"2", "7"}));
  EXPECT_EQ(rows.Item(1).SubItems, (std::vector<std::string>{"Back door", "rear"}));
  EXPECT_TRUE(rows.Item(0).Checked);
  EXPECT_EQ(rows.Item(0).StateIndex, 0);
  EXPECT_EQ(rows.Item(1).StateIndex, -1);
  const auto& columns = rows.Columns;
  ASSERT_EQ(columns.size(), 3u);
  EXPECT_EQ(columns[2].Caption, "Description");
  EXPECT_EQ(columns[2].Width, 475);
}

TEST_F(AlarmLists, YesToAllRemovesEverySelectedAlarmWithoutAnotherQuestion) {
  AddAlarm(1, "One");
  AddAlarm(2, "Two");
  AddAlarm(3, "Three");
  Select(*alarms, "AL_LV_AlarmList", {0, 2});
  ExpectQuestion(10462, "One", 1, ModalResult::YesToAll);
  alarms->Click("AL_BT_Remove");
  EXPECT_EQ(Model().Alarms().Count(), 1);
  EXPECT_NE(Model().Alarms().FindByGlobalID(2), nullptr);
  EXPECT_EQ(Captions(alarms->Form().Get<TListViewState>("AL_LV_AlarmList")), (std::vector<std::string>{"2"}));
}

TEST_F(AlarmLists, RemovingAMonitorGroupAsksForEachAlarmOnIt) {
  struct TCase {
    std::vector<int> Answers;  // to 10356, once per alarm
    bool Removed;
  };
  const TCase cases[] = {{{ModalResult::No}, false},
                         {{ModalResult::Yes, ModalResult::Yes}, true}};
  int32_t next = 1;
  for (const TCase& c : cases) {
    TVideoOutput* screen = AddOutput(device, 100 + next, "Screen" + std::to_string(next));
    CMonitorGroup* group = AddGroup(next, "Hall" + std::to_string(next), {screen});
    CAlarm* first = AddAlarm(next * 10, "A" + std::to_string(next));
    CAlarm* second = AddAlarm(next * 10 + 1, "B" + std::to_string(next));
    first->SetMonitorGroup(group);
    second->SetMonitorGroup(group);
    groups->FillList(group);
    ExpectQuestion(10354, group->GetName(), group->GetGlobalID(), ModalResult::Yes);
    for (int answer : c.Answers) dialogs.ExpectMessage(TaviSetString(10950), TaviSetString(10356), answer);
    groups->Click("MG_BT_Remove");
    EXPECT_EQ(Model().MonitorGroups().Find(next) != nullptr, !c.Removed);
    EXPECT_EQ(first->GetMonitorGroup() == nullptr, c.Removed);
    EXPECT_EQ(screen->GetMonitorGroupMark(), c.Removed ? 0 : 1);
    next += 1;
  }
}

TEST_F(AlarmLists, DeactivateAndActivateChangeTheObjectsAtOnce) {
  CMonitorGroup* group = AddGroup(4, "Hall");
  groups->FillList();
  Select(*groups, "MG_LV_MonitorGroupList", {0});
  groups->Click("MG_PU_Deactivate");
  const auto& row = groups->Form().Get<TListViewState>("MG_LV_MonitorGroupList").Item(0);
  EXPECT_FALSE(group->IsEnabled());
  EXPECT_FALSE(row.Checked);
  EXPECT_EQ(row.StateIndex, -1);
  groups->Click("MG_PU_Activate");
  EXPECT_TRUE(group->IsEnabled());
  EXPECT_EQ(row.StateIndex, 0);
}

class AlarmListsInTheProgram : public logic_test::TProgramTest {};

TEST_F(AlarmListsInTheProgram, MainFormOpensTheListsAndTheirSettings) {
  form->Execute("MF_AL_New");
  ASSERT_NE(CurrentSetup(), nullptr);
  dialogs.ExpectModal(kMonitorGroupListDialogName, [&](TFormPresenter& list) {
    EXPECT_EQ(list.Form().Caption, "Monitor groups");
    dialogs.ExpectModal(kMonitorGroupDialogName, [&](TFormPresenter& settings) {
      EXPECT_EQ(settings.Form().Get<TEditState>("MG_E_Name").Text, "New monitor group");
      dialogs.ExpectMessage(TaviSetString(10950), TaviSetString(10308), ModalResult::Yes);
      settings.Click("MG_BT_Ok");
    });
    list.Click("MG_BT_Add");
    EXPECT_EQ(list.Form().Get<TListViewState>("MG_LV_MonitorGroupList").Count(), 1);
    list.Click("MG_BT_Ok");
  });
  form->Execute("MF_AL_MonitorGroups");
  EXPECT_EQ(CurrentSetup()->MonitorGroups().Count(), 1);
  dialogs.ExpectModal(kAlarmListDialogName, [&](TFormPresenter& list) {
    EXPECT_EQ(list.Form().Caption, "Alarms");
    dialogs.ExpectModal(kAlarmConfigurationDialogName, [&](TFormPresenter& settings) {
      EXPECT_EQ(settings.Form().Get<TEditState>("AL_E_Name").Text, "New Alarm");
      settings.Click("AL_BT_Cancel");
    });
    list.Click("AL_BT_Add");
    list.Click("AL_BT_Cancel");
  });
  form->Execute("MF_AL_Alarms");
  EXPECT_EQ(CurrentSetup()->Alarms().Count(), 0);
  dialogs.ExpectModal(kCycleListDialogName, [&](TFormPresenter& list) {
    EXPECT_EQ(list.Form().Caption, "Camera cycles");
    dialogs.ExpectModal(kCycleConfigDialogName, [&](TFormPresenter& settings) { settings.Click("CC_BT_Ok"); });
    list.Click("CC_BT_Add");
    list.Click("CC_BT_Ok");
  });
  form->Execute("MF_AL_CameraCycles");
  EXPECT_EQ(CurrentSetup()->MonitorCycles().Count(), 1);
}

}  // namespace
