/*
 * Drives the action editor's real Qt window and checks what its widgets show, saving screenshots
 * on the way. The tests mix two routes: calls on the presenter, followed by Refresh to bring the
 * widgets up to date, and simulated mouse and keyboard input on the widgets themselves. Widgets
 * are found by object name, where VA_ is followed by the action's type number and the parameter
 * name, and CB_, ED_ and BT_ by the row number. The modal relation browser blocks the click that
 * opens it, so its checks are queued on a timer beforehand.
 */
#include <cstdlib>
#include <functional>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QSpinBox>
#include <QTimeEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QContextMenuEvent>
#include <QTest>
#include <QTimer>
#include <QPainter>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "dialogs/common/dialog_services.h"
#include "dialogs/common/host/host_window.h"
#include "dialogs/common/host/qt_dialog_services.h"
#include "dialogs/common/qt_test_main/widget_checks.h"
#include "server/match/match_type_table.h"
#include "setup/actioneditor/act_aux_dlg.h"
#include "setup/actioneditor/action_editor.h"
#include "setup/actioneditor/foreign_grid.h"
#include "setup/toolkit/browse/tests/browse_test_setup.h"
#include "setupmodel/relations.h"

namespace {

// The editor's window, shown and active.
THostWindow& ShowEditor(TActAuxPresenter& dialog) {
  dialog.Create();
  THostWindow& window = HostWindowOf(dialog);
  window.Open();
  window.activateWindow();
  // ASSERT macros need a function returning void, so this helper can merely record a failure; the
  // tests repeat the check with ASSERT to stop when the window did not become active.
  EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
  return window;
}

TEST(ActionEditorWindow, ShowsTheFormWithItsValueControls) {
  TActAuxPresenter dialog;
  THostWindow& window = ShowEditor(dialog);
  ASSERT_TRUE(window.isActiveWindow());

  EXPECT_EQ(window.windowTitle(), "Action settings...");
  int values = 0;
  // Counts widgets, not parameters: a date-time parameter has two of them, ending in _D and _T.
  // Adding or removing a value control in the form changes the number.
  for (QWidget* widget : window.findChildren<QWidget*>())
    if (widget->objectName().startsWith("VA_")) ++values;
  EXPECT_EQ(values, 582);
  auto* category = window.findChild<QComboBox*>("Category");
  ASSERT_NE(category, nullptr);
  EXPECT_EQ(category->currentText(), "All Halcyra actions");
  auto* actions = window.findChild<QTreeWidget*>("ActionBox");
  ASSERT_NE(actions, nullptr);
  EXPECT_EQ(actions->topLevelItemCount(), 258);
  auto* parameters = window.findChild<QGroupBox*>("GBPar");
  ASSERT_NE(parameters, nullptr);
  EXPECT_EQ(parameters->title(), "Parameters:");
  // The first action of the list, AckAlarmByInstance, with its three rows.
  QStringList shown;
  // Looks at direct children alone, which leaves out the inner parts of compound widgets such as a
  // spin box's line edit. The names are sorted so that creation order does not matter.
  for (QWidget* child : parameters->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (child->isVisible()) shown << child->objectName();
  shown.sort();
  EXPECT_EQ(shown.join(" ").toStdString(),
            "BT_1 CB_1 CB_2 CB_3 ED_1 VA_312_AlarmID VA_312_AlarmText VA_312_ClientID");
  EXPECT_EQ(window.findChild<QLabel*>("Label1")->text(), "Description:");
  EXPECT_EQ(window.findChild<QLabel*>("Label4")->text(), "Caption (required):");
  EXPECT_EQ(window.findChild<QPushButton*>("OkButton")->text(), "Ok");
  EXPECT_EQ(window.findChild<QPushButton*>("Button2")->text(), "Cancel");
  EXPECT_EQ(window.findChild<QPushButton*>("Button1")->text(), "Default");
  // The caption is still empty, and that keeps OK disabled; the end of this test types one
  // character and sees it enabled.
  EXPECT_FALSE(window.findChild<QPushButton*>("OkButton")->isEnabled());
  // Saving a pixmap does not create missing directories, so the folder has to exist first.
  QDir().mkpath(HALCYRA_SCREENSHOT_DIR);
  EXPECT_TRUE(window.grab().save(QString(HALCYRA_SCREENSHOT_DIR) + "/taviset_action_editor.png"));

  // Spin edits without limits, pickers at their start values.
  auto* spin = window.findChild<QSpinBox*>("VA_61_ErrorCode");
  ASSERT_NE(spin, nullptr);
  // QSpinBox itself defaults to 0 to 99, so the full int range shows that the form sets the limits
  // explicitly.
  EXPECT_EQ(spin->minimum(), INT_MIN);
  EXPECT_EQ(spin->maximum(), INT_MAX);
  auto* date = window.findChild<QDateEdit*>("VA_72_DateAndTime_D");
  ASSERT_NE(date, nullptr);
  EXPECT_TRUE(date->calendarPopup());
  // Qt's own defaults are 2000-01-01 and midnight, so this date and the noon below must come from
  // the form.
  EXPECT_EQ(date->date(), QDate(2001, 1, 1));
  auto* time = window.findChild<QTimeEdit*>("VA_72_DateAndTime_T");
  ASSERT_NE(time, nullptr);
  EXPECT_EQ(time->time(), QTime(12, 0, 0));

  // A browse row shown and disabled by its box reuses the widgets made once.
  dialog.SetupBrowseRow(&dialog.BrowseButton(1), &dialog.NameField(1), 26, 1, nullptr,
                        &dialog.Form().Get<TSpinEditState>("VA_61_ErrorCode"));
  dialog.ShowRowCheckBox(dialog.CheckBox(1), 50200, 50200);
  dialog.Refresh();
  // Comparing pointers shows that the row took over the existing spin box rather than making a
  // second one with the same name.
  EXPECT_EQ(window.findChild<QSpinBox*>("VA_61_ErrorCode"), spin);
  EXPECT_TRUE(spin->isVisible());
  EXPECT_TRUE(window.ControlWidget("BT_1")->isVisible());
  EXPECT_EQ(window.ControlWidget("BT_1")->toolTip(), "Select error code...");
  // The click goes to the left edge, where the check mark is. The centre of a wide box with a
  // short caption can lie outside the part of a QCheckBox that reacts.
  QTest::mouseClick(window.ControlWidget("CB_1"), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_FALSE(spin->isEnabled());
  EXPECT_FALSE(window.ControlWidget("BT_1")->isEnabled());
  dialog.HideAllRows();
  dialog.Refresh();
  EXPECT_FALSE(spin->isVisible());

  // A caption typed into the widget enables OK.
  QTest::keyClicks(window.ControlWidget("CommentField"), "x");
  EXPECT_TRUE(window.findChild<QPushButton*>("OkButton")->isEnabled());
  QTest::mouseClick(window.findChild<QPushButton*>("Button2"), Qt::LeftButton);
  // Cancel ends with 2, whereas OK ends with 1, as the time stamp test shows.
  EXPECT_EQ(dialog.ModalResult(), 2);
}

// CrossSwitch laid out in the real form: two browse rows and a plain one.
TEST(ActionEditorWindow, ShowsTheRowsOfCrossSwitch) {
  TActAuxPresenter dialog;
  THostWindow& window = ShowEditor(dialog);
  ASSERT_TRUE(window.isActiveWindow());
  TListViewState& actions = dialog.ActionList().ActionBox();
  int index = -1;
  // The index condition ends the loop at the first hit; -1 is left when the list lacks the action,
  // and the assertion below stops the test before it selects anything.
  for (int i = 0; i < actions.Count() && index < 0; ++i)
    if (TActionListModel::TypeIdOf(actions.Item(i)) == 100) index = i;
  ASSERT_GE(index, 0);
  dialog.SelectItem("ActionBox", index);
  dialog.Refresh();

  auto* parameters = window.findChild<QGroupBox*>("GBPar");
  ASSERT_NE(parameters, nullptr);
  const char* captions[] = {"VideoInput", "VideoOutput", "SwitchMode"};
  // Rows lie 30 design pixels apart: the box of row 2 starts at y = 60, while its taller edit
  // fields start one pixel higher, at 59. DesignScaled converts these figures to the window's
  // actual scale.
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    const std::string row = std::to_string(n);
    auto* box = window.findChild<QCheckBox*>(QString::fromStdString("CB_" + row));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(box->text(), captions[n - 1]);
    EXPECT_EQ(box->geometry(), DesignScaled(window, QRect(4, 30 * n, 147, 20)));
    auto* spin = window.findChild<QSpinBox*>(QString("VA_100_") + captions[n - 1]);
    ASSERT_NE(spin, nullptr);
    EXPECT_TRUE(spin->isVisible());
    EXPECT_EQ(spin->parentWidget(), parameters);
    // At its place, and never narrower than its numbers need.
    EXPECT_EQ(spin->geometry().topLeft(), DesignScaled(window, QPoint(154, 30 * n - 1)));
    EXPECT_GE(spin->width(), DesignScaled(window, 89));
    EXPECT_GE(spin->width(), spin->minimumSizeHint().width());
    QWidget* name = window.ControlWidget("ED_" + row);
    auto* button = qobject_cast<QPushButton*>(window.ControlWidget("BT_" + row));
    ASSERT_NE(button, nullptr);
    // Rows 1 and 2 are the video input and output with name field and browse button; row 3,
    // SwitchMode, has neither.
    EXPECT_EQ(name->isVisible(), n < 3);
    EXPECT_EQ(button->isVisible(), n < 3);
    EXPECT_EQ(button->text(), "...");
    if (n < 3) {
      EXPECT_EQ(name->geometry(), DesignScaled(window, QRect(257, 30 * n - 1, 118, 22)));
      EXPECT_EQ(button->geometry(), DesignScaled(window, QRect(380, 30 * n - 1, 33, 22)));
    }
  }
  EXPECT_EQ(window.ControlWidget("BT_1")->toolTip(), "Select video input...");
  EXPECT_EQ(window.ControlWidget("BT_2")->toolTip(), "Select video output...");
  // A hidden fourth box shows that the layout stops after the action's three parameters.
  EXPECT_FALSE(window.ControlWidget("CB_4")->isVisible());
  EXPECT_EQ(window.findChild<QLabel*>("DescriptionField")->text(), "Switch a video input onto a video output.");
  EXPECT_FALSE(window.findChild<QLabel*>("Silent")->isVisible());
  QDir().mkpath(HALCYRA_SCREENSHOT_DIR);
  EXPECT_TRUE(window.grab().save(QString(HALCYRA_SCREENSHOT_DIR) + "/taviset_action_editor_crossswitch.png"));
  QTest::mouseClick(window.findChild<QPushButton*>("Button2"), Qt::LeftButton);
}

// A template of SyncTimeSetTime loaded into the real form: both pickers show
// its time stamp; what the user sets in the date and the time widget is built.
TEST(ActionEditorWindow, LoadsATimeStampAndBuildsTheOneThePickersShow) {
  TActAuxPresenter dialog;
  // ShowEditor is not used here because it opens the window at once, and the template has to be
  // assigned between Create and Open to be loaded.
  dialog.Create();
  CParamMatchAction* loaded = NewMatchTemplateOfType(72);
  loaded->SetName("clock");
  const int32_t stamp = loaded->IndexOf("DateAndTime");
  // The first number is milliseconds since midnight: (12 * 3600 + 34 * 60 + 56) * 1000 = 45296000.
  // The second counts days with 1 January of year 1 as day 1.
  loaded->Value(stamp).DateTime = TQsmNativeDateTime{45296000, 730120};  // 2000-01-01 12:34:56
  // Marks the parameter as set in the template; the row's check box is expected to be ticked for
  // it further down.
  loaded->SetFixed(stamp, true);
  const int32_t inform = loaded->IndexOf("InformDevices");
  loaded->Value(inform).Number = 1;
  loaded->SetFixed(inform, true);
  dialog.Template = loaded;
  THostWindow& window = HostWindowOf(dialog);
  window.Open();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

  auto* date = window.findChild<QDateEdit*>("VA_72_DateAndTime_D");
  auto* time = window.findChild<QTimeEdit*>("VA_72_DateAndTime_T");
  ASSERT_NE(date, nullptr);
  ASSERT_NE(time, nullptr);
  EXPECT_TRUE(date->isVisible());
  EXPECT_TRUE(time->isVisible());
  EXPECT_EQ(date->date(), QDate(2000, 1, 1));
  EXPECT_EQ(time->time(), QTime(12, 34, 56));
  EXPECT_EQ(window.findChild<QComboBox*>("VA_72_InformDevices")->currentText(), "True");
  EXPECT_TRUE(static_cast<QCheckBox*>(window.ControlWidget("CB_1"))->isChecked());
  QDir().mkpath(HALCYRA_SCREENSHOT_DIR);
  EXPECT_TRUE(window.grab().save(QString(HALCYRA_SCREENSHOT_DIR) + "/taviset_action_editor_time_stamp.png"));

  date->setFocus();
  date->setDate(QDate(2020, 3, 15));
  time->setFocus();
  time->setTime(QTime(10, 30, 15));
  QTest::mouseClick(window.findChild<QPushButton*>("OkButton"), Qt::LeftButton);
  EXPECT_EQ(dialog.ModalResult(), 1);
  auto* built = dynamic_cast<CParamMatchAction*>(dialog.Template);
  ASSERT_NE(built, nullptr);
  // OK builds a separate template and leaves the loaded one alone, so the test has two objects to
  // release.
  EXPECT_NE(built, loaded);
  // 10:30:15 is (36000 + 1800 + 15) * 1000 = 37815000 ms, and 2020-03-15 lies 7379 days after
  // 2000-01-01: 730120 + 7379 = 737499. The index found in the loaded template also fits the built
  // one, as both have the same action type.
  EXPECT_EQ(built->Value(stamp).DateTime, (TQsmNativeDateTime{37815000, 737499}));
  EXPECT_TRUE(built->IsFixed(stamp));
  EXPECT_EQ(built->Value(inform).Number, 1);
  EXPECT_EQ(built->GetName(), "clock");
  built->Release();
  loaded->Release();
  // The presenter outlives both releases until the end of the scope, so its pointer must not keep
  // leading to a released template.
  dialog.Template = nullptr;
}

// The recording product's "All types" action from the catalogue of the
// product's library: the grid instead of the parameter rows.
TEST(ActionEditorWindow, ShowsTheMirraneGridOfAllTypes) {
  // The last argument 0 keeps a directory already given in the environment. The variable is set
  // before start-up, which reads the catalogues.
  setenv("HALCYRA_LIB_DIR", PLX_DLGS_LIBRARY_DIR, 0);
  // Registration merely sets the builders; ActionEditorStartup runs them, so both catalogues must
  // be registered before it.
  MrvPLC::RegisterMrvCatalogueParts();
  PlxPLC::RegisterPlxCatalogueParts();
  ActionEditorStartup();
  {
    // The inner block destroys the dialog before ActionEditorShutdown takes down the catalogue
    // objects it displays.
    TActAuxPresenter dialog;
    dialog.Create();
    THostWindow& window = HostWindowOf(dialog);
    window.Open();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    constexpr int32_t kAllTypes = TMirraneGridTraits::Base + 900;
    TComboBoxState& category = dialog.ActionList().Category();
    TListViewState& actions = dialog.ActionList().ActionBox();
    int index = -1;
    // The list shows the actions of the chosen category, so categories are tried one after
    // another. Both loops stop on a hit before another ChooseItem call, which leaves the category
    // selected in which the index is valid.
    for (int c = 0; c < static_cast<int>(category.Items.size()) && index < 0; ++c) {
      dialog.ChooseItem("Category", c);
      for (int i = 0; i < actions.Count() && index < 0; ++i)
        if (TActionListModel::TypeIdOf(actions.Item(i)) == kAllTypes) index = i;
    }
    ASSERT_GE(index, 0);
    dialog.SelectItem("ActionBox", index);
    dialog.Refresh();

    auto* grid = window.findChild<QTableWidget*>("VlMirraneParameters");
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->isVisible());
    EXPECT_FALSE(window.findChild<QTableWidget*>("VlPlavikParameters")->isVisible());
    EXPECT_EQ(grid->columnCount(), 2);
    EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), "Parameter");
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), "Value (leave empty for default)");
    ASSERT_EQ(grid->rowCount(), 16);
    EXPECT_EQ(grid->item(0, 0)->text(), "Mirrane alias");
    EXPECT_EQ(grid->item(1, 0)->text(), "Int32 value");
    EXPECT_NEAR(grid->columnWidth(0), DesignScaled(window, kGridFirstColWidth), 1);  // column edges are scaled
    EXPECT_NEAR(grid->columnWidth(1), DesignScaled(window, kGridSecondColWidth), 1);  // column edges are scaled
    EXPECT_FALSE(window.findChild<QLabel*>("DescriptionField")->text().isEmpty());
    // The grid replaces the parameter rows, so none of their check boxes may remain visible.
    for (int n = 1; n <= kParamRowCount; ++n)
      EXPECT_FALSE(window.ControlWidget("CB_" + std::to_string(n))->isVisible()) << n;
    QDir().mkpath(HALCYRA_SCREENSHOT_DIR);
    EXPECT_TRUE(window.grab().save(QString(HALCYRA_SCREENSHOT_DIR) + "/taviset_action_editor_mirrane_grid.png"));

    // The menu of the enumeration row asked for from the keyboard opens 30
    // pixels right of the value cell's left edge at its vertical middle.
    constexpr int kModeRow = 12;
    // The presenter counts the heading as row 0, whereas the Qt model starts with the first data
    // row: row 12 here is model row 11 below.
    ASSERT_TRUE(dialog.SelectCell("VlMirraneParameters", 1, kModeRow));
    dialog.Refresh();
    QPoint opened(-1, -1);
    QTimer closer;
    // The menu may run an event loop of its own and hold up sendEvent. The timer still fires
    // inside that loop, notes where the popup lies and closes it; it must therefore be started
    // before the request is sent.
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
      if (QWidget* popup = QApplication::activePopupWidget()) {
        opened = popup->pos();
        popup->close();
      }
    });
    closer.start();
    const QRect cell = grid->visualRect(grid->model()->index(kModeRow - 1, 1));
    // The request carries the grid's top left corner as its position, so a menu at the cell proves
    // that the keyboard case works the place out from the selected cell.
    QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(0, 0), grid->mapToGlobal(QPoint(0, 0)));
    QApplication::sendEvent(grid->viewport(), &request);
    // A negative x means that no popup has been seen yet; the wait ends after five seconds at the
    // latest.
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened.x() >= 0; }, 5000));
    // 30 design pixels into the cell, at its middle (each rounded once more on the way).
    const QPoint expected = grid->viewport()->mapToGlobal(cell.topLeft()) + QPoint(DesignScaled(window, 30), cell.height() / 2);
    EXPECT_NEAR(opened.x(), expected.x(), 1);
    EXPECT_NEAR(opened.y(), expected.y(), 1);
    EXPECT_GT(dialog.MirraneGrid().MenuCaptions().size(), 2u);
    QTest::mouseClick(window.findChild<QPushButton*>("Button2"), Qt::LeftButton);
  }
  // The current action is cleared before shutdown so that it does not stay set beyond this test.
  CurrentMirraneAction() = nullptr;
  ActionEditorShutdown();
}

// The event relation browser that the "..." button of the action
// EventRelation (type 49) opens: the setup's relations in two columns; the
// second one chosen becomes the parameter's id, Cancel leaves it.
class EventRelationPick : public ::testing::Test, public browse_test::TBrowseTestSetup {
 protected:
  // Installs this fixture's services and keeps the previous ones, which the destructor puts back
  // while m_services still exists.
  EventRelationPick() : m_former(SetDialogServices(&m_services)) {
    for (auto [id, name] : {std::pair{11, "Door and motion"}, std::pair{12, "Gate and alarm"}})
      Model().EventRelations.Append(
          new CSimultaneityRelation(&Model().ServerInterface(), id, name, "", true, nullptr));
  }
  ~EventRelationPick() override { SetDialogServices(m_former); }

 private:
  // Must stay declared before m_former: members are initialised in this order, and the initialiser
  // of m_former already hands out the address of m_services.
  TQtDialogServices m_services;
  IDialogServices* m_former;
};

// Runs the check on the modal window once it is open and active; Escape ends
// the window when the check left it open.
void WhenBrowserOpens(std::function<void(QWidget&)> check, int triesLeft = 1000) {
  // Has to be called before the click that opens the browser, since that click does not return
  // while the modal window is open; the timer fires inside the modal event loop. The function
  // tries again every 10 ms, for roughly ten seconds with the default count, and then gives up
  // silently, which is why callers check a flag of their own.
  QTimer::singleShot(10, [check = std::move(check), triesLeft]() mutable {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal->objectName() != "TDlgBrowseList" || !modal->isActiveWindow()) {
      if (triesLeft > 0) WhenBrowserOpens(std::move(check), triesLeft - 1);
      return;
    }
    check(*modal);
    // A failed ASSERT inside the check returns early and leaves the window open; without the
    // Escape the click that opened it would wait forever.
    if (modal->isVisible()) QTest::keyClick(modal, Qt::Key_Escape);
  });
}

// Both windows as they lie on the screen, the browser over the editor.
void SaveOverlay(QWidget& below, QWidget& above, const char* name) {
  // The picture spans both windows including their frames, but grab delivers the inside alone, so
  // the frames remain grey. Subtracting the area's corner turns screen positions into picture
  // positions: a window at (150, 180) in an area starting at (100, 100) is drawn at (50, 80).
  const QRect area = below.frameGeometry().united(above.frameGeometry());
  QPixmap picture(area.size());
  picture.fill(Qt::darkGray);
  QPainter painter(&picture);
  painter.drawPixmap(below.geometry().topLeft() - area.topLeft(), below.grab());
  painter.drawPixmap(above.geometry().topLeft() - area.topLeft(), above.grab());
  // Painting has to end before the pixmap is saved.
  painter.end();
  QDir().mkpath(HALCYRA_SCREENSHOT_DIR);
  EXPECT_TRUE(picture.save(QString(HALCYRA_SCREENSHOT_DIR) + "/" + name));
}

TEST_F(EventRelationPick, TheBrowseButtonOfTheRelationParameterPicksARelation) {
  TActAuxPresenter dialog;
  THostWindow& window = ShowEditor(dialog);
  ASSERT_TRUE(window.isActiveWindow());

  // The user clicks the action EventRelation in the list.
  auto* actions = window.findChild<QTreeWidget*>("ActionBox");
  TListViewState& rows = dialog.ActionList().ActionBox();
  int index = -1;
  for (int i = 0; i < rows.Count() && index < 0; ++i)
    if (TActionListModel::TypeIdOf(rows.Item(i)) == 49) index = i;
  ASSERT_GE(index, 0);
  QTreeWidgetItem* row = actions->topLevelItem(index);
  // The row may lie outside the visible part of the list, where a click would miss it, so it is
  // scrolled into view before its rectangle is taken.
  actions->scrollToItem(row);
  QTest::mouseClick(actions->viewport(), Qt::LeftButton, {}, actions->visualItemRect(row).center());
  auto* id = window.findChild<QSpinBox*>("VA_49_EventRelationTypeID");
  ASSERT_NE(id, nullptr);
  ASSERT_TRUE(id->isVisible());
  QPushButton* browse = nullptr;
  // Finds the button by its tool tip, so the test does not depend on which row holds the relation
  // parameter.
  for (int n = 1; n <= kParamRowCount && !browse; ++n) {
    auto* button = qobject_cast<QPushButton*>(window.ControlWidget("BT_" + std::to_string(n)));
    if (button && button->isVisible() && button->toolTip() == "Select event relation...") browse = button;
  }
  ASSERT_NE(browse, nullptr);

  bool seen = false;
  WhenBrowserOpens([&](QWidget& browser) {
    seen = true;
    EXPECT_EQ(browser.windowTitle(), "Event relations");
    auto* list = browser.findChild<QTreeWidget*>("ListView");
    // An ASSERT in here leaves just the lambda, not the test; the checks after the click still
    // run.
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Headers(list), (QStringList{"Global ID", "Name"}));
    EXPECT_GT(list->columnWidth(1), 0);
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(ItemCaptions(list), (QStringList{"11", "12"}));
    EXPECT_EQ(list->topLevelItem(1)->text(1), "Gate and alarm");
    EXPECT_FALSE(browser.findChild<QPushButton*>("BT_None")->isVisible());
    EXPECT_FALSE(browser.findChild<QWidget*>("Category_ChooseBox")->isVisible());
    SaveOverlay(window, browser, "taviset_event_relation_browser.png");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(1)).center());
    QTest::mouseClick(browser.findChild<QPushButton*>("BT_Ok"), Qt::LeftButton);
  });
  // Returns after the browser has closed, so the flag and the new values can be checked straight
  // away.
  QTest::mouseClick(browse, Qt::LeftButton);
  EXPECT_TRUE(seen);
  EXPECT_EQ(id->value(), 12);
  EXPECT_EQ(window.findChild<QLineEdit*>("VA_49_EventRelationName")->text(), "Gate and alarm");

  // Reset so that the second opening has to prove itself and does not pass on the result of the
  // first.
  seen = false;
  WhenBrowserOpens([&](QWidget& browser) {
    seen = true;
    auto* list = browser.findChild<QTreeWidget*>("ListView");
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->topLevelItem(1)->isSelected());  // the parameter's relation
    // Picks the other relation, 11, before cancelling; the id staying at 12 shows that the
    // selection was dropped and not merely unchanged.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(0)).center());
    QTest::mouseClick(browser.findChild<QPushButton*>("BT_Cancel"), Qt::LeftButton);
  });
  QTest::mouseClick(browse, Qt::LeftButton);
  EXPECT_TRUE(seen);
  EXPECT_EQ(id->value(), 12);
  QTest::mouseClick(window.findChild<QPushButton*>("Button2"), Qt::LeftButton);
}

}  // namespace
