// The report text and camera tour settings dialogs shown by the host on the
// offscreen platform: the help memos' lines after "&Help", and the tour
// dialog's captions and position group, each saved as a screenshot.
#include <QAbstractButton>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/common/form_registry.h"
#include "dialogs/common/host/host_window.h"
#include "dialogs/common/qt_test_main/widget_checks.h"
#include "setup/logic/position_dialogs.h"
#include "setup/logic/report_text_dialog.h"
#include "setup/logic/tour_config_dialog.h"
#include "setup/toolkit/browse/tests/browse_test_setup.h"

namespace {

// Opens the report text dialog and the camera tour dialog in add mode and compares their texts.
// Show sets AddMode, then creates, opens and activates the form, so the checks start from a new
// entry. The first test toggles the help: it notes the window height, clicks the help button, and
// then expects the group box to be visible, the window to be taller and the memos, read through
// Lines, to hold the escapes and macros. The second checks captions only.
class TourAndTextWindows : public ::testing::Test, public browse_test::TBrowseTestSetup {
 protected:
  // A template, so that it accepts any dialog type with a writable AddMode besides the usual form
  // calls.
  template <class Dialog>
  THostWindow& Show(Dialog& form) {
    form.AddMode = true;
    form.Create();
    THostWindow& window = HostWindowOf(form);
    window.Open();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    return window;
  }
  // Returns an empty list when the memo is missing, after recording the failure, so callers need
  // no null test. Empty lines are kept: two line breaks in a row give an empty string between
  // them.
  static std::vector<std::string> Lines(THostWindow& window, const char* memo) {
    auto* edit = window.findChild<QPlainTextEdit*>(memo);
    EXPECT_NE(edit, nullptr) << memo;
    std::vector<std::string> lines;
    if (edit == nullptr) return lines;
    for (const QString& line : edit->toPlainText().split('\n')) lines.push_back(line.toStdString());
    return lines;
  }
  TSetupSource SetupSource() {
    return [this] { return &Model(); };
  }
};

TEST_F(TourAndTextWindows, ReportTextHelpShowsTheEscapesAndTheMacroGroups) {
  TReportTextDlg dialog(SetupSource());
  THostWindow& window = Show(dialog);
  EXPECT_EQ(window.windowTitle(), "Report text settings");
  auto* first = window.findChild<QGroupBox*>("GroupBox1");
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(first->isVisible());
  // Measured while the help is hidden, as the reference for the growth expected after the click.
  const int hiddenHeight = window.height();
  SaveScreenshot(window, "report-text-settings.png");
  auto* help = window.findChild<QAbstractButton*>("HintBt");
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->text(), "&Help");
  QTest::mouseClick(help, Qt::LeftButton);
  // Lets pending events run once before the new height is read.
  QTest::qWait(0);
  EXPECT_TRUE(dialog.HelpShown());
  EXPECT_TRUE(first->isVisible());
  EXPECT_GT(window.height(), hiddenHeight);
  EXPECT_EQ(first->title(), "The following escape sequences can be used:");
  EXPECT_EQ(window.findChild<QGroupBox*>("GroupBox2")->title(), "The following macros can be used:");

  // Keeps the part before the first space, which is the escape itself. A line without a space is
  // kept whole, since find then returns npos and substr takes everything.
  std::vector<std::string> escapes;
  for (const std::string& line : Lines(window, "Memo1"))
    if (!line.empty()) escapes.push_back(line.substr(0, line.find(' ')));
  // The full list in order, unlike the macros below, of which only a few lines are looked up
  // wherever they stand.
  EXPECT_EQ(escapes, (std::vector<std::string>{"\\xhh", "\\ooo", "\\000", "\\a", "\\b", "\\r", "\\n", "\\t", "\\v",
                                               "\\\\", "\\'", "\\\""}));
  const std::vector<std::string> macros = Lines(window, "Memo2");
  // The first four are group headings, the others macro lines. They must match in full, including
  // the two spaces after the macro.
  for (const char* line : {"Alarm info:", "Event info:", "Date:", "Time:", "%AN  alarm name", "%Dy  year short (2 digits)",
                           "%Tu  hundredth of milliseconds", "%ET  event type ID"})
    EXPECT_NE(std::find(macros.begin(), macros.end(), line), macros.end()) << line;
  auto* memo = window.findChild<QPlainTextEdit*>("Memo1");
  EXPECT_TRUE(memo->isReadOnly());
  // Prints the family actually in use when the check fails, because that depends on the fonts of
  // the machine.
  EXPECT_TRUE(IsFixedPitch(memo->font())) << QFontInfo(memo->font()).family().toStdString();
  auto* hint = window.findChild<QWidget*>("RT_E_Description");
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->toolTip(), "Press F1 to show or hide the escape sequences");
  SaveScreenshot(window, "report-text-settings-help.png");
  window.close();
}

TEST_F(TourAndTextWindows, TourSettingsShowTheirCaptionsAndThePositionList) {
  TFormRegistry forms;
  // The tour dialog gets the registry in its constructor, so the position dialog's factory is
  // entered first. The factory builds a new dialog whenever it is called.
  forms.Register(kAddPositionDialogName, [] { return std::make_unique<TAddPositionDlg>(); });
  TTourConfigDlg dialog(forms, SetupSource());
  THostWindow& window = Show(dialog);
  EXPECT_EQ(window.windowTitle(), "Camera tour settings");
  auto* box = window.findChild<QGroupBox*>("CT_GB_Positions");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->title(), "Position list");
  for (auto [name, caption] : {std::pair{"CT_CB_Enabled", "Active"}, std::pair{"CT_BT_Add", "Add ..."},
                               std::pair{"CT_BT_Remove", "Remove"}, std::pair{"CT_BT_Ok", "OK"},
                               std::pair{"CT_BT_Cancel", "Cancel"}}) {
    // CT_CB_Enabled is found by this search as well, since check boxes derive from QAbstractButton
    // too.
    auto* button = window.findChild<QAbstractButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    EXPECT_EQ(button->text().toStdString(), caption);
  }
  for (auto [name, caption] : {std::pair{"CT_L_Name", "Name:"}, std::pair{"CT_L_Description", "Description:"},
                               std::pair{"CT_L_TourID", "Tour ID:"}, std::pair{"CT_L_DwellTime", "Dwell time:"},
                               std::pair{"CT_L_Seconds", "s"}}) {
    auto* label = window.findChild<QLabel*>(name);
    ASSERT_NE(label, nullptr) << name;
    EXPECT_EQ(label->text().toStdString(), caption);
  }
  SaveScreenshot(window, "camera-tour-settings.png");
  window.close();
}

}  // namespace
