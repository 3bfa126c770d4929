// The calendar dialogs shown by the host on the offscreen platform: the time
// range editor for a new time range, the public holidays with the input box
// of their export, typed into and painted with the mouse
// through the window as a user would, the time range check, the time range
// list with its company vacations and the time range option dialog.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "dialogs/common/dialog_services.h"
#include "dialogs/common/host/host_cell_grid.h"
#include "dialogs/common/host/host_up_down.h"
#include "dialogs/common/host/host_window.h"
#include "dialogs/common/host/qt_dialog_services.h"
#include "dialogs/common/qt_test_main/form_layout_check.h"
#include "dialogs/common/qt_test_main/widget_checks.h"
#include "dialogs/common/regional_settings.h"
#include "setup/calendar/holidays_form.h"
#include "setup/calendar/tests/calendar_fixture.h"
#include "setup/calendar/time_range_check.h"
#include "setup/calendar/holiday_definitions_form.h"
#include "setup/calendar/time_range_option_dlg.h"
#include "setup/calendar/time_range_settings.h"
#include "setup/calendar/time_ranges_form.h"
#include "setup/calendar/vacations_form.h"
#include "setupmodel/setup_globals.h"

namespace {

// Each test gets its own Qt dialog services, installed before its body runs and taken out after
// it, so the dialogs it opens are real widgets and the next test finds the services that were
// there before.
class CalendarWindows : public testing::Test {
 protected:
  // SetDialogServices returns the services it replaces, and that result is what the destructor
  // puts back. The destructor body runs before the members are destroyed, so the global pointer
  // has left m_services by the time that object ends.
  CalendarWindows() : m_former(SetDialogServices(&m_services)) {}
  ~CalendarWindows() override { SetDialogServices(m_former); }

 private:
  // Declared before m_former because members are built in this order: the services must be
  // constructed when the initializer of m_former hands out their address.
  TQtDialogServices m_services;
  IDialogServices* m_former;
};

// Runs the check on the modal window once it is open and active; Escape ends
// the window when the check left it open (a failed step).
void WhenModal(std::function<void(THostWindow&)> check, int triesLeft = 1000) {
  // The dialog calls block in their own event loop, so a test schedules its check first and the
  // timer fires inside that loop. With the default there is one attempt and up to 1000 retries, 10
  // ms apart, thus at least ten seconds. The lambda is mutable because a retry moves the check out
  // of its capture.
  QTimer::singleShot(10, [check = std::move(check), triesLeft]() mutable {
    auto* modal = dynamic_cast<THostWindow*>(QApplication::activeModalWidget());
    // A modal widget that is no THostWindow counts as not ready, like one that is not yet shown or
    // not yet active. Being active matters because the checks test keyboard focus. When the tries
    // run out, the check is never called and the caller's "reached" stays false.
    if (modal == nullptr || !modal->isVisible() || !modal->isActiveWindow()) {
      if (triesLeft > 0) WhenModal(std::move(check), triesLeft - 1);
      return;
    }
    // A failed ASSERT in the check returns from the check alone, so control still comes back here.
    // Without the Escape that follows, the blocking dialog call would keep waiting and the test
    // would hang.
    check(*modal);
    if (modal->isVisible()) QTest::keyClick(modal, Qt::Key_Escape);
  });
}

// Drives a new range from empty name to OK. The painted cells are read back twice: as a pixel
// while the window is open and as sections of the range after it has closed.
TEST_F(CalendarWindows, TheEditorOfANewTimeRangeIsTypedIntoAndPaintedWithTheMouse) {
  TTimeRanges model;
  AddHoliday(model, 0, "New Year");
  AddHoliday(model, 1, "Easter Monday");
  AddVacation(model, 0, "Summer", 7, 15, 8, 15);
  AddTimeRange(model, 1, "Night");
  TTimeRange range;
  // Set by the check and expected after the dialog call; without it a check that never ran would
  // leave its expectations untested and the test could still pass. Capturing locals by reference
  // is fine here because the dialog call returns before they go out of scope.
  bool reached = false;
  WhenModal([&](THostWindow& window) {
    reached = true;
    EXPECT_EQ(window.objectName(), "TTimeRangeSettingsForm");
    EXPECT_EQ(window.windowTitle(), "Time range settings");
    auto* name = Child<QLineEdit>(window, "edtName");
    auto* ok = Child<QPushButton>(window, "btnOK");
    auto* wholeDay = Child<QCheckBox>(window, "cbTheWholeDay");
    auto* first = Child<THostCellGrid>(window, "dgSections1");
    auto* second = Child<THostCellGrid>(window, "dgSections2");
    // The pointers are used right below, so a missing control has to end the check here instead of
    // being dereferenced.
    ASSERT_TRUE(name && ok && wholeDay && first && second);
    EXPECT_TRUE(name->text().isEmpty());
    for (const char* day : {"cbMon", "cbTue", "cbWed", "cbThu", "cbFri", "cbSat", "cbSun"})
      EXPECT_TRUE(Child<QCheckBox>(window, day)->isChecked()) << day;
    EXPECT_FALSE(window.findChild<QCheckBox*>("cbCreateNameAutomatically")->isVisible());
    EXPECT_TRUE(wholeDay->isChecked());
    EXPECT_EQ(wholeDay->text(), "&All day");
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_FALSE(first->isEnabled());
    // "New Year" was added first, yet "Easter Monday" is on top: the list is ordered by name, not
    // by insertion.
    EXPECT_EQ(Child<QTreeWidget>(window, "clbHolidays")->topLevelItem(0)->text(0), "Easter Monday");
    // The distance between two left edges is the column pitch, cell plus grid line, whereas the
    // height in the next check is that of the cell alone.
    EXPECT_EQ(first->CellRect(1, 0).left() - first->CellRect(0, 0).left(), 8);
    EXPECT_EQ(first->CellRect(0, 0).height(), 15);  // 16 with the grid line
    SaveScreenshot(window, "time_range_settings.png");
    EXPECT_EQ(ShownFormVerdict(window), "");

    // OK was disabled while the name was empty; typing one is enough to enable it.
    QTest::keyClicks(name, "Lunch");
    EXPECT_TRUE(ok->isEnabled());
    // A check box reacts on its indicator and label, not on its whole width, so the click goes 8
    // pixels from the left edge at half height rather than to the centre of the widget.
    QTest::mouseClick(wholeDay, Qt::LeftButton, {}, QPoint(8, wholeDay->height() / 2));
    ASSERT_TRUE(first->isEnabled());
    // A slow drag over columns 10 to 20 of the first grid, through the window.
    QWindow* screen = window.windowHandle();
    // The events go to the native window, not to the grid, so a cell's centre is converted from
    // grid to window coordinates. Qt then routes press, moves and release itself, as it does for a
    // real mouse.
    const auto at = [&](THostCellGrid* grid, int col) { return grid->mapTo(&window, grid->CellRect(col, 0).center()); };
    QTest::mousePress(screen, Qt::LeftButton, {}, at(first, 10));
    for (int col = 11; col <= 20; ++col) QTest::mouseMove(screen, at(first, col));
    QTest::mouseRelease(screen, Qt::LeftButton, {}, at(first, 20));
    // A right drag on the second grid jumping from 2 to 6 clears only those two.
    QTest::mousePress(screen, Qt::LeftButton, {}, at(second, 0));
    // Paints columns 0 to 6 of the second grid, which are sections 48 to 54; the right drag below
    // then takes 50 and 54 out of them.
    for (int col = 1; col <= 6; ++col) QTest::mouseMove(screen, at(second, col));
    QTest::mouseRelease(screen, Qt::LeftButton, {}, at(second, 6));
    QTest::mousePress(screen, Qt::RightButton, {}, at(second, 2));
    // One single move from column 2 to column 6: columns 3 to 5 get no event, so sections 51 to 53
    // must remain set.
    QTest::mouseMove(screen, at(second, 6));
    QTest::mouseRelease(screen, Qt::RightButton, {}, at(second, 6));
    // Space on the last column of the second grid.
    EXPECT_TRUE(second->hasFocus());
    // End goes to column 47, which is section 48 + 47 = 95, and Space then sets it.
    QTest::keyClick(second, Qt::Key_End);
    QTest::keyClick(second, Qt::Key_Space);
    // A grid that still held the mouse after the drags would swallow the click on OK further down.
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    // Reads the drawn pixel in the middle of the cell just set by key, so the painting is tested
    // as well as the stored section.
    EXPECT_EQ(second->grab().toImage().pixelColor(second->CellRect(47, 0).center()), QColor(0x00, 0x80, 0x00));
    SaveScreenshot(window, "time_range_settings_painted.png");
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
  });
  // This call blocks until the check has clicked OK, and the expectations after it see what the
  // dialog wrote into the range.
  EXPECT_TRUE(EditTimeRange(model, range, false));
  EXPECT_TRUE(reached);
  EXPECT_EQ(range.Name, "Lunch");
  EXPECT_FALSE(range.WholeDay);
  for (int s = 0; s < DAY_SECTION_COUNT; ++s) {
    // Column c of the first grid is section c, of the second 48 + c. So the left drag gives 10 to
    // 20, the second grid's drags leave 48, 49 and 51 to 53, and the Space key gives 95. All other
    // sections must be clear.
    const bool set = (s >= 10 && s <= 20) || s == 48 || s == 49 || (s >= 51 && s <= 53) || s == 95;
    EXPECT_EQ(range.DaySections.Test(s), set) << "section " << s;
  }
}

TEST_F(CalendarWindows, TheCheckFindsTheActiveTimeRangeOfATypedMoment) {
  // The moment is typed as day.month.year, so the test fixes the regional settings instead of
  // depending on the machine's.
  TFixedRegionalSettings german("de_DE");
  // The settings are global and "german" is a local object, so the former ones have to be put back
  // before the test returns.
  const IRegionalSettings* former = SetRegionalSettings(&german);
  TTimeRanges model;
  TTimeRange* office = AddTimeRange(model, 3, "Office");
  office->WholeDay = false;
  // Two grids of 48 columns make 96 sections a day, a quarter of an hour each. Sections 32 to 47
  // are thus 08:00 to 12:00, and the typed 09:30 falls into section 38.
  for (int s = 32; s < 48; ++s) office->DaySections.Set(s);
  bool reached = false;
  WhenModal([&](THostWindow& window) {
    reached = true;
    EXPECT_EQ(window.objectName(), "TTimeRangeCheckForm");
    EXPECT_EQ(window.windowTitle(), "Time range priority check  - highest to lowest ");
    auto* date = Child<QLineEdit>(window, "edtDate");
    auto* time = Child<QLineEdit>(window, "edtTime");
    ASSERT_TRUE(date && time);
    EXPECT_TRUE(date->hasFocus());
    QTest::keyClicks(date, "22.04.2025");
    // Leaves the date by keyboard, which also tests the tab order: the time field must be next.
    QTest::keyClick(date, Qt::Key_Tab);
    ASSERT_TRUE(time->hasFocus());
    QTest::keyClicks(time, "09:30:15");  // the seconds do not fit
    EXPECT_EQ(time->text(), "09:30");
    QTest::keyClick(time, Qt::Key_Return);  // Find is the default button
    // The field kept five characters, "09:30", so the moment searched for has zero seconds and not
    // the 15 that were typed.
    EXPECT_EQ(Child<QLineEdit>(window, "edtDateTime")->text(), "22.04.2025 09:30:00");
    EXPECT_EQ(Child<QLineEdit>(window, "edtTimeRange")->text(), "Office");
    SaveScreenshot(window, "time_range_check.png");
    QTest::keyClick(time, Qt::Key_Escape);  // Close is the cancel button
    EXPECT_FALSE(window.isVisible());
  });
  ShowTimeRangeCheck(model);
  EXPECT_TRUE(reached);
  EXPECT_EQ(office->Name, "Office");
  SetRegionalSettings(former);
}

TEST_F(CalendarWindows, PublicHolidaysShowTheSelectedHolidayAndExportAsksForADescription) {
  TTimeRanges model;
  AddHoliday(model, 1, "New Year");
  THoliday* friday = AddHoliday(model, 2, "Good Friday");
  // An Easter holiday is stored as a distance in days: -2 is the Friday before Easter Sunday. The
  // other holiday keeps the fixed date it was created with, so the list holds both kinds.
  friday->HolidayType = HOLIDAY_EASTER;
  friday->EasterOffset = -2;
  bool reached = false;
  WhenModal([&](THostWindow& window) {
    reached = true;
    EXPECT_EQ(window.objectName(), "THolidaysForm");
    EXPECT_EQ(window.windowTitle(), "Public holidays");
    auto* list = Child<QTreeWidget>(window, "lvHolidays");
    ASSERT_EQ(list->topLevelItemCount(), 2);
    // Sorted by name: New Year second; a click selects it alone.
    QTreeWidgetItem* newYear = list->topLevelItem(1);
    EXPECT_EQ(newYear->text(0), "New Year");
    // An item view takes its mouse events on the viewport, and visualItemRect is given in the
    // viewport's coordinates; the list widget itself would be the wrong target.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(newYear).center());
    EXPECT_EQ(list->selectedItems().size(), 1);
    EXPECT_TRUE(Child<QRadioButton>(window, "rbFixedDate")->isChecked());
    EXPECT_FALSE(Child<QRadioButton>(window, "rbOffsetFromEaster")->isChecked());
    EXPECT_EQ(Child<QLineEdit>(window, "edtFixedDateDay")->text(), "1");
    EXPECT_EQ(Child<QComboBox>(window, "cboFixedDateMonth")->currentText(), "January");
    for (const char* button : {"btnAdd", "btnRemove", "btnOK", "btnCancel", "btnAddStandardHolidays"})
      EXPECT_TRUE(Child<QPushButton>(window, button)->isVisible()) << button;
    auto* exportButton = Child<QPushButton>(window, "btnExportToHDF");
    // The export button stays hidden until Ctrl+Alt+E is pressed in the dialog, hence the check
    // before and after the key.
    EXPECT_FALSE(exportButton->isVisible());
    SaveScreenshot(window, "public_holidays.png");
    EXPECT_EQ(ShownFormVerdict(window), "");
    QTest::keyClick(list, Qt::Key_E, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(exportButton->isVisible());
    QTest::mouseClick(Child<QPushButton>(window, "btnCancel"), Qt::LeftButton);
  });
  // Selecting a holiday and revealing the button change no data, and the dialog is left with
  // Cancel, so the result is false.
  EXPECT_FALSE(ShowHolidaysForm(model));
  EXPECT_TRUE(reached);
}

// The up arrow of the Easter offset raises the selected holiday's offset by
// one; at the maximum (250) it does nothing.
TEST_F(CalendarWindows, TheUpArrowOfTheEasterOffsetRaisesTheHolidaysOffsetUpToItsMaximum) {
  TTimeRanges model;
  THoliday* holiday = AddHoliday(model, 1, "Late feast");
  holiday->HolidayType = HOLIDAY_EASTER;
  // One below the maximum, so the first click still has an effect and the next one meets the
  // limit.
  holiday->EasterOffset = 249;
  bool reached = false;
  WhenModal([&](THostWindow& window) {
    reached = true;
    auto* offset = Child<QLineEdit>(window, "edtOffsetInDays");
    auto* arrows = Child<THostUpDown>(window, "udOffsetInDays");
    ASSERT_TRUE(offset && arrows);
    EXPECT_EQ(offset->text(), "249");
    EXPECT_TRUE(arrows->isEnabled());
    EXPECT_FALSE(Child<THostUpDown>(window, "udFixedDateDay")->isEnabled());  // not of this kind
    QTest::mouseClick(arrows->UpArrow(), Qt::LeftButton);
    EXPECT_EQ(offset->text(), "250");
    // This is the holiday in the dialog's working copy, not the one in the model. Reading it while
    // the window is open shows that an arrow click is applied at once and not first on OK. The
    // reference cast throws if the window belongs to another presenter.
    const THoliday* edited = dynamic_cast<THolidaysModel&>(window.Presenter()).WorkingList().At(0);
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(edited->EasterOffset, 250);
    SaveScreenshot(window, "public_holidays_arrows.png");
    QTest::mouseClick(arrows->UpArrow(), Qt::LeftButton);  // the maximum: nothing
    EXPECT_EQ(offset->text(), "250");
    EXPECT_EQ(edited->EasterOffset, 250);
    // Going down to 249 and up again to 250 shows that the arrows still work after a click at the
    // limit, and leaves a changed value for OK to write back.
    QTest::mouseClick(arrows->DownArrow(), Qt::LeftButton);
    EXPECT_EQ(edited->EasterOffset, 249);
    QTest::mouseClick(arrows->UpArrow(), Qt::LeftButton);
    QTest::mouseClick(Child<QPushButton>(window, "btnOK"), Qt::LeftButton);
  });
  EXPECT_TRUE(ShowHolidaysForm(model));
  EXPECT_TRUE(reached);
  // OK replaces the model's list, so the holiday is fetched from the model again and the pointer
  // from before the dialog is not used.
  EXPECT_EQ(model.Holidays.At(0)->EasterOffset, 250);
}

TEST_F(CalendarWindows, TheInputBoxAnswersTheTypedTextOrCancel) {
  // The input box is a plain QInputDialog and no THostWindow, so WhenModal would never accept it;
  // this helper schedules its own answer. It must be called before InputQuery, which blocks.
  const auto answer = [](bool accept) {
    // "accept" is captured by value because the helper has returned long before the timer fires.
    QTimer::singleShot(10, [accept] {
      auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->windowTitle(), "Description of holiday definitions");
      EXPECT_EQ(box->labelText(), "Description:");
      auto* edit = box->findChild<QLineEdit*>();
      ASSERT_NE(edit, nullptr);
      EXPECT_EQ(edit->text(), "start");
      // Selecting the preset text makes the typing replace it; otherwise "Example" would be added
      // to "start".
      edit->selectAll();
      QTest::keyClicks(edit, "Example");
      QTest::keyClick(edit, accept ? Qt::Key_Return : Qt::Key_Escape);
    });
  };
  std::string text = "start";
  answer(true);
  EXPECT_TRUE(DialogServices().InputQuery("Description of holiday definitions", "Description:", text));
  EXPECT_EQ(text, "Example");
  // The accepted answer has overwritten the text, and the box is expected to open with "start"
  // again.
  text = "start";
  answer(false);
  EXPECT_FALSE(DialogServices().InputQuery("Description of holiday definitions", "Description:", text));
  // "Example" was typed this time too, but Escape must leave the caller's string as it was.
  EXPECT_EQ(text, "start");
}

TEST_F(CalendarWindows, TheTimeRangeListShowsRestOfTimeBelowTheTimeRangesAndMovesThemByItsButtons) {
  TTimeRanges model;
  AddTimeRange(model, 1, "A");
  AddTimeRange(model, 2, "B");
  bool reached = false;
  WhenModal([&](THostWindow& window) {
    reached = true;
    EXPECT_EQ(window.objectName(), "TTimeRangesForm");
    EXPECT_EQ(window.windowTitle(), "Time ranges");
    auto* list = Child<QTreeWidget>(window, "lbTimeRanges");
    ASSERT_NE(list, nullptr);
    // Two ranges of the model and the closing row "rest of time", which the model does not hold as
    // a range here.
    ASSERT_EQ(list->topLevelItemCount(), 3);
    const char* shown[] = {"A", "B", "rest of time"};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(list->topLevelItem(i)->text(0), shown[i]);
    EXPECT_TRUE(list->topLevelItem(0)->isSelected());
    // Listed from top to bottom as they stand in the window, since the loop below also compares
    // their positions.
    const char* buttons[][2] = {{"btnAdd", "&Add"},
                                {"btnEdit", "&Edit"},
                                {"btnRemove", "&Remove"},
                                {"btnUp", "&Up"},
                                {"btnDown", "&Down"},
                                {"btnVacations", "Define company &vacations..."},
                                {"btnHolidays", "Define public &holidays..."},
                                {"btnCheck", "&Check"},
                                {"btnClose", "Close"}};
    // Starts below zero so that a first button at the very top, y = 0, passes; after that a button
    // must lie strictly lower than the one before it.
    int lastTop = -1;
    for (const auto& [name, caption] : buttons) {
      auto* button = Child<QPushButton>(window, name);
      ASSERT_NE(button, nullptr);
      EXPECT_EQ(button->text(), caption);
      EXPECT_TRUE(button->isVisible()) << name;
      EXPECT_GT(button->y(), lastTop) << name;
      lastTop = button->y();
    }
    // The first row is selected, so there is nothing above to move to, while Down can still swap
    // it with "B".
    EXPECT_FALSE(Child<QPushButton>(window, "btnUp")->isEnabled());
    EXPECT_TRUE(Child<QPushButton>(window, "btnDown")->isEnabled());
    SaveScreenshot(window, "time_ranges.png");
    EXPECT_EQ(ShownFormVerdict(window), "");
    QTest::mouseClick(Child<QPushButton>(window, "btnDown"), Qt::LeftButton);
    EXPECT_EQ(list->topLevelItem(0)->text(0), "B");
    // The selection follows the moved range: "A" went from row 0 to row 1 and is still the
    // selected one.
    EXPECT_TRUE(list->topLevelItem(1)->isSelected());
    // The list grows with the window.
    const QSize before = list->size();
    window.resize(window.width() + 100, window.height() + 80);
    // The new layout may arrive through the event loop after resize has returned, so the test
    // waits, for at most five seconds, until the list is larger both ways.
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->width() > before.width() && list->height() > before.height(); }, 5000));
    QTest::mouseClick(Child<QPushButton>(window, "btnClose"), Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
  });
  EXPECT_TRUE(ShowTimeRanges(model, nullptr));
  EXPECT_TRUE(reached);
  // The move made in the window has reached the model's own order, though the dialog was left with
  // Close.
  EXPECT_EQ(model.TimeRanges.At(0)->Name, "B");
}

TEST_F(CalendarWindows, CompanyVacationsShowTheirPeriodsAndAddOneWithTheButton) {
  TTimeRanges model;
  AddVacation(model, 1, "Christmas", 12, 24, 12, 31);
  bool reached = false;
  WhenModal([&](THostWindow& window) {
    reached = true;
    EXPECT_EQ(window.objectName(), "TVacationsForm");
    EXPECT_EQ(window.windowTitle(), "Company vacations");
    auto* list = Child<QTreeWidget>(window, "lvVacations");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->topLevelItemCount(), 1);
    // The expected dates are built from the regional settings in force, so the test holds in any
    // language; with "." and English month names the first day reads "24. December".
    const QString separator = QString::fromStdString(RegionalSettings().DateSeparator());
    EXPECT_EQ(list->topLevelItem(0)->text(1),
              "24" + separator + " " + QString::fromStdString(RegionalSettings().LongMonthName(12)));
    EXPECT_EQ(Child<QLineEdit>(window, "edtName")->text(), "Christmas");
    QTest::mouseClick(Child<QPushButton>(window, "btnAdd"), Qt::LeftButton);
    // The button adds the row immediately and puts the focus into the name field, ready for typing
    // over the default name.
    ASSERT_EQ(list->topLevelItemCount(), 2);
    auto* name = Child<QLineEdit>(window, "edtName");
    EXPECT_TRUE(name->hasFocus());
    EXPECT_EQ(name->text(), "New vacation");
    SaveScreenshot(window, "company_vacations.png");
    EXPECT_EQ(ShownFormVerdict(window), "");
    QTest::mouseClick(Child<QPushButton>(window, "btnOK"), Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
  });
  EXPECT_TRUE(ShowVacationsForm(model));
  EXPECT_TRUE(reached);
  // The added vacation reaches the model, next to the existing one, after OK.
  EXPECT_EQ(model.Vacations.Count(), 2);
}

// The up arrow of a vacation's first day moves it a day on and the list
// shows the new date; at the month's last day the arrow does nothing.
TEST_F(CalendarWindows, TheUpArrowOfAVacationsDayMovesItOnWithinTheMonth) {
  TTimeRanges model;
  AddVacation(model, 1, "Christmas", 12, 24, 12, 31);
  bool reached = false;
  WhenModal([&](THostWindow& window) {
    reached = true;
    auto* list = Child<QTreeWidget>(window, "lvVacations");
    auto* from = Child<QLineEdit>(window, "edtFromDay");
    auto* to = Child<QLineEdit>(window, "edtToDay");
    ASSERT_TRUE(list && from && to);
    const QString december = QString::fromStdString(RegionalSettings().DateSeparator()) + " " +
                             QString::fromStdString(RegionalSettings().LongMonthName(12));
    // One click takes the first day from 24 to 25, and the list's column 1 has to follow without
    // leaving the field.
    QTest::mouseClick(Child<THostUpDown>(window, "udFromDay")->UpArrow(), Qt::LeftButton);
    EXPECT_EQ(from->text(), "25");
    EXPECT_EQ(list->topLevelItem(0)->text(1), "25" + december);
    QTest::mouseClick(Child<THostUpDown>(window, "udToDay")->UpArrow(), Qt::LeftButton);  // the 31st: nothing
    EXPECT_EQ(to->text(), "31");
    EXPECT_EQ(list->topLevelItem(0)->text(2), "31" + december);
    QTest::mouseClick(Child<QPushButton>(window, "btnOK"), Qt::LeftButton);
  });
  EXPECT_TRUE(ShowVacationsForm(model));
  EXPECT_TRUE(reached);
  // Just the first day has changed; the last day stayed at 31 because December ends there.
  EXPECT_EQ(model.Vacations.At(0)->FromDay, 25);
  EXPECT_EQ(model.Vacations.At(0)->ToDay, 31);
}

TEST_F(CalendarWindows, TheOptionDialogDisablesTheQueueCheckWithTheChangeCheck) {
  TTimeRanges model;
  // The dialog gets a function that yields the model, not the model itself. The model is declared
  // first, so it outlives the dialog that may call that function.
  TTimeRangeOptionItemDlg dialog([&model] { return &model; });
  dialog.Create();
  // Id 0 is shown as "rest of time". Both options start switched on, so clearing the first can be
  // told apart from its effect on the second.
  CTimeRangeOptionItem rest{0, true, true};
  bool reached = false;
  WhenModal([&](THostWindow& window) {
    reached = true;
    EXPECT_EQ(window.windowTitle(), "Time range option settings");
    EXPECT_EQ(Child<QLineEdit>(window, "TO_E_Name")->text(), "rest of time");
    EXPECT_EQ(Child<QLineEdit>(window, "TO_E_TimeRangeID")->text(), "0");
    auto* change = Child<QCheckBox>(window, "TO_CB_UnconditionalChange");
    auto* queue = Child<QCheckBox>(window, "TO_CB_DeleteQueue");
    ASSERT_TRUE(change && queue);
    EXPECT_TRUE(queue->isEnabled());
    QTest::mouseClick(change, Qt::LeftButton, {}, QPoint(8, change->height() / 2));
    // Clearing the change check disables the queue check but keeps its tick.
    EXPECT_FALSE(queue->isEnabled());
    EXPECT_TRUE(queue->isChecked());
    SaveScreenshot(window, "time_range_option.png");
    QTest::mouseClick(Child<QPushButton>(window, "TO_BT_Ok"), Qt::LeftButton);
  });
  EXPECT_TRUE(EditTimeRangeOption(dialog, rest));
  EXPECT_TRUE(reached);
  EXPECT_FALSE(rest.UnconditionalChange);
  // The disabled check box is still read back with its tick, so the option stays true although the
  // user could no longer change it.
  EXPECT_TRUE(rest.DeleteDatabaseQueue);
}

// The choice of a holiday definition file, drawn whole.
TEST(HolidayDefinitionsWindow, IsDrawnWhole) {
  TSelectHolidayDefinitionsModel form;
  form.Create();
  THostWindow& window = HostWindowOf(form);
  // The window is opened without a blocking call, so the check stands inline and no timer is
  // needed; done(0) then closes it.
  window.Open();
  EXPECT_EQ(ShownFormVerdict(window), "");
  window.done(0);
}

}  // namespace
