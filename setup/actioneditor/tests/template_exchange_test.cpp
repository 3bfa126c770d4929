// Match templates into the action editor and back: category and type chosen,
// each parameter kind through its control, the given flags, the two range
// corrections, time stamps without time zone, caption and delay, and the
// foreign templates with the catalogues of the products' libraries.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "dialogs/common/scripted_dialog_services.h"
#include "server/match/foreign_match_actions.h"
#include "server/match/match_type_table.h"
#include "setup/actioneditor/act_aux_dlg.h"
#include "setup/actioneditor/action_editor.h"
#include "setup/actioneditor/action_type_rows.h"
#include "setup/actioneditor/foreign_grid.h"
#include "setup/actioneditor/parameter_conversions.h"
#include "setup/actioneditor/tests/mrv_handle_bytes.h"
#include "setup/toolkit/browse/tests/browse_test_setup.h"
#include "setupmodel/reg_stream.h"
#include "setupmodel/registry.h"

namespace {

// The deleter gives back one reference instead of deleting, so a THeld owns one reference and
// other holders of the template keep theirs.
struct TReleaser {
  void operator()(CMatchAction* t) const {
    if (t != nullptr) t->Release();
  }
};
using THeld = std::unique_ptr<CMatchAction, TReleaser>;

// The cast to a reference throws std::bad_cast for a template of another class, so a wrong
// template ends the test with a failure and not with a null access.
CParamMatchAction& Params(const THeld& t) { return dynamic_cast<CParamMatchAction&>(*t); }

// A template of the type with the named parameter set (given or not).
THeld WithValue(int32_t typeId, const char* name, int64_t number, bool given = true) {
  THeld t(NewMatchTemplateOfType(typeId));
  CParamMatchAction& params = Params(t);
  // IndexOf gives a negative number for a name the type does not have; the failure then names the
  // parameter.
  const int32_t i = params.IndexOf(name);
  EXPECT_GE(i, 0) << name;
  params.Value(i).Number = number;
  params.SetFixed(i, given);
  t->SetName("entry");
  return t;
}

// A template of the type with every parameter that has a row given.
THeld AllGiven(int32_t typeId, const char* caption) {
  THeld t(NewMatchTemplateOfType(typeId));
  CParamMatchAction& params = Params(t);
  // The data block has no row and so no box to check; a flag on it would not come back from the
  // controls.
  for (int32_t i = 0; i < params.ParamCount(); ++i) params.SetFixed(i, params.Param(i).Kind != EMatchKind::Block);
  t->SetName(caption);
  return t;
}

// The reference points into the template, so the template has to outlive its use.
const TMatchValue& ValueOf(const THeld& t, const char* name) { return Params(t).Value(Params(t).IndexOf(name)); }
bool Given(const THeld& t, const char* name) { return Params(t).IsFixed(Params(t).IndexOf(name)); }

// Writes the template through a registry tree into one string. Comparing two such strings covers
// whatever Save stores, without the tests listing it.
std::string Saved(const CMatchAction& t) {
  TQsmRegistry tree("Halcyra Parameters");
  t.Save(tree.Root());
  TRegMemoryStream stream;
  tree.Write(stream);
  return stream.Written();
}

// A value per parameter that its control shows, none equal to another: int64
// within 32 bits, both signs, texts with their blanks, time stamps to the
// millisecond. The data block has no value and is never given.
void GiveDistinctValues(CParamMatchAction& t, int& k, bool given) {
  // k is passed by reference and runs on through the calls, so the values also change from type to
  // type.
  for (int32_t i = 0; i < t.ParamCount(); ++i) {
    TMatchValue& v = t.Value(i);
    const TMatchParam& p = t.Param(i);
    ++k;
    switch (p.Kind) {
      // ResourceType and the letters below are shown in lists, so their values stay within 0 to 4
      // and 'A' to 'E'; others would be corrected on loading and spoil the comparison.
      case EMatchKind::Int32: v.Number = std::string(p.SavedName) == "ResourceType" ? k % 5 : 1000 + k; break;
      // Odd k gives a negative number, even k one near the upper limit: 3 becomes -3000 and 4
      // becomes 2147483643. Both survive the cut to 32 bits that the spin edit makes.
      case EMatchKind::Int64: v.Number = k % 2 != 0 ? -1000LL * k : INT32_MAX - k; break;
      case EMatchKind::Bool: v.Number = k % 2; break;
      case EMatchKind::Int8: v.Number = 'A' + k % 5; break;
      case EMatchKind::String: v.Text = " text " + std::to_string(k) + " "; break;
      case EMatchKind::DateTime:
        // The remainder keeps the time within one day of 86400000 ms; k = 1 gives 7654321, which
        // is 02:07:34.321, on day 585386.
        v.DateTime = TQsmNativeDateTime{static_cast<int32_t>(k * 7654321LL % 86400000), 584389 + 997 * k};
        break;
      case EMatchKind::Guid:
        for (int j = 0; j < 16; ++j) v.Guid.Bytes[j] = static_cast<uint8_t>(k * 16 + j);
        break;
      // continue goes straight to the next parameter of the loop and passes over SetFixed, so the
      // block is not flagged; a break would reach it.
      case EMatchKind::Block: continue;
    }
    t.SetFixed(i, given);
  }
}

// What the value controls and row boxes hold, to see that nothing changed.
std::string ControlsState(TActAuxPresenter& dialog) {
  // Values, enabled states and check marks go into one string, so two states of the dialog are
  // compared in one step and a difference shows beside the control's name.
  std::string state;
  for (const TValueCell& cell : dialog.Cells()) {
    const TControlState& c = *cell.Control;
    state += c.Name + "=";
    if (c.Kind == TControlKind::SpinEdit) state += static_cast<const TSpinEditState&>(c).Text;
    if (c.Kind == TControlKind::Edit) state += static_cast<const TEditState&>(c).Text;
    if (c.Kind == TControlKind::ComboBox) state += std::to_string(static_cast<const TComboBoxState&>(c).ItemIndex);
    if (c.Kind == TControlKind::DateTimePicker) {
      const auto& p = static_cast<const TDateTimePickerState&>(c);
      state += std::to_string(p.Date.Year) + "-" + std::to_string(p.Date.Month) + "-" + std::to_string(p.Date.Day) +
               " " + std::to_string(p.Time.Hour) + ":" + std::to_string(p.Time.Minute) + ":" +
               std::to_string(p.Time.Second) + "." + std::to_string(p.Time.Millisecond);
    }
    state += c.Enabled ? ";" : "(off);";
  }
  for (int n = 1; n <= kParamRowCount; ++n) state += dialog.CheckBox(n).Checked() ? "x" : "-";
  return state;
}

// The dialog over a test setup (user 1 is "Sysadmin"), and the steps of a test.
class TExchangeHarness : public browse_test::TBrowseTestSetup {
 public:
  TExchangeHarness() {
    dialog.SetSetup(&Model());
    dialog.Create();
    dialog.NamedActionsAllowed = true;
  }
  // Runs after each test, so problems noted by the scripted dialogs also fail a test that does not
  // ask for them.
  ~TExchangeHarness() { EXPECT_EQ(dialogs.Problems(), ""); }

  TFormState& Form() { return dialog.Form(); }
  template <class T>
  T& Get(const std::string& name) {
    return Form().Get<T>(name);
  }
  // The dialog activated with the template, as EditActionTemplate shows it.
  void Load(CMatchAction* t) {
    // The dialog gets a plain pointer; the caller keeps its reference and can still read t after
    // Ok().
    dialog.Template = t;
    dialog.BeginShow(true);
  }
  // OK as the user clicks it: the template built, now the test's.
  THeld Ok() {
    // The focus moves first, as with a real click: a grid commits its edited row when it loses the
    // focus.
    EXPECT_TRUE(dialog.Focus("OkButton"));
    EXPECT_TRUE(dialog.Click("OkButton"));
    EXPECT_FALSE(dialog.IsShowing());
    // Takes over the template that OK put in place of the loaded one. The dialog's pointer is
    // cleared next, since the THeld releases the template while the dialog lives on.
    THeld built(dialog.Template);
    dialog.Template = nullptr;
    return built;
  }
  int32_t SelectedType() {
    TListItem* item = dialog.ActionList().SelectedAction();
    return item != nullptr ? TActionListModel::TypeIdOf(*item) : -1;
  }
  std::string SelectedCategory() {
    TComboBoxState& c = dialog.ActionList().Category();
    return c.ItemIndex >= 0 ? c.Items[static_cast<size_t>(c.ItemIndex)].Text : "(none)";
  }
  std::string ComboText(const std::string& name) {
    auto& combo = Get<TComboBoxState>(name);
    return combo.ItemIndex >= 0 ? combo.Items[static_cast<size_t>(combo.ItemIndex)].Text : "(none)";
  }
  void Choose(const std::string& combo, const std::string& text) {
    auto& c = Get<TComboBoxState>(combo);
    for (size_t i = 0; i < c.Items.size(); ++i)
      if (c.Items[i].Text == text) {
        ASSERT_TRUE(dialog.ChooseItem(combo, static_cast<int>(i)));
        return;
      }
    FAIL() << text << " is no item of " << combo;
  }
  void SetText(const std::string& edit, const std::string& text) {
    // Type adds to the text that is there, so the old text is removed first.
    Get<TEditState>(edit).Text.clear();
    ASSERT_TRUE(dialog.Type(edit, text));
  }

  TStringGridState& MirraneGrid() { return dialog.MirraneGrid().Grid(); }

  TScriptedDialogServices dialogs;
  TActAuxPresenter dialog;
};

class TemplateExchange : public ::testing::Test, public TExchangeHarness {};

TEST_F(TemplateExchange, A64BitIdShowsItsLow32BitsTakenSigned) {
  // 4294967297 is 2^32 + 1, whose low 32 bits are 1. 0xFFFFFFFF further down has its low 32 bits
  // set, which read as a signed number is -1.
  THeld t = WithValue(6, "UserID", 4294967297LL);
  Load(t.get());
  EXPECT_EQ(SelectedType(), 6);
  EXPECT_EQ(dialog.ActionList().SelectedCategoryNumber(), 1);
  EXPECT_EQ(Get<TSpinEditState>("VA_6_UserID").Text, "1");
  // The number's look-up ran: user 1's name, then the stored name over it in the linked edit.
  EXPECT_EQ(dialog.NameField(1).Text, "Sysadmin");
  EXPECT_EQ(Get<TEditState>("VA_6_UserName").Text, "");
  THeld high = WithValue(6, "UserID", 0xFFFFFFFFLL);
  Load(high.get());
  EXPECT_EQ(Get<TSpinEditState>("VA_6_UserID").Text, "-1");
}

TEST_F(TemplateExchange, BoolsShowTrueForNonzeroAndFalseForZero) {
  // The order makes the list change in both directions between loads, so a selection left from the
  // step before would be noticed; 7 shows that a number other than 1 counts as true as well.
  for (int64_t stored : {1, 0, 1, 7}) {
    THeld t = WithValue(343, "FirstTime", stored);
    Load(t.get());
    EXPECT_EQ(ComboText("VA_343_FirstTime"), stored != 0 ? "True" : "False") << stored;
    // An unset bool is false.
    EXPECT_EQ(ComboText("VA_343_OtherCleared"), "False");
  }
}

TEST_F(TemplateExchange, AResourceTypeOutOfRangeBecomesDigitalInputInTheTemplateItself) {
  for (int64_t stored : {7, -1}) {
    THeld t = WithValue(9, "ResourceType", stored);
    // The script has to be in place before EditActionTemplate, which shows the dialog and returns
    // after the callback has closed it.
    dialogs.ExpectModal(TActAuxPresenter::kFormName, [&](TFormPresenter&) {
      EXPECT_EQ(ComboText("VA_9_ResourceType"), "Digital input");
      dialog.Click("Button2");
    });
    CMatchAction* ref = t.get();
    EXPECT_FALSE(EditActionTemplate(ref, false, true));
    EXPECT_EQ(ref, t.get());
    // Loading writes the corrected 0 into the template, so Cancel does not bring back 7 or -1.
    EXPECT_EQ(ValueOf(t, "ResourceType").Number, 0) << stored << " after Cancel";
  }
  THeld video = WithValue(9, "ResourceType", 3);
  Load(video.get());
  EXPECT_EQ(ComboText("VA_9_ResourceType"), "Video output");
  EXPECT_EQ(ValueOf(video, "ResourceType").Number, 3);
}

TEST_F(TemplateExchange, AMeasureTimeOutsideAToEBecomesAInTheTemplateItself) {
  // 'Z' and a byte above 127 (negative as a signed byte) are outside; 'C' is kept.
  for (auto [stored, shown, kept] : {std::tuple<int64_t, const char*, int64_t>{'Z', "A", 'A'},
                                     {0xC3, "A", 'A'}, {'@', "A", 'A'}, {'C', "C", 'C'}}) {
    // 0xC3 is 195, or -61 as a signed byte, and '@' is the character just before 'A', so values on
    // both sides of the range are tried, the nearest lower one included.
    THeld t = WithValue(613, "MeasureTime", stored);
    Load(t.get());
    EXPECT_EQ(ComboText("VA_613_MeasureTime"), shown) << stored;
    EXPECT_EQ(ValueOf(t, "MeasureTime").Number, kept) << stored;
  }
}

TEST_F(TemplateExchange, EachRowShowsTheFlagOfItsOwnParameter) {
  // Type 84: MessageName given, MessageInternal (no row) not given, AlarmID in row 5.
  THeld t = WithValue(84, "MessageName", 0, true);
  Params(t).Value(Params(t).IndexOf("MessageName")).Text = "fire";
  Params(t).Value(Params(t).IndexOf("AlarmID")).Number = 77;
  Load(t.get());
  EXPECT_EQ(SelectedType(), 84);
  // MessageInternal sits between MessageName and AlarmID without taking a row, so flags matched by
  // parameter index instead of by row would land on the wrong box.
  EXPECT_TRUE(dialog.CheckBox(4).Checked());
  EXPECT_EQ(Get<TEditState>("VA_84_MessageName").Text, "fire");
  // A clear flag: the stored value with the box cleared and its controls off.
  EXPECT_FALSE(dialog.CheckBox(5).Checked());
  EXPECT_EQ(Get<TSpinEditState>("VA_84_AlarmID").Text, "77");
  EXPECT_FALSE(Get<TSpinEditState>("VA_84_AlarmID").Enabled);
  for (int n : {1, 2, 3}) EXPECT_FALSE(dialog.CheckBox(n).Checked()) << n;
  EXPECT_TRUE(Get<TEditState>("VA_84_MessageName").Enabled);
}

TEST_F(TemplateExchange, TypesWithoutParametersChangeOnlySelectionCaptionAndDelay) {
  // A type with parameters is loaded first, so that the controls hold something the types without
  // parameters could wrongly reset.
  THeld before = WithValue(6, "UserID", 1, false);
  Load(before.get());
  const std::string controls = ControlsState(dialog);
  for (int32_t typeId : {1, 2, 3, 4, 5, 402}) {
    THeld t(NewMatchTemplateOfType(typeId));
    t->SetName("empty " + std::to_string(typeId));
    t->SetDelay(typeId * 100);
    Load(t.get());
    EXPECT_EQ(SelectedType(), typeId);
    EXPECT_EQ(Get<TEditState>("CommentField").Text, t->GetName());
    EXPECT_EQ(Get<TSpinEditState>("DESpin").Value, typeId * 100);
    EXPECT_EQ(ControlsState(dialog), controls) << typeId;
    // Ok() builds a new template, so equal saved forms show that type, caption and delay went
    // through the dialog.
    EXPECT_EQ(Saved(*Ok()), Saved(*t)) << typeId;
  }
}

TEST_F(TemplateExchange, TimeStampsShowInBothPickersWithoutTimeZone) {
  THeld t(NewMatchTemplateOfType(72));
  t->SetName("clock");
  const int32_t i = Params(t).IndexOf("DateAndTime");
  Params(t).Value(i).DateTime = TQsmNativeDateTime{45296000, 730120};  // 2000-01-01 12:34:56
  Params(t).SetFixed(i, true);
  Load(t.get());
  for (const char* name : {"VA_72_DateAndTime_D", "VA_72_DateAndTime_T"}) {
    // Both pickers get the whole moment, though one shows the date and the other the time:
    // 45296000 ms are 12 h 34 min 56 s.
    auto& picker = Get<TDateTimePickerState>(name);
    EXPECT_EQ(picker.Date, (TDateValue{2000, 1, 1})) << name;
    EXPECT_EQ(picker.Time, (TTimeValue{12, 34, 56, 0})) << name;
  }
  EXPECT_EQ(Get<TDateTimePickerState>("VA_72_DateAndTime_D").Mode, TPickerKind::Date);
  EXPECT_EQ(Get<TDateTimePickerState>("VA_72_DateAndTime_T").Mode, TPickerKind::Time);

  // Built from the date of the date picker and the time of the time picker.
  auto& date = Get<TDateTimePickerState>("VA_72_DateAndTime_D");
  auto& time = Get<TDateTimePickerState>("VA_72_DateAndTime_T");
  // The time in the date picker and the date in the time picker are set to values that must not
  // turn up: the template may receive 2020-03-15 and 10:30:15, which is 37815000 ms.
  date.Date = TDateValue{2020, 3, 15};
  date.Time = TTimeValue{23, 59, 59, 999};
  time.Date = TDateValue{1999, 12, 31};
  time.Time = TTimeValue{10, 30, 15, 0};
  THeld built = Ok();
  EXPECT_EQ(ValueOf(built, "DateAndTime").DateTime, (TQsmNativeDateTime{37815000, 737499}));
  EXPECT_TRUE(Given(built, "DateAndTime"));
}

TEST(TimeStampPickers, DayNumbersAndTimesOfDay) {
  struct TCase {
    TQsmNativeDateTime Stamp;
    TDateValue Date;
    TTimeValue Time;
  };
  const TCase cases[] = {
      {{45296000, 730120}, {2000, 1, 1}, {12, 34, 56, 0}},
      {{37815000, 737499}, {2020, 3, 15}, {10, 30, 15, 0}},
      {{0, 1}, {1, 1, 1}, {0, 0, 0, 0}},
      {{1, 584389}, {1601, 1, 1}, {0, 0, 0, 1}},
      {{86399999, 3652059}, {9999, 12, 31}, {23, 59, 59, 999}},
      {{0, 730179}, {2000, 2, 29}, {0, 0, 0, 0}},
  };
  // Each stamp goes both ways. Day 1 is 0001-01-01 and the time counts milliseconds from midnight;
  // 2000-02-29 is day 730179, 59 days after 2000-01-01 at 730120.
  for (const TCase& c : cases) {
    const TPickerMoment shown = PickerMomentOfTimeStamp(c.Stamp);
    EXPECT_EQ(shown.Date, c.Date) << c.Stamp.Date;
    EXPECT_EQ(shown.Time, c.Time) << c.Stamp.Time;
    EXPECT_EQ(TimeStampOfPickers(c.Date, c.Time), c.Stamp) << c.Stamp.Date;
  }
  // Milliseconds past a day carry into the next day.
  EXPECT_EQ(PickerMomentOfTimeStamp({86400001, 1}).Date, (TDateValue{1, 1, 2}));
  // 86400001 ms are one full day and 1 ms, so 1 ms is left for day 2.
  EXPECT_EQ(PickerMomentOfTimeStamp({86400001, 1}).Time, (TTimeValue{0, 0, 0, 1}));
  // A day number below 1 (a stamp never set): 0001-01-01 at its time held within the day.
  for (auto [stamp, time] : {std::pair<TQsmNativeDateTime, TTimeValue>{{0, 0}, {0, 0, 0, 0}},
                             {{45296000, 0}, {12, 34, 56, 0}},
                             {{90000000, -3}, {23, 59, 59, 999}},
                             {{-5, 0}, {0, 0, 0, 0}},
                             {{-5, 1}, {0, 0, 0, 0}}}) {
    // Here the time is held between 0 and 86399999: 90000000 becomes 23:59:59.999 instead of
    // running into the next day, and -5 becomes midnight, on day 1 as well.
    EXPECT_EQ(PickerMomentOfTimeStamp(stamp).Date, (TDateValue{1, 1, 1})) << stamp.Date;
    EXPECT_EQ(PickerMomentOfTimeStamp(stamp).Time, time) << stamp.Time;
  }
  // The pickers never give a day below 1.
  EXPECT_EQ(TimeStampOfPickers({0, 0, 0}, {10, 0, 0, 0}), (TQsmNativeDateTime{0, 1}));
}

TEST(GuidTexts, RegistryFormBothWays) {
  const TaviAPI_Namespace::TTaviGuid guid{
      {0x40, 0xFC, 0x29, 0x6B, 0x47, 0xCA, 0x67, 0x10, 0xB3, 0x1D, 0x00, 0xDD, 0x01, 0x06, 0x62, 0xDA}};
  // The first three groups are stored low byte first, so 40 FC 29 6B is written 6B29FC40 and 47 CA
  // is written CA47; the last eight bytes are written in the order they are stored.
  EXPECT_EQ(GuidRegistryText(guid), "{6B29FC40-CA47-1067-B31D-00DD010662DA}");
  for (const char* text : {"{6B29FC40-CA47-1067-B31D-00DD010662DA}", "{6b29fc40-ca47-1067-b31d-00dd010662da}"}) {
    TaviAPI_Namespace::TTaviGuid parsed{};
    ASSERT_TRUE(ParseGuidRegistryText(text, parsed)) << text;
    EXPECT_EQ(std::memcmp(parsed.Bytes, guid.Bytes, 16), 0) << text;
  }
  // Near misses of the form: braces missing, one left out or replaced, a blank behind, a hyphen
  // out of place, a digit that is not hexadecimal.
  for (const char* text : {"abc", "", "6B29FC40-CA47-1067-B31D-00DD010662DA", "{6B29FC40-CA47-1067-B31D-00DD010662DA",
                           "{6B29FC40-CA47-1067-B31D-00DD010662DA} ", "{6B29FC40CA47-1067-B31D-00DD010662DA-}",
                           "{6B29FC40-CA47-1067-B31D-00DD010662DG}", "(6B29FC40-CA47-1067-B31D-00DD010662DA)"}) {
    // The 7 stands in the output beforehand to show that a refused text leaves it untouched.
    TaviAPI_Namespace::TTaviGuid parsed{{7}};
    EXPECT_FALSE(ParseGuidRegistryText(text, parsed)) << text;
    EXPECT_EQ(parsed.Bytes[0], 7) << text;
  }
}

TEST_F(TemplateExchange, BuildingReadsEachKindFromItsControl) {
  THeld start = AllGiven(6, "user");
  Load(start.get());
  ASSERT_TRUE(dialog.CheckBox(1).Checked());
  Get<TSpinEditState>("VA_6_UserID").UserText("-1");
  THeld minusOne = Ok();
  EXPECT_EQ(ValueOf(minusOne, "UserID").Number, -1);
  EXPECT_TRUE(Given(minusOne, "UserID"));

  THeld resource = AllGiven(9, "redirect");
  Load(resource.get());
  Choose("VA_9_ResourceType", "Monitor group");
  // The template returned by Ok() lives to the end of this statement, so the reference from
  // ValueOf can still be read.
  EXPECT_EQ(ValueOf(Ok(), "ResourceType").Number, 4);

  THeld field = AllGiven(613, "field");
  Load(field.get());
  Choose("VA_613_MeasureTime", "C");
  THeld c = Ok();
  // The template stores the letter itself and not the list index: the item "C" has index 2 and
  // becomes 'A' + 2.
  EXPECT_EQ(ValueOf(c, "MeasureTime").Number, 'C');
  std::string saved = Saved(*c);
  EXPECT_NE(saved.find("MeasureTime"), std::string::npos);

  // A list without a selection: false, -1 and one below "A".
  THeld none = AllGiven(613, "none");
  Load(none.get());
  Get<TComboBoxState>("VA_613_MeasureTime").Select(-1);
  EXPECT_EQ(ValueOf(Ok(), "MeasureTime").Number, '@');
}

TEST_F(TemplateExchange, AGuidTextThatDoesNotParseLeavesItsParameterNotGiven) {
  THeld t = AllGiven(413, "qsm");
  Load(t.get());
  SetText("VA_413_QsmDBGUID", "{6B29FC40-CA47-1067-B31D-00DD010662DA}");
  THeld built = Ok();
  ASSERT_TRUE(Given(built, "QsmDBGUID"));
  const uint8_t expected[16] = {0x40, 0xFC, 0x29, 0x6B, 0x47, 0xCA, 0x67, 0x10,
                                0xB3, 0x1D, 0x00, 0xDD, 0x01, 0x06, 0x62, 0xDA};
  EXPECT_EQ(std::memcmp(ValueOf(built, "QsmDBGUID").Guid.Bytes, expected, 16), 0);

  // The first OK built a separate template, so t serves as the starting point again.
  Load(t.get());
  SetText("VA_413_QsmDBGUID", "abc");
  Get<TSpinEditState>("VA_413_QsmEventID").UserText("12");
  SetText("VA_413_QsmEventName", "door");
  THeld refused = Ok();
  // A text that is no GUID costs this parameter its flag and nothing more: the rows beside it are
  // built as usual, and no message is shown.
  EXPECT_FALSE(Given(refused, "QsmDBGUID"));
  EXPECT_TRUE(Given(refused, "QsmEventID"));
  EXPECT_EQ(ValueOf(refused, "QsmEventID").Number, 12);
  EXPECT_EQ(ValueOf(refused, "QsmEventName").Text, "door");
  EXPECT_TRUE(Given(refused, "QsmMessageKind"));
  EXPECT_EQ(dialogs.Messages().size(), 0u);
}

TEST_F(TemplateExchange, OnlyCheckedRowsAreGivenAndTextsStayAsTyped) {
  THeld t = AllGiven(84, "log");
  Load(t.get());
  // AllGiven leaves the rows checked, so one click clears each of the first four while row 5 stays
  // given.
  for (int n = 1; n <= 4; ++n) dialog.Click("CB_" + std::to_string(n));
  ASSERT_TRUE(dialog.CheckBox(5).Checked());
  Get<TSpinEditState>("VA_84_AlarmID").UserText("9");
  SetText("CommentField", "  gate  ");
  THeld built = Ok();
  EXPECT_EQ(built->GetName(), "  gate  ");
  CParamMatchAction& params = Params(built);
  for (int32_t i = 0; i < params.ParamCount(); ++i)
    EXPECT_EQ(params.IsFixed(i), std::string(params.Param(i).SavedName) == "AlarmID") << params.Param(i).SavedName;
  EXPECT_EQ(ValueOf(built, "AlarmID").Number, 9);

  // A checked empty text is a given empty string.
  THeld empty = AllGiven(84, "empty");
  Load(empty.get());
  THeld emptyBuilt = Ok();
  EXPECT_TRUE(Given(emptyBuilt, "MessageName"));
  EXPECT_EQ(ValueOf(emptyBuilt, "MessageName").Text, "");
  // The block has no box that could be checked, so its flag stays clear although the rows around
  // it are given.
  EXPECT_FALSE(Given(emptyBuilt, "MessageInternal"));
}

TEST_F(TemplateExchange, AHiddenDelayComesBackAndANewEntryTakesTheDelayLastShown) {
  THeld t = WithValue(350, "AlarmID", 5, false);
  t->SetDelay(500);
  CMatchAction* ref = t.get();
  // On OK the function puts a new template into ref and releases the old one. The extra reference
  // pays for that release, so t still owns its own and the count is 1 afterwards.
  ref->AddRef();
  dialogs.ExpectModal(TActAuxPresenter::kFormName, [&](TFormPresenter&) {
    EXPECT_FALSE(Get<TSpinEditState>("DESpin").Visible);
    dialog.Click("OkButton");
  });
  ASSERT_TRUE(EditActionTemplate(ref, false, true));
  // ref now refers to the built template, and its reference belongs to the test.
  THeld edited(ref);
  EXPECT_EQ(edited->GetDelay(), 500);
  EXPECT_EQ(t->RefCount(), 1);

  THeld shown = WithValue(350, "AlarmID", 5, false);
  shown->SetDelay(300);
  shown->SetName("alarm 5");
  // No extra reference this time: Cancel leaves the pointer as it is and releases nothing.
  CMatchAction* other = shown.get();
  // Even a cancelled dialog counts as the one last shown, and the new entry below starts from it.
  dialogs.ExpectModal(TActAuxPresenter::kFormName, [&](TFormPresenter&) { dialog.Click("Button2"); });
  EXPECT_FALSE(EditActionTemplate(other, false, true));
  dialogs.ExpectModal(TActAuxPresenter::kFormName, [&](TFormPresenter&) {
    EXPECT_EQ(Get<TEditState>("CommentField").Text, "alarm 5");
    EXPECT_FALSE(dialog.CheckBox(2).Checked());
    dialog.Click("OkButton");
  });
  // The new entry is a copy of the one last shown: type, caption, values, flags.
  THeld fresh(NewActionTemplate(false, true));
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->GetTypeId(), 350);
  EXPECT_EQ(fresh->GetDelay(), 300);
  EXPECT_EQ(fresh->GetName(), "alarm 5");
  EXPECT_FALSE(Given(fresh, "AlarmID"));
}

// Every system type: a template with every parameter given and a distinct
// value per parameter comes back saved byte for byte; with every flag clear
// it comes back with every flag clear.
TEST_F(TemplateExchange, EveryTypeRoundTripsThroughTheControls) {
  int k = 0;
  for (const TSystemActionType& type : SystemActionTypes()) {
    SCOPED_TRACE(type.Name);
    for (bool given : {true, false}) {
      THeld t(NewMatchTemplateOfType(type.Id));
      ASSERT_NE(t, nullptr);
      GiveDistinctValues(Params(t), k, given);
      t->SetName(" " + std::string(type.Name) + " ");
      t->SetDelay(k);
      // Saved before loading, because a correction made on loading would change the template
      // itself.
      const std::string original = Saved(*t);
      Load(t.get());
      ASSERT_EQ(SelectedType(), type.Id);
      THeld built = Ok();
      ASSERT_NE(built, nullptr);
      EXPECT_EQ(built->GetTypeId(), type.Id);
      EXPECT_EQ(built->GetCategory(), t->GetCategory());
      EXPECT_EQ(Saved(*t), original) << "loading changed the template";
      if (given) {
        EXPECT_EQ(Saved(*built), original);
      } else {
        // With the flags clear the stored values need not come back, so this half compares the
        // flags and not the saved form.
        for (int32_t i = 0; i < Params(built).ParamCount(); ++i)
          EXPECT_FALSE(Params(built).IsFixed(i)) << Params(built).Param(i).SavedName;
      }
    }
  }
}

// Every row of every type has a conversion between its parameter and its control.
TEST(ParameterConversions, EveryRowHasOne) {
  int rows = 0;
  for (const TSystemActionType& type : SystemActionTypes()) {
    std::unique_ptr<CParamMatchAction, TReleaser> t(NewMatchTemplateOfType(type.Id));
    ASSERT_NE(t, nullptr) << type.Name;
    const TActionTypeRows* layout = FindActionTypeRows(type.Id);
    ASSERT_NE(layout, nullptr);
    // row runs apart from i, since a block takes a parameter index but no row: in type 84 AlarmID
    // follows MessageInternal, so from there on the row is one behind the index.
    size_t row = 0;
    for (int32_t i = 0; i < t->ParamCount(); ++i) {
      const TMatchParam& p = t->Param(i);
      if (p.Kind == EMatchKind::Block) {
        EXPECT_EQ(FindParamConversion(p.Kind, TValueItems::None), nullptr);
        continue;
      }
      ASSERT_LT(row, layout->Rows().size()) << type.Name;
      const TParamRowSpec& rowLayout = layout->Rows()[row++];
      EXPECT_STREQ(rowLayout.ParamName, p.SavedName);
      EXPECT_NE(FindParamConversion(p.Kind, rowLayout.Control->Items), nullptr) << type.Name << " " << p.SavedName;
      ++rows;
    }
    // A row left over here would have no parameter behind it.
    EXPECT_EQ(row, layout->Rows().size()) << type.Name;
  }
  EXPECT_EQ(rows, 577);
}

// --- foreign templates, with the catalogues of the products' libraries ---

// The editor module started with both products' catalogues.
struct TStartedModule {
  // The order matters: the library folder is set before the catalogues are built, and the parts
  // are registered before the start-up that builds them.
  TStartedModule() {
    setenv("HALCYRA_LIB_DIR", PLX_DLGS_LIBRARY_DIR, 0);
    MrvPLC::RegisterMrvCatalogueParts();
    PlxPLC::RegisterPlxCatalogueParts();
    ActionEditorStartup();
  }
  // In ForeignExchange this runs after the dialog is gone, because bases are destroyed in reverse
  // order. The current actions point into the catalogues that the shutdown takes down, so they are
  // cleared first.
  ~TStartedModule() {
    CurrentMirraneAction() = nullptr;
    CurrentPlavikAction() = nullptr;
    ActionEditorShutdown();
  }
};

// A foreign type id is a base plus the product's action code: 4096 + 900 = 4996 for Mirrane and
// 8192 + 1107 = 9299 for Plavik.
constexpr int32_t kAllTypes = 900;
constexpr int32_t kPlxZoomIn = 1107;

// The module started before the dialog is made, so that its categories list the products' classes.
class ForeignExchange : public ::testing::Test, private TStartedModule, public TExchangeHarness {
 protected:
  // An AllTypes template: description "door", Int32 7, WideString "x".
  MRVACTIONHANDLE DoorHandle() {
    // Works on a copy, so the catalogue entry keeps its own values and flags. The flags of the
    // copy are cleared because an earlier load may have left some set.
    MrvPLC::TPlcActionInfo source = *MrvPLC::MrvActions()->Find(kAllTypes);
    source.Text = u"door";
    for (auto& parameter : source.Parameters) parameter.HasValue = false;
    source.Parameters[0].HasValue = true;
    source.Parameters[0].Value.Int32Value = 7;
    source.Parameters[4].HasValue = true;
    source.Parameters[4].Value.WideStringValue = u"x";
    MRVACTIONHANDLE made = nullptr;
    EXPECT_TRUE(source.CreateHandle(made));
    return made;
  }
};

TEST_F(ForeignExchange, AMirraneTemplateSelectsItsClassAndActionAndComesBackTheSame) {
  // Another alias beforehand shows that loading the template replaces it.
  MirraneAlias() = "before";
  MRVACTIONHANDLE handle = DoorHandle();
  ASSERT_NE(handle, nullptr);
  const std::vector<uint8_t> bytes = MrvHandleBytes(handle);
  THeld t(new CMAMrvAction("Lager", handle));
  t->SetName("door");
  ASSERT_EQ(t->GetTypeId(), 4096 + kAllTypes);
  Load(t.get());
  EXPECT_EQ(SelectedCategory(), "MRV: Test actions");
  EXPECT_EQ(dialog.ActionList().SelectedCategoryNumber(), 4096 + 9);
  EXPECT_EQ(SelectedType(), 4096 + kAllTypes);
  EXPECT_EQ(MirraneAlias(), "Lager");
  TStringGridState& grid = MirraneGrid();
  EXPECT_TRUE(grid.Visible);
  // Row 1 of the grid is the server name and parameter i stands in row i + 2, so Parameters[0]
  // with 7 is in row 2 and Parameters[4] with "x" in row 6.
  EXPECT_EQ(grid.Cell(1, 1), "Lager");
  EXPECT_EQ(grid.Cell(1, 2), "7");
  EXPECT_EQ(grid.Cell(1, 3), "");  // not given
  EXPECT_EQ(grid.Cell(1, 6), "x");
  for (int n = 1; n <= kParamRowCount; ++n) EXPECT_FALSE(dialog.CheckBox(n).Visible) << n;

  THeld built = Ok();
  auto* foreign = dynamic_cast<CMAForeignAction*>(built.get());
  ASSERT_NE(foreign, nullptr);
  EXPECT_EQ(foreign->GetTypeId(), 4096 + kAllTypes);
  EXPECT_EQ(foreign->GetCategory(), 4096 + 9);
  EXPECT_EQ(foreign->GetServerName(), "Lager");
  EXPECT_EQ(foreign->GetName(), "door");
  // The built template has a handle of its own with the same contents, so the two are compared by
  // their bytes and not by address.
  ASSERT_NE(foreign->GetMatchHandle(), handle);
  EXPECT_EQ(MrvHandleBytes(foreign->GetMatchHandle()), bytes);
}

TEST_F(ForeignExchange, AGridValueTypedBeforeOkIsBuilt) {
  THeld t(new CMAMrvAction("Lager", DoorHandle()));
  t->SetName("door");
  Load(t.get());
  ASSERT_TRUE(dialog.Focus("VlMirraneParameters"));
  ASSERT_TRUE(dialog.SelectCell("VlMirraneParameters", 1, 2));
  // Text put in the cell is not yet a value of the action: moving to row 1 commits row 2, and the
  // focus change in Ok() commits row 1.
  MirraneGrid().Cell(1, 2) = "42";
  ASSERT_TRUE(dialog.SelectCell("VlMirraneParameters", 1, 1));
  MirraneGrid().Cell(1, 1) = "Halle";
  // Leaving the grid for OK commits the current row.
  THeld built = Ok();
  auto* foreign = dynamic_cast<CMAForeignAction*>(built.get());
  ASSERT_NE(foreign, nullptr);
  EXPECT_EQ(foreign->GetServerName(), "Halle");
  // Loading the built handle back through the catalogue reads the number out of it; had row 2 not
  // been committed, it would still be 7.
  MrvPLC::TPlcActionInfo* entry = MrvPLC::MrvActions()->FindAndLoad(foreign->GetMatchHandle());
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(entry->Parameters[0].HasValue);
  EXPECT_EQ(entry->Parameters[0].Value.Int32Value, 42);
}

TEST_F(ForeignExchange, APlavikTemplateComesBackWithItsCodeClassAndServer) {
  PlxAction* handle = PlavikMatchAct_CreateActionByName(u"ZoomIn");
  ASSERT_NE(handle, nullptr);
  THeld t(new CMAPlavikAction("Plx1", handle));
  t->SetName("zoom");
  Load(t.get());
  EXPECT_EQ(SelectedType(), 8192 + kPlxZoomIn);
  TComboBoxState& category = dialog.ActionList().Category();
  ASSERT_GE(category.ItemIndex, 0);
  // 8195 is 8192 plus class 3, put together in the same way as the type ids.
  EXPECT_EQ(category.Items[static_cast<size_t>(category.ItemIndex)].Object, 8195);
  EXPECT_EQ(PlavikAlias(), "Plx1");
  EXPECT_EQ(dialog.PlavikGrid().Grid().Cell(1, 1), "Plx1");
  THeld built = Ok();
  auto* foreign = dynamic_cast<CMAForeignAction*>(built.get());
  ASSERT_NE(foreign, nullptr);
  EXPECT_EQ(foreign->GetTypeId(), 8192 + kPlxZoomIn);
  EXPECT_EQ(foreign->GetCategory(), 8195);
  EXPECT_EQ(foreign->GetServerName(), "Plx1");
  EXPECT_NE(foreign->GetMatchHandle(), nullptr);
}

// The HasValue flags of every Mirrane catalogue entry.
std::vector<bool> MirraneValueFlags() {
  // The flags are listed in catalogue order, so two snapshots differ as soon as a load sets or
  // clears one of them in between.
  std::vector<bool> flags;
  for (const auto& action : MrvPLC::MrvActions()->Actions)
    for (const auto& parameter : action.Parameters) flags.push_back(parameter.HasValue);
  return flags;
}

TEST_F(ForeignExchange, AForeignTemplateWithoutMatchActionLoadsNothingAndKeepsTheAlias) {
  MirraneAlias() = "Kept";
  // One flag is set beforehand, so that a load that merely clears flags would be noticed too.
  MrvPLC::MrvActions()->Find(kAllTypes)->Parameters[1].HasValue = true;
  const std::vector<bool> flags = MirraneValueFlags();
  THeld t(new CMAMrvAction("Other", nullptr));
  t->SetName("nothing");
  Load(t.get());
  EXPECT_EQ(MirraneAlias(), "Kept");
  EXPECT_EQ(MirraneValueFlags(), flags);
  EXPECT_EQ(Get<TEditState>("CommentField").Text, "nothing");
  // Its type is in no list: the first item of the category selected.
  ASSERT_NE(dialog.ActionList().SelectedAction(), nullptr);
  EXPECT_EQ(dialog.ActionList().SelectedAction(), &dialog.ActionList().ActionBox().Item(0));
}

TEST_F(ForeignExchange, AForeignTemplateOfACodeTheCatalogueLacksSelectsTheFirstItemOfItsClass) {
  // The viewer action (class 3) taken out of the catalogue after its template was made.
  MrvPLC::TPlcActionInfoList& actions = *MrvPLC::MrvActions();
  MRVACTIONHANDLE handle = nullptr;
  // The handle is made while the entry still exists, since the entry itself creates it.
  ASSERT_TRUE(actions.Find(25)->CreateHandle(handle));
  for (auto it = actions.Actions.begin(); it != actions.Actions.end(); ++it)
    if (it->ActionCode == 25) {
      // erase invalidates the iterator, so the loop has to end right after it.
      actions.Actions.erase(it);
      break;
    }
  // Taken after the erase, as the flags of the removed entry no longer belong to the list.
  const std::vector<bool> flags = MirraneValueFlags();
  THeld t(new CMAMrvAction("Lager", handle));
  t->SetName("viewer");
  ASSERT_EQ(t->GetCategory(), 4096 + 3);
  Load(t.get());
  TComboBoxState& category = dialog.ActionList().Category();
  ASSERT_GE(category.ItemIndex, 0);
  EXPECT_EQ(category.Items[static_cast<size_t>(category.ItemIndex)].Object, 4096 + 3);
  TListViewState& list = dialog.ActionList().ActionBox();
  ASSERT_GT(list.Count(), 0);
  EXPECT_EQ(dialog.ActionList().SelectedAction(), &list.Item(0));
  EXPECT_NE(SelectedType(), 4096 + 25);
  EXPECT_EQ(MirraneValueFlags(), flags);
  // The server name is taken over even though no entry fits the code, unlike for a template
  // without a handle.
  EXPECT_EQ(MirraneAlias(), "Lager");
}

}  // namespace
