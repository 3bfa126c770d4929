// The public holidays dialog over a time model built in memory: names, the
// editor of the four kinds, the number fields, removal guarded by use, the
// export key and leaving the dialog.
#include "setup/calendar/holidays_form.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dialogs/common/regional_settings.h"
#include "dialogs/common/scripted_dialog_services.h"
#include "setup/calendar/tests/calendar_fixture.h"
#include "setup/calendar/tests/holidays_dialog.h"

namespace {

// The model is a plain member that each test fills before calling Open, so the fixture has no
// SetUp that opens the dialog. The last two dialogs of a kind come from ShowHolidaysForm instead,
// where form stays empty.
class HolidaysDialog : public testing::Test, public THolidaysDialogDriver {
 protected:
  TTimeRanges model;
  TScriptedDialogServices dialogs;

  // The scripted services gather their complaints as text. Checking it after each test keeps a
  // mismatch between the scripted and the actual dialogs from passing unnoticed.
  void TearDown() override { EXPECT_EQ(dialogs.Problems(), ""); }
  void Open() { OpenFor(model); }
  // Has to be called before the step that raises the message, because the answer must be ready
  // when the dialog asks for it.
  void ExpectError(const std::string& text) { dialogs.ExpectMessage("TaviSet", text, ModalResult::Ok); }
};

TEST_F(HolidaysDialog, NewNamesCountUpAndRenamesAreCheckedWithoutCase) {
  Open();
  // The first holiday takes the plain name, the next ones the first free-looking numbers (1) and
  // (2).
  for (int i = 0; i < 3; ++i) form->Execute("AddAction");
  EXPECT_EQ(Captions(), (std::vector<std::string>{"New holiday", "New holiday (1)", "New holiday (2)"}));
  Select("New holiday");
  ExpectError("Holiday with this name allready exists!");
  // Differs from the second holiday's name only in case, so it counts as a duplicate and the field
  // goes back to the stored name.
  Rename("new HOLIDAY (1)");
  EXPECT_EQ(Edit("edtName").Text, "New holiday");
  EXPECT_EQ(Captions(), (std::vector<std::string>{"New holiday", "New holiday (1)", "New holiday (2)"}));
  // The holiday's own name in other case is accepted: the duplicate check leaves out the holiday
  // being renamed.
  Rename("NEW HOLIDAY");
  EXPECT_EQ(Selected().Name, "NEW HOLIDAY");
  // The blanks around the name are cut off, and the renamed holiday moves behind "New holiday (2)"
  // to its sorted place.
  Rename("  Xmas ");
  EXPECT_EQ(Selected().Name, "Xmas");
  EXPECT_EQ(Captions(), (std::vector<std::string>{"New holiday (1)", "New holiday (2)", "Xmas"}));
  ExpectError("Name of holiday may not be empty!");
  Rename("   ");
  EXPECT_EQ(Edit("edtName").Text, "Xmas");
  EXPECT_EQ(Selected().Name, "Xmas");
}

TEST_F(HolidaysDialog, SwitchingKindsShowsTheirDefaults) {
  // Day 24 differs from the default 1, so the test can tell a reset from a value that was kept.
  AddHoliday(model, 1, "Day")->FixedDay = 24;
  Open();
  Select("Day");
  EXPECT_TRUE(Radio("rbFixedDate").Checked);
  EXPECT_EQ(Edit("edtFixedDateDay").Text, "24");
  form->Click("rbFixedWeekdayInMonth");
  EXPECT_TRUE(Radio("rbFirst").Checked);
  EXPECT_EQ(Combo("cboFixedWeekday").Text, "Monday");
  EXPECT_EQ(Combo("cboInMonth").Text, "January");
  EXPECT_FALSE(Enabled("edtFixedDateDay"));
  form->Click("rbFixedDate");
  // Going back to the fixed date does not bring back 24; choosing a kind starts it from its
  // defaults.
  EXPECT_EQ(Edit("edtFixedDateDay").Text, "1");
  EXPECT_EQ(Combo("cboFixedDateMonth").Text, "January");
  EXPECT_TRUE(form->Modified());
}

TEST_F(HolidaysDialog, WeekdayBeforeAFixedDateIsStoredAndFalls) {
  AddHoliday(model, 1, "Repentance");
  Open();
  Select("Repentance");
  form->Click("rbWeekdayBeforeAfterFixedDate");
  EXPECT_TRUE(Radio("rbBefore").Checked);
  EXPECT_EQ(Edit("edtWeekday").Text, "1");
  form->ChooseItem("cboWeekday", 3);
  TypeNumber("edtDay", "23");
  // The month list counts from 0 and the holiday from 1, so item 10 is stored as month 11.
  // Weekdays count from 0 for Sunday in both, so item 3 stays 3, Wednesday.
  form->ChooseItem("cboMonth", 10);
  TypeNumber("edtDayOffset", "0");
  const THoliday& holiday = Selected();
  EXPECT_EQ(holiday.HolidayType, HOLIDAY_RELATIVE_WEEKDAY);
  // The sign holds the direction: -1 is the first such weekday before the date, 1 the one after
  // it.
  EXPECT_EQ(holiday.RelativeWeekdayN, -1);
  EXPECT_EQ(holiday.RelativeWeekday, 3);
  EXPECT_EQ(holiday.RelativeWeekdayDay, 23);
  EXPECT_EQ(holiday.RelativeWeekdayMonth, 11);
  EXPECT_EQ(holiday.DayOffset, 0);
  // 23 November is a Saturday in 2024 and a Sunday in 2025, so the Wednesday before it is the 20th
  // and the 19th.
  EXPECT_TRUE(holiday.FallsOn(2024, 11, 20));
  EXPECT_TRUE(holiday.FallsOn(2025, 11, 19));
  EXPECT_FALSE(holiday.FallsOn(2025, 11, 23));
  form->Click("rbAfter");
  EXPECT_EQ(Selected().RelativeWeekdayN, 1);
}

TEST_F(HolidaysDialog, NumberFieldsFilterKeysAndClampOnLeaving) {
  AddHoliday(model, 1, "Fixed");
  THoliday* easter = AddHoliday(model, 2, "Easter based");
  easter->HolidayType = HOLIDAY_EASTER;
  Open();
  Select("Fixed");
  // Typing lets 45 stand; leaving the field cuts it to the month's last day, 31.
  TypeNumber("edtFixedDateDay", "45");
  EXPECT_EQ(Edit("edtFixedDateDay").Text, "31");
  EXPECT_EQ(Selected().FixedDay, 31);
  // Item 1 is February. Its longest length, 29, is the limit whatever the year, so 31 is lowered
  // in the field and in the holiday together.
  form->ChooseItem("cboFixedDateMonth", 1);
  EXPECT_EQ(Edit("edtFixedDateDay").Text, "29");
  EXPECT_EQ(Selected().FixedDay, 29);
  EXPECT_EQ(Selected().FixedMonth, 2);
  // Pasted text gets past the key filter, so leaving the field must cope with text that is no
  // number; it becomes the lowest day, 1.
  Paste("edtFixedDateDay", "x");
  EXPECT_EQ(Edit("edtFixedDateDay").Text, "1");
  TypeNumber("edtFixedDateDay", "-5");
  EXPECT_EQ(Edit("edtFixedDateDay").Text, "5");  // the minus never got in

  Select("Easter based");
  // Unlike the day field, the Easter offset lets the minus in, since a holiday may lie before
  // Easter. Its upper limit is 250.
  TypeNumber("edtOffsetInDays", "-2");
  EXPECT_EQ(Selected().EasterOffset, -2);
  TypeNumber("edtOffsetInDays", "300");
  EXPECT_EQ(Edit("edtOffsetInDays").Text, "250");
  EXPECT_EQ(Selected().EasterOffset, 250);
}

TEST_F(HolidaysDialog, RemovalKeepsHolidaysInUse) {
  AddHoliday(model, 1, "Easter");
  AddHoliday(model, 2, "Labour Day");
  AddHoliday(model, 3, "Christmas");
  // Only an id listed in a time range counts as use. "All" covers all holidays without listing
  // them and does not keep Labour Day from being removed.
  AddTimeRange(model, 1, "Holidays")->HolidayIDs.Insert(1);
  AddTimeRange(model, 2, "All")->AllHolidays = true;
  Open();
  Select("Easter");
  // Adds a second row to the selection. With two holidays selected the editor is emptied and
  // disabled, while RemoveAction still works on both.
  form->SelectItem("lvHolidays", Index("Labour Day"));
  EXPECT_FALSE(Enabled("edtName"));
  EXPECT_EQ(Edit("edtName").Text, "");
  EXPECT_FALSE(Radio("rbFixedDate").Checked);
  EXPECT_TRUE(F().Get<TActionState>("RemoveAction").Enabled);
  // One refusal does not stop the run: Easter stays with a message, Labour Day goes in the same
  // call.
  ExpectError("The holiday 'Easter' is still in use.\nYou can not remove it!");
  form->Execute("RemoveAction");
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Christmas", "Easter"}));
  EXPECT_EQ(form->WorkingList().Count(), 2);
  EXPECT_EQ(model.Holidays.Count(), 3);  // nothing written before OK
  EXPECT_TRUE(form->Modified());
}

TEST_F(HolidaysDialog, AHolidayAddedHereIsNeverTestedForUse) {
  AddHoliday(model, 1, "Easter");
  // Makes the new holiday take id 7, which the time range below already lists. If the removal
  // tested new holidays for use, it would bring up a message that the script does not expect.
  model.Holidays.NextID = 7;
  // A time range lists the id the new holiday takes.
  AddTimeRange(model, 1, "Stale")->HolidayIDs.Insert(7);
  Open();
  form->Execute("AddAction");
  EXPECT_EQ(Selected().HolidayID, 7);
  EXPECT_EQ(F().ActiveControl, "edtName");
  // Key takes both values by reference, so they have to be variables.
  int key = VirtualKey::Delete, character = 0;
  form->Key("lvHolidays", key, character);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Easter"}));
  // The id of the removed holiday is not given out again; the counter stays at 8.
  EXPECT_EQ(form->WorkingList().NextID, 8);
}

TEST_F(HolidaysDialog, CancelAfterAChangeAsksAndOkWritesADeepCopy) {
  AddHoliday(model, 1, "Easter");
  model.Holidays.NextID = 2;
  Open();
  form->Execute("AddAction");
  // Answering No keeps the dialog open with the added holiday still in its list, so the same
  // session can go on to OK.
  dialogs.ExpectMessage("TaviSet", "All changes will get lost. Continue?", ModalResult::No);
  form->Click("btnCancel");
  EXPECT_TRUE(form->IsShowing());
  EXPECT_EQ(Captions().size(), 2u);
  form->Click("btnOK");
  EXPECT_FALSE(form->IsShowing());
  ASSERT_EQ(model.Holidays.Count(), 2);
  EXPECT_EQ(model.Holidays.NextID, 3);
  EXPECT_EQ(model.Holidays.At(1)->Name, "New holiday");
  // The model must hold objects of its own; sharing them with the working list would let two lists
  // own one holiday.
  EXPECT_NE(model.Holidays.At(1), form->WorkingList().At(1));
}

TEST_F(HolidaysDialog, OkWithoutAChangeReturnsFalse) {
  AddHoliday(model, 1, "Easter");
  const THoliday* before = model.Holidays.At(0);
  // The script is stored now and runs inside ShowHolidaysForm, which returns after the script has
  // closed the dialog.
  dialogs.ExpectModal("THolidaysForm", [](TFormPresenter& f) {
    // Entering and leaving the name without typing runs the check on leaving but must not count as
    // a change.
    f.Focus("edtName");
    f.Focus("btnOK");
    f.Click("btnOK");
  });
  EXPECT_FALSE(ShowHolidaysForm(model));
  // The same pointer as before shows that an OK without changes leaves the model's objects in
  // place.
  EXPECT_EQ(model.Holidays.At(0), before);
  dialogs.ExpectModal("THolidaysForm", [](TFormPresenter& f) {
    f.Execute("AddAction");
    f.Click("btnOK");
  });
  EXPECT_TRUE(ShowHolidaysForm(model));
  EXPECT_EQ(model.Holidays.Count(), 2);
}

TEST_F(HolidaysDialog, OnlyCtrlAltEShowsTheExportButton) {
  Open();
  int key = 'E', character = 0;
  // With Shift held as well the combination does not match; the modifiers must be exactly Ctrl and
  // Alt.
  form->Key("lvHolidays", key, character, ShiftCtrl | ShiftShift | ShiftAlt);
  EXPECT_FALSE(F().Get<TButtonState>("btnExportToHDF").Visible);
  key = 'E';
  form->Key("lvHolidays", key, character, ShiftCtrl | ShiftAlt);
  EXPECT_TRUE(F().Get<TButtonState>("btnExportToHDF").Visible);
  // A key set to zero tells the caller that the form has used it up.
  EXPECT_EQ(key, 0);
}

TEST_F(HolidaysDialog, ListsShowTheLocaleAndOccurrencesReadBack) {
  TFixedRegionalSettings german("de_DE");
  const IRegionalSettings* former = SetRegionalSettings(&german);
  THoliday* mothers = AddHoliday(model, 1, "Muttertag");
  mothers->HolidayType = HOLIDAY_FIXED_WEEKDAY;
  // Modes count from 0 for the first occurrence, so 1 is the second and 4 the last. The Sundays of
  // May 2025 start on the 4th, which puts the second on the 11th.
  mothers->FixedWeekdayMode = 1;
  mothers->FixedWeekday = 0;
  mothers->FixedWeekdayMonth = 5;
  Open();
  // The former settings return while the dialog is open. The German names checked below therefore
  // show that the lists were filled on opening.
  SetRegionalSettings(former);
  EXPECT_EQ(F().Get<TLabelState>("lblFixedDateSeparator").Caption, ".");
  Select("Muttertag");
  EXPECT_TRUE(Radio("rbSecond").Checked);
  EXPECT_EQ(Combo("cboFixedWeekday").Text, "Sonntag");
  EXPECT_EQ(Combo("cboInMonth").Text, "Mai");
  EXPECT_TRUE(Selected().FallsOn(2025, 5, 11));
  form->Click("rbLast");
  EXPECT_EQ(Selected().FixedWeekdayMode, 4);
}

}  // namespace
