// The alarm, monitor group, camera cycle and event dialogs shown by the host on the
// offscreen platform: the lists' captions and columns, the settings dialogs'
// pages and every caption, each saved as a screenshot.
#include <QAbstractButton>
#include <QHeaderView>
#include <QTreeWidget>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/common/form_registry.h"
#include "dialogs/common/host/host_window.h"
#include "dialogs/common/qt_test_main/widget_checks.h"
#include "setup/logic/alarm_config_dialog.h"
#include "setup/logic/cycle_config_dialog.h"
#include "setup/logic/event_config_dialog.h"
#include "setup/logic/logic_list_dialogs.h"
#include "setup/logic/monitor_group_dialog.h"
#include "setup/toolkit/browse/tests/browse_test_setup.h"

namespace {

// Shows the alarm, monitor group, cycle and event dialogs in real host windows and compares their
// titles, captions and column widths with literal values. A test builds its dialog over the model
// of the browse test setup, opens it, looks widgets up by object name, saves screenshots and
// closes the window. The settings dialogs go through Show, while the four list dialogs are opened
// in a loop over a case table. The Expect helpers take name and caption pairs and stop at the
// first name they cannot find. That ends only the helper, so the calling test goes on with its
// next check.
class AlarmWindows : public ::testing::Test, public browse_test::TBrowseTestSetup {
 protected:
  // Shows the dialog in add mode.
  template <class Dialog>
  THostWindow& Show(Dialog& form) {
    // AddMode is set first, so that Create and Open both run with it already true.
    form.AddMode = true;
    form.Create();
    THostWindow& window = HostWindowOf(form);
    window.Open();
    window.activateWindow();
    // EXPECT and not ASSERT: a fatal assertion is a plain return, which does not compile in a
    // function that returns a reference. A window that fails to become active is reported and the
    // test continues.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    return window;
  }
  static std::vector<std::string> Tabs(QTabWidget* pages) {
    std::vector<std::string> tabs;
    // With the captions in one vector, a single comparison in the test covers their number, order
    // and text; an added or swapped page fails it.
    for (int i = 0; i < pages->count(); ++i) tabs.push_back(pages->tabText(i).toStdString());
    return tabs;
  }
  // Every page shown in turn and saved as <prefix>-<index>.png.
  static void SavePages(THostWindow& window, QTabWidget* pages, const std::string& prefix) {
    for (int i = 0; i < pages->count(); ++i) {
      pages->setCurrentIndex(i);
      // One round of event processing, so that the page just made current is laid out and painted
      // before it is captured.
      QTest::qWait(0);
      // The index counts from 0: two pages with the prefix "alarm-settings" give
      // alarm-settings-0.png and alarm-settings-1.png. The joined string is a temporary that lives
      // until the call returns, so passing its c_str() is valid.
      SaveScreenshot(window, (prefix + "-" + std::to_string(i) + ".png").c_str());
    }
  }
  static void ExpectGroups(THostWindow& window, const std::vector<std::pair<const char*, const char*>>& groups) {
    for (const auto& [name, caption] : groups) {
      // findChild searches the whole widget tree, so boxes on pages that are not current are found
      // too. Boxes absent from the table are not noticed.
      auto* box = window.findChild<QGroupBox*>(name);
      ASSERT_NE(box, nullptr) << name;
      EXPECT_EQ(box->title().toStdString(), caption) << name;
    }
  }
  static void ExpectButtons(THostWindow& window, const std::vector<std::pair<const char*, const char*>>& buttons) {
    for (const auto& [name, caption] : buttons) {
      // QAbstractButton is the common base of push buttons, check boxes and radio buttons, so one
      // table can hold all three kinds. text() would include an "&" shortcut mark, so the expected
      // captions also say that there is none.
      auto* button = window.findChild<QAbstractButton*>(name);
      ASSERT_NE(button, nullptr) << name;
      EXPECT_EQ(button->text().toStdString(), caption) << name;
    }
  }
  static void ExpectLabels(THostWindow& window, const std::vector<std::pair<const char*, const char*>>& labels) {
    for (const auto& [name, caption] : labels) {
      // The type counts as well as the name: a widget of that name that is not a QLabel gives null
      // here.
      auto* label = window.findChild<QLabel*>(name);
      ASSERT_NE(label, nullptr) << name;
      EXPECT_EQ(label->text().toStdString(), caption) << name;
    }
  }
  TSetupSource SetupSource() {
    // The lambda holds the fixture's this and asks for the model at each call. It may therefore be
    // used only while the fixture lives, which holds for dialogs that are locals of a test body.
    return [this] { return &Model(); };
  }
};

TEST_F(AlarmWindows, AlarmSettingsShowTwoPagesWithTheFramesAndTheRetriggerGroup) {
  TAlarmConfigurationDlg dialog(SetupSource(), false);
  THostWindow& window = Show(dialog);
  EXPECT_EQ(window.windowTitle(), "Alarm settings");
  auto* pages = window.findChild<QTabWidget*>("AL_PC_AlarmSettings");
  // Fatal, because Tabs and SavePages dereference the pointer.
  ASSERT_NE(pages, nullptr);
  EXPECT_EQ(Tabs(pages), (std::vector<std::string>{"General", "Actions"}));
  // The Retrigger frame goes by the name GroupBox1, without the AL_ prefix of the others.
  ExpectGroups(window, {{"GroupBox1", "Retrigger"},
                        {"AL_GB_StartBy", "Start by"},
                        {"AL_GB_AcknowBy", "Acknowledge by"},
                        {"AL_GB_QuitBy", "Quit by"},
                        {"AL_GB_OnStart", "On start"},
                        {"AL_GB_OnAcknow", "On acknowledge"},
                        {"AL_GB_OnQuit", "On quit"}});
  ExpectButtons(window, {{"AL_CB_Enabled", "Active"},
                         {"AL_BT_AddCamera", "Add ..."},
                         {"AL_BT_RemoveCamera", "Remove"},
                         {"AL_BT_MonitorGroup", "..."},
                         {"AL_CB_Retriggerable", "Retriggerable"},
                         {"AL_CB_UndoAcknowledge", "Undo acknowledge"},
                         {"AL_CB_Popup", "Popup"},
                         {"AL_CB_ActionList", "User specific:"},
                         {"AL_BT_Ok", "OK"},
                         {"AL_BT_Cancel", "Cancel"}});
  ExpectLabels(window, {{"AL_L_Name", "Name:"},
                        {"AL_L_Description", "Description:"},
                        {"AL_L_AlarmID", "Alarm ID:"},
                        {"AL_L_Cameras", "Cameras:"},
                        {"AL_L_Priority", "Priority:"},
                        {"AL_L_MonitorGroup", "Monitor group:"}});
  // The page loop comes after the caption checks, which need no page switch, and leaves the last
  // page current.
  SavePages(window, pages, "alarm-settings");
  window.close();
}

TEST_F(AlarmWindows, MonitorGroupSettingsShowThreePagesWithEveryCaption) {
  TMonitorGroupDlg dialog(SetupSource(), false);
  THostWindow& window = Show(dialog);
  EXPECT_EQ(window.windowTitle(), "Monitor group settings");
  auto* pages = window.findChild<QTabWidget*>("MG_PC_Parameters");
  ASSERT_NE(pages, nullptr);
  EXPECT_EQ(Tabs(pages), (std::vector<std::string>{"General", "Timeout", "Actions"}));
  // The radio groups (MG_RG_...) are looked up as group boxes as well. Two frames share the
  // caption "Actions on timeout:", so only the object name tells which one is being checked.
  ExpectGroups(window, {{"MG_GB_AutoCycle", "Auto cycle"},
                        {"MG_RG_PopupIfEqual", "On equal priority"},
                        {"MG_RG_OnlyIfAllAck", "Only"},
                        {"MG_GB_Never", "Alarm never presented"},
                        {"MG_GB_NotAck", "Alarm presented but not acknowledged"},
                        {"MG_GB_NeverActions", "Actions on timeout:"},
                        {"MG_GB_NotAckActions", "Actions on timeout:"},
                        {"MG_GB_OnNew", "On new alarm"},
                        {"MG_GB_OnNoMore", "On no more alarms"},
                        {"MG_GB_OnCantPresented", "On alarm cannot be presented"},
                        {"MG_GB_AckBy", "Acknowledged by"},
                        {"MG_GB_QuitBy", "Quit by"},
                        {"MG_GB_OnEmptyQueue", "On empty queue"},
                        {"MG_GB_ShowNext", "Show next alarm on"}});
  // Names are matched letter for letter, as in MG_RB_OuitNever or MG_CB_PresentdedActive; any
  // other spelling finds nothing and skips the rest of the table. Several captions occur twice,
  // once for each of the two timeout frames.
  ExpectButtons(window, {{"MG_CB_Enabled", "Active"},
                         {"MG_BT_AddMonitor", "Add ..."},
                         {"MG_BT_RemoveMonitor", "Remove"},
                         {"MG_BT_AddMonitorGroup", "Add ..."},
                         {"MG_BT_RemoveMonitorGroup", "Remove"},
                         {"MG_CB_AckByOverride", "Acknowledged by override"},
                         {"MG_CB_QuitByOverride", "Quit by override"},
                         {"MG_CB_TryToFill", "Try to fill"},
                         {"MG_CB_CanBeDisabled", "Can be disabled"},
                         {"MG_CB_AckByMDask", "Acknowledged by MDask"},
                         {"MG_CB_LastAfterQuit", "Present newest alarm after quit"},
                         {"MG_CB_AutoCycleActive", "Active"},
                         {"MG_CB_NeverPresentdedActive", "Active:"},
                         {"MG_CB_PresentdedActive", "Active:"},
                         {"MG_RB_AcknowledgeNever", "Acknowledge alarm"},
                         {"MG_RB_OuitNever", "Quit alarm"},
                         {"MG_RB_MoveToNever", "Move alarm to"},
                         {"MG_RB_CopyToNever", "Copy alarm to"},
                         {"MG_RB_UserSpecificNever", "User specific:"},
                         {"MG_RB_Acknowledge", "Acknowledge alarm"},
                         {"MG_RB_Ouit", "Quit alarm"},
                         {"MG_RB_MoveTo", "Move alarm to"},
                         {"MG_RB_CopyTo", "Copy alarm to"},
                         {"MG_RB_UserSpecific", "User specific:"},
                         {"MG_BT_NeverToAction", "Monitor group"},
                         {"MG_BT_ToAction", "Monitor group"},
                         {"MG_CB_SecondAcknowledge", "Second acknowledge"},
                         {"MG_BT_Ok", "OK"},
                         {"MG_BT_Cancel", "Cancel"}});
  // These are all looked up as QLabel, also where the name has a list's or a group box's prefix,
  // as in MG_LV_Monitors_Label and MG_GB_Never_After.
  ExpectLabels(window, {{"MG_L_Name", "Name:"},
                        {"MG_L_Description", "Description:"},
                        {"MG_L_MonitorGroupID", "Global ID:"},
                        {"MG_LV_Monitors_Label", "Monitors:"},
                        {"MG_LV_MonitorGroups_Label", "Divert monitor groups:"},
                        {"MG_L_AutoCycleTime", "Time:"},
                        {"MG_L_AutoCycleUnit", "s"},
                        {"MG_L_NeverMs", "ms"},
                        {"MG_GB_Never_After", "after the timeout:"}});
  // The radio groups' items.
  for (const char* item : {"Stack", "Popup", "If all acknowl.", "On all alarms"}) {
    // The items are searched by caption among all radio buttons of the window, so this shows that
    // each one exists but not which group it belongs to.
    bool found = false;
    for (auto* radio : window.findChildren<QRadioButton*>())
      if (radio->text().toStdString() == item) found = true;
    EXPECT_TRUE(found) << item;
  }
  SavePages(window, pages, "monitor-group-settings");
  window.close();
}

TEST_F(AlarmWindows, ListsShowTheirCaptionsAndColumns) {
  // Declared before the dialogs that are constructed with it, so it is destroyed after them. No
  // settings dialog is registered: the lists are only shown, and none of their buttons is clicked.
  TFormRegistry forms;
  TAlarmListDlg alarms(forms, SetupSource());
  TMonitorGroupListDlg groups(forms, SetupSource());
  TCycleListDlg cycles(forms, SetupSource());
  TEventListDlg events(forms, SetupSource());
  struct TCase {
    // Points to one of the local dialogs above and does not own it.
    TFormPresenter* Form;
    const char* List;
    const char* Caption;
    // Header caption and width in design units, from left to right.
    std::vector<std::pair<const char*, int>> Columns;
    const char* File;
  };
  const TCase cases[] = {
      {&alarms, "AL_LV_AlarmList", "Alarms", {{"ID", 60}, {"Name", 100}, {"Description", 475}}, "alarm-list.png"},
      {&groups, "MG_LV_MonitorGroupList", "Monitor groups", {{"ID", 60}, {"Name", 100}, {"Description", 475}},
       "monitor-group-list.png"},
      {&cycles,
       "CC_LV_CycleList",
       "Camera cycles",
       {{"ID", 60}, {"Name", 100}, {"Description", 70}, {"Cycle time [s]", 80}, {"Cameras", 350}},
       "camera-cycle-list.png"},
      {&events,
       "SE_LV_EventList",
       "System events",
       {{"ID", 60},
        {"Name", 100},
        {"Description", 80},
        {"Retriggerable", 81},
        {"AutoStop", 61},
        {"Stop after", 61},
        {"StartBy", 51},
        {"StopBy", 51},
        {"OnStart", 51},
        {"OnStop", 51}},
       "event-list.png"},
  };
  for (const TCase& c : cases) {
    // Adds the list's caption to each failure in this round, since the same checks run for four
    // dialogs.
    SCOPED_TRACE(c.Caption);
    c.Form->Create();
    THostWindow& window = HostWindowOf(*c.Form);
    window.Open();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(window.windowTitle().toStdString(), c.Caption);
    auto* list = window.findChild<QTreeWidget*>(c.List);
    ASSERT_NE(list, nullptr);
    // Fatal, so that the loop below compares only columns that exist; an additional column fails
    // here too. A failure ends the whole test, including the lists still to come.
    ASSERT_EQ(list->columnCount(), static_cast<int>(c.Columns.size()));
    for (size_t i = 0; i < c.Columns.size(); ++i) {
      EXPECT_EQ(list->headerItem()->text(static_cast<int>(i)).toStdString(), c.Columns[i].first);
      // The tolerance of 1 covers rounding. AutoStop runs from 321 to 382 in design units: at a
      // factor of 1.25, edges rounded to the nearest pixel are 401 and 478, a width of 77, whereas
      // 61 scaled alone gives 76.
      EXPECT_NEAR(list->header()->sectionSize(static_cast<int>(i)), DesignScaled(window, c.Columns[i].second), 1);  // column edges are scaled
    }
    SaveScreenshot(window, c.File);
    // Closed before the next round opens and activates its own window.
    window.close();
  }
}

TEST_F(AlarmWindows, CycleSettingsShowTheirControls) {
  TCycleConfigDlg dialog(SetupSource());
  THostWindow& window = Show(dialog);
  EXPECT_EQ(window.windowTitle(), "Camera cycle settings");
  ExpectGroups(window, {{"CC_GB_Cameras", "Camera list"}});
  ExpectButtons(window, {{"CC_CB_Enabled", "Active:"},
                         {"CC_BT_Add", "Add ..."},
                         {"CC_BT_Remove", "Remove"},
                         {"CC_BT_Ok", "OK"},
                         {"CC_BT_Cancel", "Cancel"}});
  ExpectLabels(window, {{"CC_L_CycleID", "Cycle ID:"},
                        {"CC_L_Name", "Name:"},
                        {"CC_L_Description", "Description:"},
                        {"CC_L_CycleTime", "Cycle time:"},
                        {"CC_L_Seconds", "s"}});
  auto* cameras = window.findChild<QTreeWidget*>("CC_LV_CameraList");
  ASSERT_NE(cameras, nullptr);
  EXPECT_EQ(cameras->headerItem()->text(0).toStdString(), "Camera ID");
  // Column 0 is checked by its caption and column 1 by its width, 180 design units.
  EXPECT_NEAR(cameras->header()->sectionSize(1), DesignScaled(*cameras, 180), 1);  // column edges are scaled
  SaveScreenshot(window, "camera-cycle-settings.png");
  window.close();
}

TEST_F(AlarmWindows, EventSettingsShowTheirGroupsAndControls) {
  auto* range = new TTimeRange;
  range->TimeRangeID = 4;
  range->Name = "Day";
  // The range has to be in the model before the dialog is created and opened, for its row to be in
  // the time range list checked below.
  Model().TimeRanges.TimeRanges.Insert(range);
  TEventConfigurationDlg dialog(SetupSource(), false);
  THostWindow& window = Show(dialog);
  EXPECT_EQ(window.windowTitle(), "Event settings");
  ExpectGroups(window, {{"SE_GB_Trigger", "Trigger"},
                        {"SE_GB_AutoStop", "Auto stop"},
                        {"SE_GB_TimeRanges", "Time ranges"},
                        {"SE_GB_StartBy", "Start by"},
                        {"SE_GB_StopBy", "Stop by"},
                        {"SE_GB_OnStart", "On start"},
                        {"SE_GB_OnStop", "On stop"}});
  // The trigger and the auto stop frame each have a box captioned "Enabled", told apart by name
  // only.
  ExpectButtons(window, {{"SE_CB_Enabled", "Active:"},
                         {"SE_CB_TriggerEnabled", "Enabled"},
                         {"SE_CB_RepeatActions", "Repeat Actions"},
                         {"SE_CB_AdjustStartTime", "Adjust start time"},
                         {"SE_CB_AdjustAutoStopTime", "Adjust auto stop time"},
                         {"SE_CB_StopBefore", "Stop before"},
                         {"SE_CB_AutoStopEnabled", "Enabled"},
                         {"SE_CB_AutoStopOnLeave", "Autostop on leave valid time ranges"},
                         {"SE_BT_Ok", "OK"},
                         {"SE_BT_Cancel", "Cancel"}});
  ExpectLabels(window, {{"SE_L_EventID", "Event ID:"},
                        {"SE_L_Name", "Name:"},
                        {"SE_L_Description", "Description:"},
                        {"SE_L_StopAfter", "Stop after:"},
                        {"SE_L_Ms", "ms"}});
  // The four trigger boxes follow the trigger's "Enabled", unchecked for a new event.
  auto* repeat = window.findChild<QAbstractButton*>("SE_CB_RepeatActions");
  ASSERT_NE(repeat, nullptr);
  // Repeat Actions stands for the four boxes; the other three are not checked.
  EXPECT_FALSE(repeat->isEnabled());
  // The click goes near the top left corner, onto the check mark. By default QTest clicks the
  // widget's centre, and in a check box wider than its caption that point can lie outside the area
  // that reacts.
  QTest::mouseClick(window.findChild<QAbstractButton*>("SE_CB_TriggerEnabled"), Qt::LeftButton, Qt::NoModifier,
                    QPoint(5, 5));
  EXPECT_TRUE(repeat->isEnabled());
  auto* ranges = window.findChild<QTreeWidget*>("SE_LV_TimeRanges");
  ASSERT_NE(ranges, nullptr);
  // The header is hidden, but its section sizes still set the column widths, so the size can be
  // checked all the same.
  EXPECT_TRUE(ranges->isHeaderHidden());
  EXPECT_NEAR(ranges->header()->sectionSize(0), DesignScaled(*ranges, 130), 1);  // column edges are scaled
  // One row for the inserted range and one for "rest of time", which comes last. Row 0 is
  // therefore the range, and it starts out checked for a new event.
  ASSERT_EQ(ranges->topLevelItemCount(), 2);
  EXPECT_EQ(ranges->topLevelItem(1)->text(0).toStdString(), "rest of time");
  EXPECT_EQ(ranges->topLevelItem(0)->checkState(0), Qt::Checked);
  // Taken after the click, so the picture shows the trigger enabled.
  SaveScreenshot(window, "event-settings.png");
  window.close();
}

}  // namespace
