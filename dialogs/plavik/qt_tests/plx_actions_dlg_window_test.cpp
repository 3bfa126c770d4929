// The platform action selection form on the Qt host, over the real action
// library with the catalogue texts installed: the advanced options by their
// keys, the track bar and the check boxes as the user works them, and a
// screenshot of the form with the advanced options shown.
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "dialogs/apidlgs/qt_tests/dialog_checks.h"
#include "dialogs/common/host/host_window.h"
#include "dialogs/plavik/form/plx_actions_dlg.h"
#include "dialogs/plavik/model/catalogue_texts_installer.h"
#include "dialogs/plavik/model/dialog_settings.h"

namespace PlxPLC {
namespace {

// Fixture for tests that drive the real form through its Qt window. A test sets the dialog
// settings it needs, then calls Open, and only then uses the helpers, because window_ is null
// until Open has run.
class ActionsFormWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // tzset makes the C library take up the new TZ value, so the tests do not depend on the
    // machine's own zone.
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    RunCatalogueTextsInstaller();
  }
  // The settings are shared and outlive a form, so a level or check box left by one test would
  // otherwise reach the next.
  void SetUp() override { DialogSettings().Reset(); }
  void TearDown() override {
    // Closes a form the test left open while form_ still exists; window_ stays null when the test
    // never called Open.
    if (window_ && window_->isVisible()) QTest::mouseClick(Widget<QPushButton>("BtnCancel"), Qt::LeftButton);
  }

  THostWindow& Open() {
    window_ = &HostWindowOf(form_);
    window_->Open();
    window_->activateWindow();
    // Qt gives keyboard focus and shortcuts to the active window, so the key presses that follow
    // rely on this wait.
    EXPECT_TRUE(QTest::qWaitForWindowActive(window_));
    return *window_;
  }
  // Finds a child by object name, which must also be of type W; a failed search reports the name.
  template <class W>
  W* Widget(const char* name) {
    auto* widget = window_->findChild<W*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  void PressCtrlAltE() { QTest::keyClick(window_, Qt::Key_E, Qt::ControlModifier | Qt::AltModifier); }
  // A click on the box's indicator.
  void ClickBox(const char* name) {
    auto* box = Widget<QCheckBox>(name);
    // QTest clicks the centre by default, which can lie beyond a short caption in a wide box; x =
    // 6 at half height stays on the left edge.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
  }
  // The three advanced controls must show or hide together, so one of them answers for all once
  // the other two agree.
  bool AdvancedShown() {
    const bool audit = Widget<QCheckBox>("CbGenericAudit")->isVisible();
    EXPECT_EQ(Widget<QCheckBox>("CbGenericCenterPLC")->isVisible(), audit);
    EXPECT_EQ(Widget<QSlider>("TbPriority")->isVisible(), audit);
    return audit;
  }

  TPlxActionsDlg form_;
  // Not owned; set by Open to the window that belongs to form_.
  THostWindow* window_ = nullptr;
};

TEST_F(ActionsFormWindow, CtrlAltEShowsTheAdvancedControlsAndAgainHidesThemLeavingTheSettings) {
  // Audit is on while the centre option keeps its reset value, so the two check boxes must read
  // different states.
  DialogSettings().SetAudit(true);
  DialogSettings().SetPriorityLevel(7);
  Open();
  // Stored settings alone do not reveal the controls; only the key does.
  EXPECT_FALSE(AdvancedShown());
  SaveWindowGrab(*window_, "plxactionsdlgs_select_action.png");
  PressCtrlAltE();
  EXPECT_TRUE(AdvancedShown());
  EXPECT_TRUE(Widget<QCheckBox>("CbGenericAudit")->isChecked());
  EXPECT_FALSE(Widget<QCheckBox>("CbGenericCenterPLC")->isChecked());
  EXPECT_EQ(Widget<QSlider>("TbPriority")->value(), 7);
  EXPECT_EQ(Widget<QSlider>("TbPriority")->toolTip().toStdString(), "7");
  PressCtrlAltE();
  EXPECT_FALSE(AdvancedShown());
  EXPECT_TRUE(DialogSettings().Audit());
  EXPECT_FALSE(DialogSettings().CenterPlc());
  EXPECT_EQ(DialogSettings().PriorityLevel(), 7);
}

TEST_F(ActionsFormWindow, TheTrackBarsKeysListMoreActionsAndTheCheckBoxesAddRows) {
  Open();
  PressCtrlAltE();
  auto* list = Widget<QTreeWidget>("LvActions");
  auto* grid = Widget<QTableWidget>("VlParameters");
  // The count at the level that Reset leaves, the base for the comparison after the slider moves.
  const int atFive = list->topLevelItemCount();
  ASSERT_GT(atFive, 0);
  auto* slider = Widget<QSlider>("TbPriority");
  slider->setFocus();
  // Each press raises the level by one: 5 + 1 + 1 = 7.
  QTest::keyClick(slider, Qt::Key_Right);
  QTest::keyClick(slider, Qt::Key_Right);
  EXPECT_EQ(DialogSettings().PriorityLevel(), 7);
  EXPECT_EQ(slider->toolTip().toStdString(), "7");
  EXPECT_GT(list->topLevelItemCount(), atFive);
  // The Qt list must hold as many entries as the form's own list state behind it.
  EXPECT_EQ(list->topLevelItemCount(), static_cast<int>(form_.Form().Get<TListViewState>("LvActions").Count()));

  // Counted only now, because the level also decides how many audit rows appear.
  const int rows = grid->rowCount();
  ClickBox("CbGenericAudit");
  EXPECT_TRUE(DialogSettings().Audit());
  // At level 7: ClientAccount, ClientHost, User1, User2 and ClientType.
  EXPECT_EQ(grid->rowCount(), rows + 5);
  // Row 0 is the comment, so the audit rows start directly below it.
  EXPECT_EQ(grid->item(1, 0)->text().toStdString(), "client account");
  ClickBox("CbGenericCenterPLC");
  EXPECT_TRUE(DialogSettings().CenterPlc());
  // Five audit rows and one for the centre option: 5 + 1 = 6.
  EXPECT_EQ(grid->rowCount(), rows + 6);
  ClickBox("CbGenericAudit");
  ClickBox("CbGenericCenterPLC");
  EXPECT_EQ(grid->rowCount(), rows);
  EXPECT_FALSE(DialogSettings().Audit());
  EXPECT_FALSE(DialogSettings().CenterPlc());
}

TEST_F(ActionsFormWindow, ScreenshotWithTheAdvancedOptionsShown) {
  Open();
  PressCtrlAltE();
  ASSERT_TRUE(AdvancedShown());
  EXPECT_EQ(window_->windowTitle().toStdString(), "Select PLX action");
  EXPECT_EQ(Widget<QGroupBox>("GroupBox1")->title().toStdString(), "Category:");
  EXPECT_EQ(Widget<QComboBox>("CbCategory")->currentText().toStdString(), "All actions");
  EXPECT_EQ(Widget<QGroupBox>("GroupBox2")->title().toStdString(), "Action:");
  auto* grid = Widget<QTableWidget>("VlParameters");
  EXPECT_EQ(grid->horizontalHeaderItem(0)->text().toStdString(), "Parameter");
  EXPECT_EQ(grid->horizontalHeaderItem(1)->text().toStdString(), "Value (leave empty for default)");
  EXPECT_EQ(grid->item(0, 0)->text().toStdString(), "comment");
  // The caption names the comment row, so that row is the current one when the form opens.
  EXPECT_EQ(Widget<QGroupBox>("GbParameterInfo")->title().toStdString(), "Parameter info [Comment]:");
  // rfind from position 0 tests for a prefix only; the rest depends on which action is listed
  // first.
  EXPECT_EQ(Widget<QGroupBox>("GbActionDescription")->title().toStdString().rfind("Action description [", 0), 0u);
  EXPECT_EQ(Widget<QCheckBox>("CbGenericCenterPLC")->text().toStdString(), "Center PLC");
  EXPECT_EQ(Widget<QCheckBox>("CbGenericAudit")->text().toStdString(), "Audit");
  // The ampersand is Qt's mnemonic marker and remains part of text().
  EXPECT_EQ(Widget<QPushButton>("BtnOK")->text().toStdString(), "&OK");
  EXPECT_EQ(Widget<QPushButton>("BtnCancel")->text().toStdString(), "&Cancel");
  EXPECT_FALSE(Widget<QLabel>("LbStrValue")->isVisible());
  EXPECT_GE(window_->width(), 592);
  EXPECT_GE(window_->height(), 466);
  SaveWindowGrab(*window_, "plxactionsdlgs_select_action_advanced.png");
}

}  // namespace
}  // namespace PlxPLC
