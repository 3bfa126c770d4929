// The time range editor over a time model built in memory: what it shows for
// a new and an existing time range, its control rules, the checks of OK in
// their order, and what OK writes into the time range.
#include "setup/calendar/time_range_settings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dialogs/common/scripted_dialog_services.h"
#include "setup/calendar/tests/calendar_fixture.h"
#include "setupmodel/registry.h"

namespace {

const char kDuplicate[] = "Time range with this name allready exists!";
const char kNoActiveTimes[] = "For this time range are no active days or active times defined!\nThis is not allowed.";
// In the order of TTimeRange::Weekdays, Sunday first, so box i belongs to Weekdays[i]: "cbWed" is
// 3.
const char* const kWeekdayBoxes[7] = {"cbSun", "cbMon", "cbTue", "cbWed", "cbThu", "cbFri", "cbSat"};

// Each test opens the editor on night, which is in the model, or on fresh, which is not. The form
// works on copies of the values, and the time range changes only with an accepted OK; the tests
// therefore compare the form's state before OK with the time range after it. Open may be called
// again in one test and replaces the form.
class TimeRangeEditor : public testing::Test {
 protected:
  TTimeRanges model;
  TScriptedDialogServices dialogs;
  // Points to the time range that AddTimeRange put into the model; the fixture does not delete it.
  TTimeRange* night = nullptr;
  TTimeRange fresh;  // a new time range with the model's defaults
  std::unique_ptr<TTimeRangeSettingsModel> form;

  void SetUp() override {
    // Model order (by id) differs from the order of the names.
    AddHoliday(model, 1, "New Year");
    AddHoliday(model, 3, "Easter Monday");
    AddHoliday(model, 5, "Christmas Day");
    // Month and day of the start, then of the end: 15 July to 15 August.
    AddVacation(model, 2, "Summer", 7, 15, 8, 15);
    AddVacation(model, 4, "Autumn", 10, 1, 10, 7);
    night = AddTimeRange(model, 1, "Night");
  }
  void TearDown() override { EXPECT_EQ(dialogs.Problems(), ""); }

  // The flag existing goes with night, and a new time range passes false. The form writes into
  // range itself on OK, so range must outlive it.
  void Open(TTimeRange& range, bool existing) {
    form = std::make_unique<TTimeRangeSettingsModel>(model, range, existing);
    form->Create();
    form->BeginShow(true);
  }
  TFormState& F() { return form->Form(); }
  TCheckBoxState& Box(const char* name) { return F().Get<TCheckBoxState>(name); }
  TListViewState& List(const char* name) { return F().Get<TListViewState>(name); }
  bool Enabled(const char* name) { return F().Control(name).Enabled; }
  std::vector<std::string> Captions(const char* list) {
    std::vector<std::string> captions;
    for (int i = 0; i < List(list).Count(); ++i) captions.push_back(List(list).Item(i).Caption);
    return captions;
  }
  // Returns the item itself, not a copy, so a test ticks a list entry by setting Checked. The form
  // reads these ticks when OK is pressed.
  TListItem& ItemNamed(const char* list, const std::string& caption) {
    for (int i = 0; i < List(list).Count(); ++i)
      if (List(list).Item(i).Caption == caption) return List(list).Item(i);
    throw std::out_of_range(caption);
  }
  // Replaces the name as the user would: deletes it key by key, types the new
  // one; control characters, which no key types, come as a paste.
  void TypeName(const std::string& text) {
    auto& edit = F().Get<TEditState>("edtName");
    edit.SelStart = static_cast<int>(edit.Text.size());
    form->Type("edtName", std::string(edit.Text.size(), '\b'));
    if (text.find_first_of("\x01\t") != std::string::npos) {
      // The field is empty by now, so the paste is its whole text. Change is needed as UserEdit
      // alone does not tell the form.
      edit.UserEdit(text, static_cast<int>(text.size()));
      form->Change("edtName");
      return;
    }
    form->Type("edtName", text);
  }
  // Presses on the first column, sends one move for each further column and releases on the last;
  // a single column is a plain click. The list must not be empty. A position holds column, row, x
  // and y, and with cells 8 wide x = column * 8 + 3 lies inside the cell: column 5 gives 43.
  void Drag(const char* grid, TMouseButton button, const std::vector<int>& columns) {
    ASSERT_TRUE(form->MouseDown(grid, button, {columns.front(), 0, columns.front() * 8 + 3, 5}));
    for (size_t i = 1; i < columns.size(); ++i) form->MouseMove(grid, {columns[i], 0, columns[i] * 8 + 3, 5});
    form->MouseUp(grid, button, {columns.back(), 0, columns.back() * 8 + 3, 5});
  }
  // OK: answers whether the dialog closed.
  bool Ok() {
    // A refusal may bring up a message, which the test has to announce to dialogs before calling
    // this.
    form->Click("btnOK");
    return !form->IsShowing();
  }
  // Lists the sections of the form's working copy, counted through both grids: column c of
  // dgSections1 is section c, of dgSections2 section 48 + c. The time range itself may still hold
  // other ones.
  std::vector<int> SetSections() {
    std::vector<int> set;
    for (int s = 0; s < DAY_SECTION_COUNT; ++s)
      if (form->WorkingSections().Test(s)) set.push_back(s);
    return set;
  }
};

// Both ends belong to the result: Range(10, 20) has eleven values.
std::vector<int> Range(int first, int last) {
  std::vector<int> values;
  for (int v = first; v <= last; ++v) values.push_back(v);
  return values;
}

TEST_F(TimeRangeEditor, ANewTimeRangeOpensWithItsDefaultsSortedListsAndOkDisabled) {
  Open(fresh, false);
  EXPECT_EQ(F().Caption, "Time range settings");
  EXPECT_EQ(F().Get<TEditState>("edtName").Text, "");
  EXPECT_EQ(F().Get<TEditState>("edtName").MaxLength, 255);
  // Without a name there is nothing to store, so OK stays disabled until the first character.
  EXPECT_FALSE(Enabled("btnOK"));
  EXPECT_FALSE(F().Control("cbCreateNameAutomatically").Visible);
  for (const char* box : kWeekdayBoxes) EXPECT_TRUE(Box(box).Checked()) << box;
  EXPECT_EQ(Box("cbMon").Caption, "&Mon");
  EXPECT_EQ(Box("cbTheWholeDay").Caption, "&All day");
  EXPECT_TRUE(Box("cbTheWholeDay").Checked());
  // The whole day is the default, and while it is ticked the sections do not count, so both grids
  // are locked.
  EXPECT_FALSE(Enabled("dgSections1"));
  EXPECT_FALSE(Enabled("dgSections2"));
  for (const char* radio : {"rbAndHolidays", "rbExceptHolidays", "rbAndVacations", "rbExceptVacations"})
    EXPECT_TRUE(Enabled(radio)) << radio;
  EXPECT_TRUE(F().Get<TRadioButtonState>("rbAndHolidays").Checked);
  EXPECT_TRUE(F().Get<TRadioButtonState>("rbAndVacations").Checked);
  EXPECT_TRUE(Enabled("cbAllHolidays"));
  EXPECT_TRUE(Enabled("clbHolidays"));
  // Sorted by name, although the model holds them in the order of their ids 1, 3, 5.
  EXPECT_EQ(Captions("clbHolidays"), (std::vector<std::string>{"Christmas Day", "Easter Monday", "New Year"}));
  EXPECT_EQ(Captions("clbVacations"), (std::vector<std::string>{"Autumn", "Summer"}));
  // Sorting must move the link to the holiday along with the caption; otherwise a tick would be
  // stored under another holiday's id.
  EXPECT_EQ(static_cast<const THoliday*>(ItemNamed("clbHolidays", "Easter Monday").Data)->HolidayID, 3);
  // The hour labels of the two halves of the day.
  const auto& second = F().Get<TCellGridState>("dgSections2");
  // Twelve hours need thirteen marks, since the end of the last hour has one too. It stands at
  // column 48, one past the last column 47.
  ASSERT_EQ(second.ColumnMarks.size(), 13u);
  EXPECT_EQ(second.ColumnMarks.front().Text, "12:00");
  EXPECT_EQ(second.ColumnMarks.back().Text, "24:00");
  EXPECT_EQ(second.ColumnMarks.back().Col, 48);
  EXPECT_EQ(F().Get<TCellGridState>("dgSections1").ColumnMarks[1].Text, "1:00");
  EXPECT_EQ(second.CellWidth, 8);
  EXPECT_EQ(second.CellHeight, 16);
  // Column 47 of the second half is section 95, and 95 * 15 minutes is 23:45.
  EXPECT_EQ(second.CellHint(47, 0), "23:45 - 24:00");

  TypeName("Day");
  EXPECT_TRUE(Enabled("btnOK"));
  TypeName("");
  EXPECT_FALSE(Enabled("btnOK"));
}

TEST_F(TimeRangeEditor, WithoutHolidaysOrVacationsTheirRadioButtonsAndAllBoxesStayDisabled) {
  TTimeRanges empty;
  form = std::make_unique<TTimeRangeSettingsModel>(empty, fresh, false);
  // The form is only created, not shown: these boxes are already disabled at that point.
  form->Create();
  for (const char* name : {"rbAndHolidays", "rbExceptHolidays", "rbAndVacations", "rbExceptVacations", "cbAllHolidays",
                           "cbAllVacations"})
    EXPECT_FALSE(Enabled(name)) << name;
}

TEST_F(TimeRangeEditor, AnExistingTimeRangeShowsItsValuesAndTheRulesFollowThem) {
  night->AutoName = true;
  // With no weekday left there are no days to add holidays to or except them from, so the four
  // radio buttons are disabled. One weekday clicked on below enables them again.
  for (bool& day : night->Weekdays) day = false;
  // Taking all holidays locks the single list, yet the tick for id 5 is still shown, so it is
  // there again when the box is cleared.
  night->AllHolidays = true;
  night->ExceptVacations = true;
  night->VacationIDs.Insert(4);
  night->HolidayIDs.Insert(5);
  night->WholeDay = false;
  // Section 2 is column 2 of the first grid, 0:30 to 0:45, and the one coloured cell in the check
  // below.
  night->DaySections.Set(2);
  Open(*night, true);
  EXPECT_EQ(F().Get<TEditState>("edtName").Text, "Night");
  EXPECT_TRUE(Enabled("btnOK"));
  EXPECT_FALSE(Enabled("edtName"));  // the name is made automatically
  for (const char* box : kWeekdayBoxes) EXPECT_FALSE(Box(box).Checked()) << box;
  for (const char* radio : {"rbAndHolidays", "rbExceptHolidays", "rbAndVacations", "rbExceptVacations"})
    EXPECT_FALSE(Enabled(radio)) << radio;
  EXPECT_TRUE(F().Get<TRadioButtonState>("rbExceptVacations").Checked);
  EXPECT_FALSE(F().Get<TRadioButtonState>("rbAndVacations").Checked);
  EXPECT_FALSE(Enabled("clbHolidays"));
  EXPECT_TRUE(Enabled("clbVacations"));
  EXPECT_TRUE(ItemNamed("clbVacations", "Autumn").Checked);
  EXPECT_FALSE(ItemNamed("clbVacations", "Summer").Checked);
  EXPECT_TRUE(ItemNamed("clbHolidays", "Christmas Day").Checked);
  EXPECT_TRUE(Enabled("dgSections1"));
  EXPECT_EQ(F().Get<TCellGridState>("dgSections1").CellColour(2, 0), TColour::Green);
  EXPECT_EQ(F().Get<TCellGridState>("dgSections1").CellColour(3, 0), TColour::Default);

  form->Click("cbTue");
  EXPECT_TRUE(Enabled("rbExceptHolidays"));
  EXPECT_FALSE(form->Click("cbCreateNameAutomatically"));  // hidden: the user never reaches it
  // Unticks the box that was set above and opens the holiday list; the next click does the reverse
  // for vacations.
  form->Click("cbAllHolidays");
  EXPECT_TRUE(Enabled("clbHolidays"));
  form->Click("cbAllVacations");
  EXPECT_FALSE(Enabled("clbVacations"));
  // The whole day greys both grids: set sections in the inactive caption colour.
  form->Click("cbTheWholeDay");
  const auto& grid = F().Get<TCellGridState>("dgSections1");
  EXPECT_FALSE(grid.Enabled);
  // The set section stays recognisable in the locked grid, so the user sees what returns when the
  // whole day is switched off.
  EXPECT_EQ(grid.CellColour(2, 0), TColour::InactiveCaption);
  EXPECT_EQ(grid.CellColour(3, 0), TColour::ButtonFace);
  EXPECT_EQ(F().Get<TCellGridState>("dgSections2").CellColour(0, 0), TColour::ButtonFace);
}

// A name typed for a new time range or for Night, and what OK makes of it.
struct TNameCase {
  const char* Title;
  bool EditNight;           // Night is edited; else a new time range
  const char* Typed;
  const char* Error;        // "" when accepted
  const char* Shown;        // the edit's text after OK
  const char* Stored;       // the time range's name after OK
};

// Names the failing case by its title instead of the bytes of the struct.
void PrintTo(const TNameCase& c, std::ostream* out) { *out << c.Title; }

class TimeRangeNames : public TimeRangeEditor, public testing::WithParamInterface<TNameCase> {};

TEST_P(TimeRangeNames, OkTrimsTheNameAndRefusesDuplicatesAndTheRestOfTime) {
  const TNameCase& c = GetParam();
  // A reference, so the check of Stored looks at the very time range that the form writes to.
  TTimeRange& range = c.EditNight ? *night : fresh;
  Open(range, c.EditNight);
  TypeName(c.Typed);
  // An empty Error means that the name is accepted. No message is announced then, and an
  // unexpected one fails in TearDown.
  if (*c.Error) dialogs.ExpectMessage("TaviSet", c.Error, ModalResult::Ok);
  EXPECT_EQ(Ok(), *c.Error == 0);
  // The trimmed name is put into the field before it is checked, so it is shown even after a
  // refusal, while the time range keeps its old name.
  EXPECT_EQ(F().Get<TEditState>("edtName").Text, c.Shown);
  EXPECT_EQ(range.Name, c.Stored);
  if (*c.Error) {
    // The cursor goes back to the name so that the user can correct it at once.
    EXPECT_EQ(F().ActiveControl, "edtName");
    EXPECT_EQ(dialogs.Messages().back().Type, TMessageType::Error);
    EXPECT_FALSE(form->Changed());
  } else {
    EXPECT_EQ(form->ModalResult(), ModalResult::Ok);
  }
}

// Names of other time ranges are compared without case, and the edited one is left out, so Night
// may become NIGHT but a new time range may not. The reserved "rest of time" is compared with
// case: with a capital R it passes. Trimming comes first, as " rest of time " is refused, and
// takes off tabs and control characters as well as blanks. The bytes C3 A4 are one letter in UTF-8
// and must survive the trimming.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimeRangeNames,
    testing::Values(TNameCase{"RenameInOtherCase", true, "NIGHT", "", "NIGHT", "NIGHT"},
                    TNameCase{"NewNameOfAnother", false, "NIGHT", kDuplicate, "NIGHT", ""},
                    TNameCase{"RenameToAnother", true, "Day", "", "Day", "Day"},
                    TNameCase{"RestOfTime", false, "rest of time", kDuplicate, "rest of time", ""},
                    TNameCase{"RestOfTimeCapital", false, "Rest of time", "", "Rest of time", "Rest of time"},
                    TNameCase{"Blanks", false, "  Night2 ", "", "Night2", "Night2"},
                    TNameCase{"ControlCharacters", false, "\t Night3\x01 ", "", "Night3", "Night3"},
                    TNameCase{"TrimmedShownWhenRefused", false, " Night  ", kDuplicate, "Night", ""},
                    TNameCase{"RestOfTimeTrimmed", true, " rest of time ", kDuplicate, "rest of time", "Night"},
                    TNameCase{"UmlautsKept", false, " Nacht\xC3\xA4 ", "", "Nacht\xC3\xA4", "Nacht\xC3\xA4"}),
    [](const testing::TestParamInfo<TNameCase>& info) { return std::string(info.param.Title); });

TEST_F(TimeRangeEditor, ANameOfBlanksIsNoNameAndStoresNothing) {
  Open(fresh, false);
  TypeName("   ");
  // The rule for the button only looks for any text, so three blanks enable it. OK trims them to
  // nothing, stays open without a message and is disabled again.
  EXPECT_TRUE(Enabled("btnOK"));
  EXPECT_FALSE(Ok());
  EXPECT_EQ(F().Get<TEditState>("edtName").Text, "");
  EXPECT_FALSE(Enabled("btnOK"));
  EXPECT_EQ(F().ActiveControl, "edtName");
  EXPECT_FALSE(form->Changed());
}

TEST_F(TimeRangeEditor, HolidaysAloneMakeActiveDaysAndTheExceptFlagsFollowTheButtonsAsTheyStand) {
  // Set before opening, so that rbExceptHolidays is already chosen when the buttons get locked.
  night->ExceptHolidays = true;
  Open(*night, true);
  // The weekdays start ticked, so one click each clears them all and locks the radio buttons.
  for (const char* box : kWeekdayBoxes) form->Click(box);
  for (const char* radio : {"rbAndHolidays", "rbExceptHolidays", "rbAndVacations", "rbExceptVacations"})
    EXPECT_FALSE(Enabled(radio)) << radio;
  // One ticked holiday is enough as an active day; no weekday is needed.
  ItemNamed("clbHolidays", "Easter Monday").Checked = true;
  form->Click("cbTheWholeDay");
  // Column 30 is 7:30 to 7:45, the one active time after the whole day was switched off.
  Drag("dgSections1", TMouseButton::Left, {30});
  EXPECT_TRUE(Ok());
  EXPECT_TRUE(form->Changed());
  for (const char* radio : {"rbAndHolidays", "rbExceptHolidays", "rbAndVacations", "rbExceptVacations"})
    EXPECT_FALSE(Enabled(radio)) << radio;
  for (bool day : night->Weekdays) EXPECT_FALSE(day);
  // OK takes the flag from the button's choice, not from whether it is enabled; a locked button
  // must not reset the exception.
  EXPECT_TRUE(night->ExceptHolidays);
  EXPECT_FALSE(night->ExceptVacations);
  EXPECT_FALSE(night->WholeDay);
  EXPECT_TRUE(night->HolidayIDs.Contains(3));
  EXPECT_TRUE(night->DaySections.Test(30));
}

TEST_F(TimeRangeEditor, TheWholeDayWithoutSectionsIsAcceptedAndKeepsTheSectionsSetBefore) {
  Open(fresh, false);
  TypeName("Always");
  // With the whole day ticked the missing sections are no reason to refuse.
  EXPECT_TRUE(Ok());  // whole day, no section
  EXPECT_TRUE(fresh.WholeDay);

  night->WholeDay = false;
  night->DaySections.Set(3);
  night->DaySections.Set(90);
  Open(*night, true);
  // Ticks the whole day over existing sections. They are stored unchanged along with it, so that a
  // later switch back finds them.
  form->Click("cbTheWholeDay");
  EXPECT_TRUE(Ok());
  EXPECT_TRUE(form->Changed());
  EXPECT_TRUE(night->WholeDay);
  EXPECT_TRUE(night->DaySections.Test(3));
  EXPECT_TRUE(night->DaySections.Test(90));
}

// Which of days and times the time range is left with when OK is pressed.
struct TActiveCase {
  const char* Title;
  bool Weekday;
  bool AllHolidays;
  bool AllVacations;
  const char* CheckedItem;  // an item of clbHolidays or clbVacations, "" none
  bool WholeDay;
  bool Section;
  bool Accepted;
};

// Keeps failure output down to the title of the case.
void PrintTo(const TActiveCase& c, std::ostream* out) { *out << c.Title; }

class TimeRangeActive : public TimeRangeEditor, public testing::WithParamInterface<TActiveCase> {};

TEST_P(TimeRangeActive, OkNeedsAnActiveDayAndAnActiveTime) {
  const TActiveCase& c = GetParam();
  Open(*night, true);
  // Clears the seven weekdays, so each case starts without an active day and adds only what its
  // row names.
  for (const char* box : kWeekdayBoxes) form->Click(box);
  if (c.Weekday) form->Click("cbSat");
  if (c.AllHolidays) form->Click("cbAllHolidays");
  if (c.AllVacations) form->Click("cbAllVacations");
  if (*c.CheckedItem) {
    // "New Year" is the only holiday among the rows; any other caption is looked up in the
    // vacations.
    const bool holiday = std::string(c.CheckedItem) == "New Year";
    ItemNamed(holiday ? "clbHolidays" : "clbVacations", c.CheckedItem).Checked = true;
  }
  // Night starts as a whole day, so a click is needed only to switch it off. The grids take the
  // mouse only then, which is why rows with a section have WholeDay false.
  if (!c.WholeDay) form->Click("cbTheWholeDay");
  // Column 5 of the second grid is section 53, 13:15 to 13:30.
  if (c.Section) Drag("dgSections2", TMouseButton::Left, {5});
  if (!c.Accepted) dialogs.ExpectMessage("TaviSet", kNoActiveTimes, ModalResult::Ok);
  EXPECT_EQ(Ok(), c.Accepted);
  if (!c.Accepted) {
    // The weekdays are the first place to repair the entry, so the focus goes to Monday, not to
    // the name.
    EXPECT_EQ(F().ActiveControl, "cbMon");
    EXPECT_TRUE(night->Weekdays[1]);  // nothing stored
    EXPECT_TRUE(night->WholeDay);
  }
}

// Both halves are needed: a day without a time and a time without a day are refused alike. A
// weekday, all holidays, all vacations or a single listed day will do as the day; the whole day or
// one section as the time.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimeRangeActive,
    testing::Values(TActiveCase{"NoDayNoTime", false, false, false, "", false, false, false},
                    TActiveCase{"NoDay", false, false, false, "", true, false, false},
                    TActiveCase{"NoTime", true, false, false, "", false, false, false},
                    TActiveCase{"WeekdayAndSection", true, false, false, "", false, true, true},
                    TActiveCase{"AllHolidays", false, true, false, "", true, false, true},
                    TActiveCase{"AllVacations", false, false, true, "", true, false, true},
                    TActiveCase{"OneVacation", false, false, false, "Summer", false, true, true},
                    TActiveCase{"OneHolidayNoTime", false, false, false, "New Year", false, false, false}),
    [](const testing::TestParamInfo<TActiveCase>& info) { return std::string(info.param.Title); });

TEST_F(TimeRangeEditor, EditTimeRangeIsTrueOnlyForAnOkThatChangedSomething) {
  // OK with nothing touched closes the dialog but is no change, so the caller gets false.
  dialogs.ExpectModal("TTimeRangeSettingsForm", [](TFormPresenter& f) { f.Click("btnOK"); });
  EXPECT_FALSE(EditTimeRange(model, *night, true));
  dialogs.ExpectModal("TTimeRangeSettingsForm", [](TFormPresenter& f) {
    f.Click("cbWed");
    f.Click("btnCancel");
  });
  EXPECT_FALSE(EditTimeRange(model, *night, true));
  EXPECT_TRUE(night->Weekdays[3]);
  dialogs.ExpectModal("TTimeRangeSettingsForm", [](TFormPresenter& f) {
    f.Click("cbWed");
    f.Click("btnOK");
  });
  EXPECT_TRUE(EditTimeRange(model, *night, true));
  EXPECT_FALSE(night->Weekdays[3]);
  // A refused OK keeps the dialog open; closing it then is no change.
  dialogs.ExpectModal("TTimeRangeSettingsForm", [](TFormPresenter& f) {
    // Wednesday is off by now, so this click ticks it again. The next one leaves no active time,
    // OK is refused, and the ticked Wednesday must not reach the time range.
    f.Click("cbWed");
    f.Click("cbTheWholeDay");
    f.Click("btnOK");
    f.Close(ModalResult::Cancel);
  });
  // Has to be announced before EditTimeRange, since the script and the refusal both run inside
  // that call.
  dialogs.ExpectMessage("TaviSet", kNoActiveTimes, ModalResult::Ok);
  EXPECT_FALSE(EditTimeRange(model, *night, true));
  EXPECT_FALSE(night->Weekdays[3]);
}

TEST_F(TimeRangeEditor, SlowDragsSetAndClearOneColumnPerMouseEventAndJumpedColumnsKeepTheirState) {
  night->WholeDay = false;
  Open(*night, true);
  // One move per column, as in a slow drag, so no column is skipped.
  Drag("dgSections1", TMouseButton::Left, Range(10, 20));
  EXPECT_EQ(SetSections(), Range(10, 20));
  EXPECT_EQ(F().Get<TCellGridState>("dgSections1").CellColour(20, 0), TColour::Green);
  // The release must end the painting and give the mouse back; otherwise later moves would go on
  // changing sections.
  EXPECT_FALSE(form->FirstGrid().Painting());
  EXPECT_FALSE(F().Get<TCellGridState>("dgSections1").MouseCapture);

  // A right drag that jumps from 10 to 15 clears only those two.
  Drag("dgSections1", TMouseButton::Right, {10, 15});
  // What remains of 10 to 20 once 10 and 15 are cleared: 11 to 14 and 16 to 20. Painting acts on
  // the column of each mouse event and fills no gap between two of them.
  std::vector<int> left = Range(11, 14);
  for (int s : Range(16, 20)) left.push_back(s);
  EXPECT_EQ(SetSections(), left);
  Drag("dgSections1", TMouseButton::Right, Range(10, 20));
  EXPECT_EQ(SetSections(), std::vector<int>());
  // A left jump sets the two ends only.
  Drag("dgSections1", TMouseButton::Left, {10, 15});
  EXPECT_EQ(SetSections(), (std::vector<int>{10, 15}));
  EXPECT_FALSE(night->DaySections.Test(10));  // the time range only gets them on OK
  EXPECT_TRUE(Ok());
  // Goes through the whole day, so a section stored by mistake is noticed as well as a missing
  // one.
  for (int s = 0; s < DAY_SECTION_COUNT; ++s) EXPECT_EQ(night->DaySections.Test(s), s == 10 || s == 15) << s;
}

TEST_F(TimeRangeEditor, ADragOutsideTheColumnsKeepsTheLastColumnAndOnlyTheReleaseEndsIt) {
  night->WholeDay = false;
  Open(*night, true);
  const char* grid = "dgSections2";
  // Column 40 of the second half is section 88, and x = 40 * 8 + 3 = 323.
  ASSERT_TRUE(form->MouseDown(grid, TMouseButton::Left, {40, 0, 323, 5}));
  EXPECT_TRUE(F().Get<TCellGridState>(grid).MouseCapture);
  form->MouseMove(grid, {-1, -1, 500, -20});  // outside: column 40 stays current
  EXPECT_EQ(F().Get<TCellGridState>(grid).Col, 40);
  // The drag goes on after the pointer has been outside, and column 41 adds section 89.
  form->MouseMove(grid, {41, 0, 331, 5});
  form->MouseUp(grid, TMouseButton::Left, {41, 0, 331, 5});
  form->MouseMove(grid, {43, 0, 347, 5});  // after the release: nothing
  EXPECT_EQ(SetSections(), (std::vector<int>{88, 89}));
  EXPECT_FALSE(F().Get<TCellGridState>(grid).MouseCapture);
  // Other buttons neither paint nor capture.
  ASSERT_TRUE(form->MouseDown(grid, TMouseButton::Middle, {2, 0, 19, 5}));
  // After a middle press a move must not paint, although the press itself was taken by the grid.
  form->MouseMove(grid, {3, 0, 27, 5});
  EXPECT_EQ(SetSections(), (std::vector<int>{88, 89}));
  EXPECT_FALSE(F().Get<TCellGridState>(grid).MouseCapture);
  // The disabled grids of the whole day take no press.
  form->Click("cbTheWholeDay");
  // A disabled grid answers false, which is why Drag insists on true for its press.
  EXPECT_FALSE(form->MouseDown(grid, TMouseButton::Left, {0, 0, 3, 5}));
  EXPECT_EQ(SetSections(), (std::vector<int>{88, 89}));
}

TEST_F(TimeRangeEditor, SpaceTogglesTheCurrentColumnAndTheArrowsMoveIt) {
  night->WholeDay = false;
  Open(*night, true);
  form->Focus("dgSections2");
  // Puts the current column on 47 without painting; section 95 is set only by the space key.
  ASSERT_TRUE(form->SelectCell("dgSections2", 47, 0));
  int key = VirtualKey::Space;
  int character = ' ';
  form->Key("dgSections2", key, character);
  EXPECT_EQ(SetSections(), std::vector<int>{95});
  // The arrow moves to column 46 and leaves section 95 alone. The variables are filled again
  // before a press because the form may change them.
  key = VirtualKey::Left;
  character = 0;
  form->Key("dgSections2", key, character);
  key = VirtualKey::Space;
  character = ' ';
  form->Key("dgSections2", key, character);
  EXPECT_EQ(SetSections(), (std::vector<int>{94, 95}));
  // A second space in the same column clears section 94, so the key toggles where the mouse
  // buttons set or clear.
  key = VirtualKey::Space;
  form->Key("dgSections2", key, character);
  EXPECT_EQ(SetSections(), std::vector<int>{95});
  EXPECT_EQ(F().Get<TCellGridState>("dgSections2").CellColour(47, 0), TColour::Green);
}

TEST_F(TimeRangeEditor, OkWritesTheFieldsThatDifferAndTheStoredWednesdayKeepsItsKeyName) {
  Open(*night, true);
  form->Click("cbWed");
  form->Click("cbTheWholeDay");
  // Sections 0 and 1 are the two lowest bits of the first stored number: 1 + 2 = 3.
  Drag("dgSections1", TMouseButton::Left, {0, 1});
  // Section 95 goes into the second number, which begins with section 64: 95 - 64 = 31, the bit
  // checked at the end.
  Drag("dgSections2", TMouseButton::Left, {47});
  form->Click("rbExceptVacations");
  EXPECT_TRUE(Ok());
  EXPECT_TRUE(form->Changed());
  EXPECT_FALSE(night->Weekdays[3]);
  EXPECT_TRUE(night->ExceptVacations);
  EXPECT_FALSE(night->WholeDay);

  TQsmRegNode node("1");
  night->WriteValues(node);
  // Starts as true, so the false expected below can only come from the node.
  bool wednesday = true;
  // The Wednesday flag is stored under exactly this key. Settings are found again by it, so
  // WriteValues has to keep the spelling and add no second key.
  EXPECT_TRUE(node.ReadBool("Wednesay", wednesday));
  EXPECT_FALSE(wednesday);
  EXPECT_FALSE(node.ValueExists("Wednesday"));
  int64_t first = 0, second = 0;
  ASSERT_TRUE(node.ReadInt64("DaySections1", first));
  ASSERT_TRUE(node.ReadInt64("DaySections2", second));
  EXPECT_EQ(first, 3);
  EXPECT_EQ(second, int64_t{1} << 31);  // section 95
}

TEST_F(TimeRangeEditor, AnUncheckedHolidayLeavesTheIdListAndComesBackInSortedPlace) {
  for (int64_t id : {1, 3, 5}) night->HolidayIDs.Insert(id);
  night->VacationIDs.Insert(2);
  Open(*night, true);
  // The list item stands for id 3; clearing it must take out just this id and close the gap, so 5
  // moves to index 1.
  ItemNamed("clbHolidays", "Easter Monday").Checked = false;
  ItemNamed("clbVacations", "Summer").Checked = false;
  ItemNamed("clbVacations", "Autumn").Checked = true;
  EXPECT_TRUE(Ok());
  EXPECT_TRUE(form->Changed());
  ASSERT_EQ(night->HolidayIDs.Count(), 2);
  EXPECT_EQ(night->HolidayIDs.GetAt(0), 1);
  EXPECT_EQ(night->HolidayIDs.GetAt(1), 5);
  ASSERT_EQ(night->VacationIDs.Count(), 1);
  EXPECT_EQ(night->VacationIDs.GetAt(0), 4);

  // A new form reads the ids from the time range again, which shows that the cleared tick was
  // stored.
  Open(*night, true);
  EXPECT_FALSE(ItemNamed("clbHolidays", "Easter Monday").Checked);
  ItemNamed("clbHolidays", "Easter Monday").Checked = true;
  EXPECT_TRUE(Ok());
  ASSERT_EQ(night->HolidayIDs.Count(), 3);
  EXPECT_EQ(night->HolidayIDs.GetAt(0), 1);
  // The ids are kept in ascending order, so 3 comes back between 1 and 5 and not at the end.
  EXPECT_EQ(night->HolidayIDs.GetAt(1), 3);
  EXPECT_EQ(night->HolidayIDs.GetAt(2), 5);
}

}  // namespace
