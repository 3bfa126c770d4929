// The state profile settings dialog and the four state entry dialogs shown by
// the host on the offscreen platform: the four tab sheets with their columns
// and buttons, and each entry dialog's caption and state items in order;
// each saved as a screenshot.
#include <QAbstractButton>
#include <QComboBox>
#include <QHeaderView>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/common/form_registry.h"
#include "dialogs/common/host/host_window.h"
#include "dialogs/common/qt_test_main/widget_checks.h"
#include "setup/logic/state_entry_dialogs.h"
#include "setup/logic/state_profile_dialog.h"
#include "setup/toolkit/browse/tests/browse_test_setup.h"
#include "setupmodel/state_profile.h"

namespace {

// Opens the state profile settings and the state entry dialogs and compares them with tables of
// expected texts. One test walks the tab sheets, pairing the widget names from dialog.Tabs() with
// captions and column widths by index; the other walks a list of dialog and combo box pairs. Both
// go through Open, which creates, shows and activates the form, and end the window with done(0),
// directly or through SaveAndClose. Nothing is saved to the model by these tests beyond the
// profile the first one adds.
class StateProfileWindows : public ::testing::Test, public browse_test::TBrowseTestSetup {
 protected:
  static THostWindow& Open(TFormPresenter& dialog) {
    dialog.Create();
    THostWindow& window = HostWindowOf(dialog);
    window.Open();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    return window;
  }
  // The picture has to be taken first, because done() hides the window.
  static void SaveAndClose(THostWindow& window, const char* name) {
    SaveScreenshot(window, name);
    window.done(0);
  }
};

TEST_F(StateProfileWindows, TheSettingsShowTheFourTabSheetsWithTheirColumns) {
  auto* profile = new CStateProfile(&Model().ServerInterface(), 4, "Night", "after hours", true);
  ASSERT_TRUE(Model().StateProfiles().Add(profile));
  TFormRegistry forms;
  TStateProfileDlg dialog(forms, [this] { return &Model(); });
  dialog.Current = profile;
  THostWindow& window = Open(dialog);
  EXPECT_EQ(window.windowTitle(), "State profile settings");
  auto* pages = window.findChild<QTabWidget*>("SP_PC_Lists");
  ASSERT_NE(pages, nullptr);
  // The columns are pairs of caption and design width, listed from left to right. Captions repeat,
  // "Global ID" three times under "Video outputs", so a column can be identified by its position
  // only.
  const struct {
    const char* Caption;
    std::vector<std::pair<const char*, int>> Columns;
  } tabs[] = {
      {"Video outputs",
       {{"Global ID", 60}, {"Name", 90}, {"Startup", 75}, {"Global ID", 60}, {"Name", 100}, {"After alarm", 75},
        {"Global ID", 60}, {"Name", 100}}},
      {"Digital outputs", {{"Global ID", 60}, {"Name", 90}, {"State", 75}, {"Blink on time", 80}, {"Blink Period", 80}}},
      {"PTZ heads",
       {{"Global ID", 60}, {"Name", 90}, {"State", 75}, {"Global ID", 60}, {"Name", 100}, {"Position", 100}}},
      {"Video sensors", {{"Global ID", 60}, {"Name", 90}, {"State", 80}}},
  };
  // Fatal, because the loop uses its index for the pages, for dialog.Tabs() and for the table
  // above.
  ASSERT_EQ(pages->count(), 4);
  for (int i = 0; i < 4; ++i) {
    const auto& tab = dialog.Tabs()[static_cast<size_t>(i)];
    SCOPED_TRACE(tab.Sheet);
    EXPECT_EQ(pages->tabText(i).toStdString(), tabs[i].Caption);
    // A tab widget shows only its current page. Without this step the isVisible() checks below
    // would fail for the buttons of the other pages.
    pages->setCurrentIndex(i);
    // Searched from the page and not from the window, which also proves that the list sits on the
    // right sheet.
    auto* rows = pages->widget(i)->findChild<QTreeWidget*>(tab.List);
    ASSERT_NE(rows, nullptr);
    // Fatal as well: the column index below reads the expected table, which must not be shorter
    // than the widget's header.
    ASSERT_EQ(rows->columnCount(), static_cast<int>(tabs[i].Columns.size()));
    for (int c = 0; c < rows->columnCount(); ++c) {
      EXPECT_EQ(rows->headerItem()->text(c).toStdString(), tabs[i].Columns[static_cast<size_t>(c)].first) << c;
      // The design width is scaled before comparing. For "Startup" on the first sheet, c is 2 and
      // the width 75, give or take one pixel after rounding.
      EXPECT_NEAR(rows->header()->sectionSize(c), DesignScaled(*rows, tabs[i].Columns[static_cast<size_t>(c)].second), 1) << c;  // column edges are scaled
    }
    for (auto [name, caption] : {std::pair{tab.Add, "Add ..."}, std::pair{tab.Edit, "Edit ..."},
                                 std::pair{tab.Remove, "Remove"}, std::pair{tab.RemoveAll, "Remove All"}}) {
      auto* button = pages->widget(i)->findChild<QAbstractButton*>(name);
      ASSERT_NE(button, nullptr) << name;
      EXPECT_TRUE(button->isVisible()) << name;
      EXPECT_EQ(button->text().toStdString(), caption) << name;
    }
  }
  // The loop leaves the last sheet, "Video sensors", in front; the screenshot is meant to show the
  // first.
  pages->setCurrentIndex(0);
  SaveAndClose(window, "taviset_state_profile.png");
}

TEST_F(StateProfileWindows, EachEntryDialogShowsItsCaptionAndStatesInOrder) {
  TSPVideoOutputDlg videoOutput;
  TSPOutputContactDlg outputContact;
  TSPPTZDlg ptz;
  TSPVideoSensorDlg sensor;
  const std::vector<std::string> outputStates = {"Unchanged", "Dark", "Camera", "Cycle"};
  // The state after an alarm offers the same four choices and "Pre alarm" as a fifth at the end.
  std::vector<std::string> afterAlarm = outputStates;
  afterAlarm.push_back("Pre alarm");
  // One row stands for one combo box, not one dialog: videoOutput comes twice, for its startup
  // state and its state after an alarm. The second row has no file name, so the dialog is saved
  // only once.
  const struct {
    TFormPresenter* Dialog;
    const char* Caption;
    const char* Combo;
    std::vector<std::string> Items;
    const char* Screenshot;
  } cases[] = {
      {&videoOutput, "Video output states", "SP_CB_StartupState", outputStates, "taviset_sp_video_output.png"},
      {&videoOutput, "Video output states", "SP_CB_StateAfterAlarm", afterAlarm, nullptr},
      {&outputContact, "Output contact state", "SP_CB_StartupState", {"Unchanged", "Closed", "Opened", "Blinking"},
       "taviset_sp_output_contact.png"},
      {&ptz, "Video input state", "SP_CB_StartupState", {"Unchanged", "Position", "Tour", "AutoPan"},
       "taviset_sp_ptz.png"},
      {&sensor, "Video sensor state", "SP_CB_StartupState", {"Unchanged", "Armed", "Disarmed"},
       "taviset_sp_video_sensor.png"},
  };
  for (const auto& c : cases) {
    // Caption and combo name together identify a row, as neither does so alone: the two video
    // output rows share a caption, and SP_CB_StartupState occurs in four rows.
    SCOPED_TRACE(std::string(c.Caption) + " " + c.Combo);
    // For videoOutput this runs Create a second time on the same object, after the previous pass
    // has ended its window.
    THostWindow& window = Open(*c.Dialog);
    EXPECT_EQ(window.windowTitle().toStdString(), c.Caption);
    auto* combo = window.findChild<QComboBox*>(c.Combo);
    ASSERT_NE(combo, nullptr);
    std::vector<std::string> items;
    // Collected by index, so a changed order fails just as a missing state does.
    for (int i = 0; i < combo->count(); ++i) items.push_back(combo->itemText(i).toStdString());
    EXPECT_EQ(items, c.Items);
    if (c.Screenshot != nullptr)
      SaveAndClose(window, c.Screenshot);
    else
      window.done(0);
  }
}

}  // namespace
