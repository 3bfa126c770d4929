// The logic dialogs' lists as the main form's commands open them: the alarm,
// monitor group, camera cycle and event lists, the timer and event relation
// lists, the camera tour and report text lists, each with its settings dialog.
#include <gtest/gtest.h>

#include "setup/app/tests/program_fixture.h"
#include "setup/logic/alarm_config_dialog.h"
#include "setup/logic/condition_editing_dialog.h"
#include "setup/logic/cycle_config_dialog.h"
#include "setup/logic/event_config_dialog.h"
#include "setup/logic/event_relation_list_dialog.h"
#include "setup/logic/logic_list_dialogs.h"
#include "setup/logic/monitor_group_dialog.h"
#include "setup/logic/position_dialogs.h"
#include "setup/logic/report_text_dialog.h"
#include "setup/logic/simultaneity_condition_dialog.h"
#include "setup/logic/timer_config_dialog.h"
#include "setup/logic/timer_list_dialog.h"
#include "setup/logic/tour_config_dialog.h"
#include "setup/logic/tour_text_list_dialogs.h"
#include "setup/toolkit/current_setup.h"
#include "setup/toolkit/taviset_string.h"
#include "setupmodel/alarm.h"
#include "setupmodel/events.h"
#include "setupmodel/monitor_group.h"
#include "setupmodel/relations.h"
#include "setupmodel/report_texts.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/timers.h"
#include "setupmodel/tours_cycles.h"

namespace {

// Adds nothing to the program fixture, which supplies `form`, `dialogs` and `forms`; the name of
// its own only sets these tests apart in the test output.
class AlarmListsInTheProgram : public program_test::TProgramTest {};

// Each block scripts a dialog first and then runs the menu command, because the script has to be
// waiting when the modal dialog opens. The count read after the command tells whether the list's
// OK or Cancel reached the setup.
TEST_F(AlarmListsInTheProgram, MainFormOpensTheListsAndTheirSettings) {
  form->Execute("MF_AL_New");
  ASSERT_NE(CurrentSetup(), nullptr);
  dialogs.ExpectModal(kMonitorGroupListDialogName, [&](TFormPresenter& list) {
    EXPECT_EQ(list.Form().Caption, "Monitor groups");
    // Registered from inside the list's script, since this dialog opens only when Add is clicked
    // below. The captures by reference hold because the inner script runs during that click, while
    // the outer one is still on the stack.
    dialogs.ExpectModal(kMonitorGroupDialogName, [&](TFormPresenter& settings) {
      EXPECT_EQ(settings.Form().Get<TEditState>("MG_E_Name").Text, "New monitor group");
      // The settings' OK raises this question before it closes. With Yes the group is accepted as
      // it stands, which the single row checked after Add confirms.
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
    // Both dialogs are left with Cancel here, so the new alarm must not reach the setup and the
    // count stays at 0.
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
  dialogs.ExpectModal(kEventListDialogName, [&](TFormPresenter& list) {
    EXPECT_EQ(list.Form().Caption, "System events");
    dialogs.ExpectModal(kEventConfigurationDialogName, [&](TFormPresenter& settings) {
      EXPECT_EQ(settings.Form().Get<TEditState>("SE_E_Name").Text, "New Event");
      settings.Click("SE_BT_Ok");
    });
    list.Click("SE_BT_Add");
    // The new event must already be a row, and the selected one, while the list is still open; the
    // assertion on the count guards the access to item 0.
    const auto& rows = list.Form().Get<TListViewState>("SE_LV_EventList");
    ASSERT_EQ(rows.Count(), 1);
    EXPECT_TRUE(rows.Item(0).Selected);
    list.Click("SE_BT_Ok");
  });
  form->Execute("MF_AL_Events");
  EXPECT_EQ(CurrentSetup()->Events().Count(), 1);
}


class TimerAndRelationListsInTheProgram : public program_test::TProgramTest {};

// The timer needs two dialogs, the event relation three: list, simultaneity condition and
// condition editor. Every level is closed with OK, and the one entry counted at the end of each
// block shows that it passed through all of them.
TEST_F(TimerAndRelationListsInTheProgram, MainFormOpensBothListsAndTheirSettings) {
  form->Execute("MF_AL_New");
  ASSERT_NE(CurrentSetup(), nullptr);
  dialogs.ExpectModal(kTimerListDialogName, [&](TFormPresenter& list) {
    EXPECT_EQ(list.Form().Caption, "System timer");
    dialogs.ExpectModal(kTimerConfigDialogName, [&](TFormPresenter& settings) {
      EXPECT_EQ(settings.Form().Caption, "System timer settings");
      settings.Click("ST_BT_Ok");
    });
    list.Click("ST_BT_Add");
    list.Click("ST_BT_Ok");
  });
  form->Execute("MF_AL_Timers");
  EXPECT_EQ(CurrentSetup()->SystemTimers().Count(), 1);
  dialogs.ExpectModal(kEventRelationListDialogName, [&](TFormPresenter& list) {
    EXPECT_EQ(list.Form().Caption, "Event relations");
    dialogs.ExpectModal(kSimultaneityConditionDialogName, [&](TFormPresenter& settings) {
      EXPECT_EQ(settings.Form().Caption, "Simultaneity condition settings");
      // Third level: the editor opens from the settings' Add button, so its script is registered
      // there, before that click. It uses nothing from outside and captures nothing.
      dialogs.ExpectModal(kConditionEditingDialogName, [](TFormPresenter& editor) { editor.Click("ButtonOK"); });
      settings.Click("ButtonAdd");
      settings.Click("ButtonOK");
    });
    list.Click("ButtonAdd");
    list.Click("ButtonOK");
  });
  form->Execute("MF_AL_EventRelations");
  EXPECT_EQ(CurrentSetup()->EventRelations.Count(), 1);
}


class TourAndTextListsInTheProgram : public program_test::TProgramTest {};

TEST_F(TourAndTextListsInTheProgram, MainFormOpensTheListsAndTheirSettings) {
  form->Execute("MF_AL_New");
  ASSERT_NE(CurrentSetup(), nullptr);
  dialogs.ExpectModal(kTourListDialogName, [&](TFormPresenter& list) {
    EXPECT_EQ(list.Form().Caption, "Camera tours");
    dialogs.ExpectModal(kTourConfigDialogName, [&](TFormPresenter& settings) {
      EXPECT_EQ(settings.Form().Caption, "Camera tour settings");
      // The tour is given one position before its OK, and the position dialog is accepted with the
      // values it opens with.
      dialogs.ExpectModal(kAddPositionDialogName, [](TFormPresenter& position) { position.Click("NP_BT_Ok"); });
      settings.Click("CT_BT_Add");
      settings.Click("CT_BT_Ok");
    });
    list.Click("CT_BT_Add");
    list.Click("CT_BT_Ok");
  });
  form->Execute("MF_AL_CameraTours");
  ASSERT_EQ(CurrentSetup()->CameraTours().Count(), 1);
  dialogs.ExpectModal(kReportTextListDialogName, [&](TFormPresenter& list) {
    EXPECT_EQ(list.Form().Caption, "Report texts");
    dialogs.ExpectModal(kReportTextDialogName, [&](TFormPresenter& settings) { settings.Click("RT_BT_Ok"); });
    list.Click("RT_BT_Add");
    list.Click("RT_BT_Ok");
  });
  form->Execute("MF_AL_ReportTexts");
  EXPECT_EQ(CurrentSetup()->ReportTexts().Count(), 1);
  // No command opens these two dialogs here; finding them in the registry shows that they were
  // created along with the other forms.
  EXPECT_NE(forms.Find(kAddPTHeadDialogName), nullptr);
  EXPECT_EQ(forms.Find(kAddDigitalInputDialogName)->Form().Caption, "New digital input");
}

}  // namespace
