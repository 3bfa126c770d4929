// The time range check over a time model built in memory, with the fixed
// de_DE regional settings: which time range it finds at a moment, how it
// shows the moment, and what it refuses.
#include "setup/calendar/time_range_check.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dialogs/common/form_registry.h"
#include "dialogs/common/regional_settings.h"
#include "dialogs/common/scripted_dialog_services.h"
#include "setup/calendar/calendar_forms.h"
#include "setup/calendar/tests/calendar_fixture.h"
#include "setup/toolkit/current_setup.h"
#include "setupmodel/server_setup.h"

namespace {

// SetUp opens the form over an empty model and the tests fill the model afterwards. That works
// because the form gets a function returning the model and searches its contents as they are at
// each Find. Tests that change the regional settings must leave a living object set when they end.
class TimeRangeCheck : public testing::Test {
 protected:
  TTimeRanges model;
  TScriptedDialogServices dialogs;
  TFixedRegionalSettings german{"de_DE"};
  const IRegionalSettings* former = nullptr;
  std::unique_ptr<TTimeRangeCheckModel> form;

  void SetUp() override {
    // The settings are shared beyond this fixture, so the former ones are kept for TearDown. It
    // must put them back before the member german is destroyed, or the shared pointer would
    // outlive its object.
    former = SetRegionalSettings(&german);
    Open(std::make_unique<TTimeRangeCheckModel>([this] { return &model; }));
  }
  void TearDown() override {
    SetRegionalSettings(former);
    EXPECT_EQ(dialogs.Problems(), "");
  }
  // Takes ownership and replaces the form of an earlier call.
  void Open(std::unique_ptr<TTimeRangeCheckModel> check) {
    form = std::move(check);
    form->Create();
    form->BeginShow(true);
  }
  std::string Text(const char* edit) { return form->Form().Get<TEditState>(edit).Text; }
  void Enter(const char* edit, const std::string& text) {
    auto& field = form->Form().Get<TEditState>(edit);
    // With the cursor at the end, one backspace per character empties the field before the new
    // text is typed. Typing, unlike setting Text, is subject to the field's MaxLength.
    field.SelStart = static_cast<int>(field.Text.size());
    form->Type(edit, std::string(field.Text.size(), '\b') + text);
  }
  // The active time range at the moment, found by Enter in the time field.
  std::string Find(const std::string& date, const std::string& time) {
    Enter("edtDate", date);
    Enter("edtTime", time);
    // The default button is btnFind, so Enter in the time field starts the search. After a refusal
    // the returned text is still that of the last successful search.
    int key = VirtualKey::Return;
    int character = KeyChar::Return;
    form->Key("edtTime", key, character);
    return Text("edtTimeRange");
  }
  // Monday to Friday, the sections of the hours from..to (exclusive).
  TTimeRange* Workdays(int64_t id, const std::string& name, int from, int to) {
    TTimeRange* range = AddTimeRange(model, id, name);
    // Weekdays starts with Sunday, so 0 and 6 are the weekend. The other days stay as AddTimeRange
    // set them.
    range->Weekdays[0] = range->Weekdays[6] = false;
    range->WholeDay = false;
    // An hour has four sections of 15 minutes: 8 to 12 sets 32 to 47. Section 48, which begins at
    // 12:00, stays clear.
    for (int s = from * 4; s < to * 4; ++s) range->DaySections.Set(s);
    return range;
  }
};

TEST_F(TimeRangeCheck, OpensEmptyWithItsFieldsAndButtons) {
  const TFormState& f = form->Form();
  EXPECT_EQ(f.Caption, "Time range priority check  - highest to lowest ");
  EXPECT_EQ(f.DefaultButton, "btnFind");
  EXPECT_EQ(f.CancelButton, "btnClose");
  EXPECT_EQ(f.Get<TEditState>("edtDate").MaxLength, 10);
  EXPECT_EQ(f.Get<TEditState>("edtTime").MaxLength, 5);
  // The two result fields cannot be edited and are skipped by Tab, so the user moves only between
  // date, time and buttons.
  for (const char* result : {"edtDateTime", "edtTimeRange"}) {
    EXPECT_TRUE(f.Get<TEditState>(result).ReadOnly) << result;
    EXPECT_FALSE(f.Get<TEditState>(result).TabStop) << result;
  }
  for (const char* edit : {"edtDate", "edtTime", "edtDateTime", "edtTimeRange"}) EXPECT_EQ(Text(edit), "") << edit;
  form->Click("btnClose");
  EXPECT_FALSE(form->IsShowing());
}

TEST_F(TimeRangeCheck, WithoutTimeRangesEveryValidMomentIsTheRestOfTime) {
  for (const char* time : {"00:00", "09:30", "23:59"}) EXPECT_EQ(Find("01.01.2024", time), "rest of time") << time;
  // 2024 is a leap year, so 29 February must pass the date check.
  EXPECT_EQ(Find("29.02.2024", "12:00"), "rest of time");
}

TEST_F(TimeRangeCheck, AHolidayExceptedFromTheWorkdaysIsTheRestOfTimeAndTheSectionsEndAtNoon) {
  THoliday* easterMonday = AddHoliday(model, 0, "Easter Monday");
  easterMonday->HolidayType = HOLIDAY_EASTER;
  // The offset counts days from Easter Sunday, 20 April in 2025, so 1 gives the 21st.
  easterMonday->EasterOffset = 1;
  TTimeRange* mornings = Workdays(1, "Mornings", 8, 12);
  // The holiday counts as an exception only with its id listed below; here that id is 0, which is
  // an ordinary id for a holiday.
  mornings->ExceptHolidays = true;
  mornings->HolidayIDs.Insert(0);
  EXPECT_EQ(Find("21.04.2025", "09:00"), "rest of time");  // Easter Monday 2025
  EXPECT_EQ(Find("22.04.2025", "09:00"), "Mornings");
  EXPECT_EQ(Text("edtDateTime"), "22.04.2025 09:00:00");
  EXPECT_EQ(Find("22.04.2025", "11:59"), "Mornings");  // section 47
  EXPECT_EQ(Find("22.04.2025", "12:00"), "rest of time");
  // 07:59 lies in section 31, just before the first one set, as 12:00 lies in the one just after
  // the last.
  EXPECT_EQ(Find("22.04.2025", "07:59"), "rest of time");
  EXPECT_EQ(Find("26.04.2025", "09:00"), "rest of time");  // a Saturday
  EXPECT_EQ(Find("28.04.2025", "09:00"), "Mornings");      // an ordinary Monday
}

TEST_F(TimeRangeCheck, OfTwoTimeRangesCoveringTheMomentTheFirstInTheListIsShown) {
  // Early covers sections 24 to 39 and Office 32 to 67. At 09:00, section 36, both match and the
  // list order decides; at 10:00, section 40, only Office is left.
  TTimeRange* early = Workdays(1, "Early", 6, 10);
  TTimeRange* office = Workdays(2, "Office", 8, 17);
  EXPECT_EQ(Find("06.01.2025", "09:00"), "Early");  // a Monday
  EXPECT_EQ(Find("06.01.2025", "10:00"), "Office");
  // Office moved up in the list.
  TTimeRange* first = model.TimeRanges.RemoveAt(0);
  TTimeRange* second = model.TimeRanges.RemoveAt(0);
  ASSERT_EQ(first, early);
  ASSERT_EQ(second, office);
  // The list keeps its items sorted by Order, so the values are swapped while both are outside it.
  // Early is inserted first and Office is still found first. RemoveAt hands the objects back
  // undeleted, which is why they can be inserted again.
  std::swap(early->Order, office->Order);
  model.TimeRanges.Insert(early);
  model.TimeRanges.Insert(office);
  EXPECT_EQ(Find("06.01.2025", "09:00"), "Office");
}

TEST_F(TimeRangeCheck, AWholeDayTimeRangeCoversTheFirstAndTheLastMinuteOfItsDays) {
  // A new time range covers the whole day without any section set, so only the weekdays have to be
  // narrowed. 5 January 2025 is a Sunday, the 4th a Saturday.
  TTimeRange* sundays = AddTimeRange(model, 7, "Sundays");
  for (bool& day : sundays->Weekdays) day = false;
  sundays->Weekdays[0] = true;
  for (const char* time : {"00:00", "23:59"}) EXPECT_EQ(Find("05.01.2025", time), "Sundays") << time;
  EXPECT_EQ(Find("04.01.2025", "23:59"), "rest of time");
}

TEST_F(TimeRangeCheck, BothExceptFlagsMakeAHolidayInactiveButNotAVacationThatIsNoHoliday) {
  THoliday* newYear = AddHoliday(model, 0, "New Year");
  newYear->FixedDay = 1;
  newYear->FixedMonth = 1;
  // The numbers are month and day of the start, then of the end: 1 to 10 January. Both dates below
  // lie in this vacation, but only the 1st is a holiday too.
  AddVacation(model, 0, "Winter", 1, 1, 1, 10);
  TTimeRange* always = AddTimeRange(model, 1, "Always");
  always->ExceptHolidays = always->ExceptVacations = true;
  always->AllHolidays = always->AllVacations = true;
  EXPECT_EQ(Find("01.01.2025", "10:00"), "rest of time");
  EXPECT_EQ(Find("02.01.2025", "10:00"), "Always");
}

// A wrong date or time: its message, the focus on its field, the results unchanged.
struct TRefusal {
  const char* Name;
  const char* Date;
  const char* Time;
  const char* Message;
  const char* Focus;
};

// GoogleTest finds this overload by the argument's type and prints the case in readable form when
// it fails.
void PrintTo(const TRefusal& c, std::ostream* out) { *out << c.Name << " (\"" << c.Date << "\" \"" << c.Time << "\")"; }

class TimeRangeCheckRefusals : public TimeRangeCheck, public testing::WithParamInterface<TRefusal> {};

TEST_P(TimeRangeCheckRefusals, LeaveTheResultsAsTheyWere) {
  // The successful search first puts known values into the result fields; with empty ones the test
  // could not tell "unchanged" from "cleared".
  AddTimeRange(model, 1, "Always");
  ASSERT_EQ(Find("22.04.2025", "09:00"), "Always");
  dialogs.ExpectMessage("TaviSet", GetParam().Message, ModalResult::Ok);
  Find(GetParam().Date, GetParam().Time);
  // The scripted services keep the messages shown, so the kind of the last one can be checked
  // after the fact.
  EXPECT_EQ(dialogs.Messages().back().Type, TMessageType::Error);
  EXPECT_EQ(form->Form().ActiveControl, GetParam().Focus);
  EXPECT_EQ(Text("edtDateTime"), "22.04.2025 09:00:00");
  EXPECT_EQ(Text("edtTimeRange"), "Always");
  EXPECT_TRUE(form->IsShowing());
}

// The last case has both fields wrong and expects the date message, which fixes the order: date
// first, then time. The Name values become part of the test names, where GoogleTest allows no
// blanks or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimeRangeCheckRefusals,
    testing::Values(TRefusal{"HourTwentyFour", "22.04.2025", "24:00", "Invalid time value!", "edtTime"},
                    TRefusal{"TimeWithLetter", "22.04.2025", "9h", "Invalid time value!", "edtTime"},
                    TRefusal{"NoTime", "22.04.2025", "", "Invalid time value!", "edtTime"},
                    TRefusal{"NoSuchDay", "31.02.2018", "09:00", "Invalid date value!", "edtDate"},
                    TRefusal{"IsoDate", "2025-04-22", "09:00", "Invalid date value!", "edtDate"},
                    TRefusal{"NoDateBeforeWrongTime", "", "24:00", "Invalid date value!", "edtDate"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(TimeRangeCheck, TypedSecondsStopAtTheFieldsLengthAndTheMomentShowsZeroSeconds) {
  // Eight characters are typed into a field that holds five, so ":42" is dropped and the moment
  // gets zero seconds.
  Enter("edtTime", "09:15:42");
  EXPECT_EQ(Text("edtTime"), "09:15");
  // The X would be the eleventh character of a field that holds ten.
  Enter("edtDate", "22.04.2025X");
  EXPECT_EQ(Text("edtDate"), "22.04.2025");
  form->Click("btnFind");
  EXPECT_EQ(Text("edtDateTime"), "22.04.2025 09:15:00");
  EXPECT_EQ(Text("edtTimeRange"), "rest of time");
}

TEST_F(TimeRangeCheck, InATwelveHourLocaleTheFiveCharactersTakeATimeOnTheTwentyFourHourClock) {
  TFixedRegionalSettings english("en_US");
  SetRegionalSettings(&english);
  TTimeRange* evenings = Workdays(1, "Evenings", 18, 22);
  // 26 April 2025 is a Saturday, which Workdays leaves out.
  evenings->Weekdays[6] = true;
  // The hours 18 to 22 are sections 72 to 87, and 21:30 is section 86. Without an AM or PM mark
  // 9:30 is read as morning, section 38, although the result is shown in the twelve-hour form.
  EXPECT_EQ(Find("4/26/2025", "21:30"), "Evenings");
  EXPECT_EQ(Text("edtDateTime"), "4/26/2025 9:30:00 PM");
  EXPECT_EQ(Find("4/26/2025", "9:30"), "rest of time");
  EXPECT_EQ(Text("edtDateTime"), "4/26/2025 9:30:00 AM");
  dialogs.ExpectMessage("TaviSet", "Invalid time value!", ModalResult::Ok);
  Find("4/26/2025", "24:00");
  dialogs.ExpectMessage("TaviSet", "Invalid date value!", ModalResult::Ok);
  Find("26.04.2025", "21:30");  // a German date is no date here
  // The object english ends with this test, so the fixture's settings go back before that;
  // TearDown then restores the former ones.
  SetRegionalSettings(&german);
}

TEST_F(TimeRangeCheck, TheRegisteredCheckSearchesTheCurrentSetupAndOpensEmptyEachTime) {
  TFormRegistry registry;
  RegisterCalendarForms(registry);
  auto* check = dynamic_cast<TTimeRangeCheckModel*>(registry.Create("TTimeRangeCheckForm"));
  ASSERT_NE(check, nullptr);
  check->BeginShow(true);
  // Lets Find and Text work on the registered form. Until the release at the end two owners hold
  // it, so no step in between may leave the test early.
  form.reset(check);
  // No setup yet.
  EXPECT_EQ(Find("22.04.2025", "09:00"), "rest of time");

  // Created only after a search without a setup has answered "rest of time". The next search finds
  // the new time range without reopening, as the form asks for the current setup each time.
  CServerSetupObject setup;
  AddTimeRange(setup.TimeRanges, 4, "Everywhen");
  CurrentSetupReference() = &setup;
  EXPECT_EQ(Find("22.04.2025", "09:00"), "Everywhen");
  form->Click("btnClose");
  // The registry's form is shown again, not created anew, so opening has to clear the texts of the
  // last search.
  form->BeginShow(true);
  EXPECT_EQ(Text("edtTimeRange"), "");
  EXPECT_EQ(Text("edtDate"), "");
  // The setup is a local object; the shared reference must not point to it once the test has
  // ended.
  CurrentSetupReference() = nullptr;
  form.release();  // the registry owns it
}

}  // namespace
