// The system timer and event relation dialogs shown by the host on the
// offscreen platform: the timer kinds and both action rows, the condition
// list's columns and the node editor's eight operators in order, each saved
// as a screenshot.
#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/common/form_registry.h"
#include "dialogs/common/host/host_window.h"
#include "setup/logic/condition_editing_dialog.h"
#include "setup/logic/simultaneity_condition_dialog.h"
#include "setup/logic/timer_config_dialog.h"
#include "setup/toolkit/browse/tests/browse_test_setup.h"

namespace {

// Opens the timer dialog, the simultaneity condition dialog and the condition editor as if a new
// entry were being added, and compares their captions, columns and choices. PrepareAdd or AddMode
// comes before Show, because Show creates the form and the checks expect the state of a new entry.
// The dialogs get the model through SetupSource, a callback bound to the fixture. The timer test
// also clicks a radio button and checks how the action rows react; the other dialogs are only
// read.
class TimerAndRelationWindows : public ::testing::Test, public browse_test::TBrowseTestSetup {
 protected:
  static THostWindow& Show(TFormPresenter& form) {
    form.Create();
    THostWindow& window = HostWindowOf(form);
    window.Open();
    window.activateWindow();
    // Recorded without stopping, since this method must return a window in any case.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    return window;
  }
  static void Save(THostWindow& window, const char* file) {
    // The layouts take the last changes first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // mkpath also succeeds when the directory is already there, so the tests can save in any
    // order.
    QDir().mkpath(HALCYRA_SCREENSHOT_DIR);
    // The macro must be a string literal, as it is joined with "/" at compile time. A file that
    // can't be written fails the test.
    EXPECT_TRUE(window.grab().save(QStringLiteral(HALCYRA_SCREENSHOT_DIR "/") + file));
  }
  // Looks for a button first and for a label second. QAbstractButton also covers check boxes and
  // radio buttons, so ST_CB_ActionMain_OnStart is found by the first search. A name found by
  // neither is a failure that does not stop the caller's loop.
  static void ExpectText(THostWindow& window, const char* name, const char* text) {
    if (auto* button = window.findChild<QAbstractButton*>(name))
      EXPECT_EQ(button->text().toStdString(), text) << name;
    else if (auto* label = window.findChild<QLabel*>(name))
      EXPECT_EQ(label->text().toStdString(), text) << name;
    else
      ADD_FAILURE() << name << " not found";
  }
  // The callback holds the fixture's this pointer, so it may be used only while the test runs. The
  // dialogs are locals of the test body and end earlier.
  TSetupSource SetupSource() {
    return [this] { return &Model(); };
  }
};

TEST_F(TimerAndRelationWindows, TheTimerDialogShowsTheThreeKindsAndBothActionRows) {
  TTimerConfigDlg dialog(SetupSource());
  dialog.PrepareAdd();
  THostWindow& window = Show(dialog);
  EXPECT_EQ(window.windowTitle(), "System timer settings");
  std::vector<std::string> kinds;
  // findChildren returns the buttons in the order of the parent's child list. The comparison below
  // fixes that order, and the later value(0) and value(1) rely on it for "Once" and "Periodical".
  for (auto* radio : window.findChildren<QRadioButton*>()) kinds.push_back(radio->text().toStdString());
  EXPECT_EQ(kinds, (std::vector<std::string>{"Once", "Periodical", "Periodical with embedded tick"}));
  for (auto [name, text] : {std::pair{"ST_L_Action1", "On start:"}, std::pair{"ST_L_Action2", "On main tick:"},
                            std::pair{"ST_BT_Action1_New", "New ..."}, std::pair{"ST_BT_Action2_New", "New ..."},
                            std::pair{"ST_BT_Action1_Remove", "Remove"}, std::pair{"ST_BT_Action2_Remove", "Remove"},
                            std::pair{"ST_CB_ActionMain_OnStart", "On Start"}, std::pair{"ST_L_Period", "Main tick on:"},
                            std::pair{"ST_L_EmbeddedTime", "Embedded tick on:"}, std::pair{"ST_L_TimerID", "Timer ID:"}})
    ExpectText(window, name, text);
  for (const char* edit : {"ST_E_Action1_Name", "ST_E_Action2_Name"}) {
    auto* field = window.findChild<QLineEdit*>(edit);
    ASSERT_NE(field, nullptr) << edit;
    EXPECT_TRUE(field->isReadOnly());
  }
  // value() gives a null pointer for an index outside the list, where operator[] would not be
  // allowed.
  auto* once = window.findChildren<QRadioButton*>().value(0);
  ASSERT_NE(once, nullptr);
  EXPECT_TRUE(once->isChecked());
  // A new timer: action 1's button usable, "On Start" not; "Periodical" turns both round.
  EXPECT_TRUE(window.findChild<QAbstractButton*>("ST_BT_Action1_New")->isEnabled());
  EXPECT_FALSE(window.findChild<QAbstractButton*>("ST_CB_ActionMain_OnStart")->isEnabled());
  // On the indicator: a radio button takes clicks only on its indicator and text.
  QRadioButton* periodical = window.findChildren<QRadioButton*>().value(1);
  // The point is 8 pixels from the left edge at half the height, on the indicator. A click without
  // a position would go to the middle of the widget, which may lie beyond the text.
  QTest::mouseClick(periodical, Qt::LeftButton, {}, QPoint(8, periodical->height() / 2));
  EXPECT_FALSE(window.findChild<QAbstractButton*>("ST_BT_Action1_New")->isEnabled());
  EXPECT_TRUE(window.findChild<QAbstractButton*>("ST_CB_ActionMain_OnStart")->isEnabled());
  // The same label read "On start:" before the click, so this shows that the kind of timer decides
  // what action 1 is for.
  ExpectText(window, "ST_L_Action1", "On embedded tick:");
  // Saved after the click, so the picture shows the "Periodical" state and not the one at opening.
  Save(window, "system-timer-settings.png");
  window.close();
}

TEST_F(TimerAndRelationWindows, TheRelationDialogShowsItsListColumnsAndTheEditorItsOperators) {
  TFormRegistry forms;
  TSimultaneityConditionDlg dialog(forms, SetupSource());
  // Set before Show, as no existing condition is handed to the dialog.
  dialog.AddMode = true;
  THostWindow& window = Show(dialog);
  EXPECT_EQ(window.windowTitle(), "Simultaneity condition settings");
  auto* list = window.findChild<QTreeWidget*>("ListView");
  ASSERT_NE(list, nullptr);
  std::vector<std::string> columns;
  for (int i = 0; i < list->headerItem()->columnCount(); ++i)
    columns.push_back(list->headerItem()->text(i).toStdString());
  EXPECT_EQ(columns, (std::vector<std::string>{"Operator", "Active", "Data", "Horizon [ms]", "Infinite"}));
  // These captions include their mnemonic ampersands, because text() returns them unchanged.
  for (auto [name, text] : {std::pair{"ButtonAdd", "&Add"}, std::pair{"ButtonRemove", "&Remove"},
                            std::pair{"ButtonEdit", "&Edit ..."}, std::pair{"ButtonOK", "&OK"},
                            std::pair{"ButtonCancel", "&Cancel"}, std::pair{"CheckBoxGlobal", "Global timing"},
                            std::pair{"Label3", "Relation ID:"}, std::pair{"Label4", "Horizon:"}})
    ExpectText(window, name, text);
  EXPECT_GE(window.width(), 700);
  EXPECT_GE(window.height(), 400);
  Save(window, "simultaneity-condition-settings.png");
  window.close();

  TConditionEditingDlg editor(SetupSource());
  editor.AddMode = true;
  THostWindow& editing = Show(editor);
  EXPECT_EQ(editing.windowTitle(), "Condition editing");
  auto* operators = editing.findChild<QComboBox*>("ComboBoxOperator");
  ASSERT_NE(operators, nullptr);
  std::vector<std::string> items;
  for (int i = 0; i < operators->count(); ++i) items.push_back(operators->itemText(i).toStdString());
  // The comparison is exact, including the space after "OR". The order matters too: the index
  // check below takes position 1 to be "TRUE".
  EXPECT_EQ(items, (std::vector<std::string>{"EVENT", "TRUE", "AND", "NOT", "OR ", "XOR", "INPUT", "OUTPUT"}));
  // Without events or contacts: TRUE.
  EXPECT_EQ(operators->currentIndex(), 1);
  EXPECT_GE(editing.width(), 400);
  Save(editing, "condition-editing.png");
  editing.close();
}

}  // namespace
