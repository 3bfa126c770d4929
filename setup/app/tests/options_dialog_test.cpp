// The options dialog over a setup built in code: what it shows on activation
// and what OK and Cancel leave in the setup; a time range's option edited in
// the calendar's dialog while that is registered.
#include "setup/app/options_dialog.h"

#include <gtest/gtest.h>

#include "dialogs/common/form_registry.h"
#include "dialogs/common/form_state.h"
#include "dialogs/common/scripted_dialog_services.h"
#include "setup/calendar/calendar_forms.h"
#include "setup/calendar/tests/calendar_fixture.h"
#include "setup/toolkit/current_setup.h"
#include "setup/toolkit/option_item_editor.h"
#include "setupmodel/server_setup.h"

namespace {

class OptionsDialog : public testing::Test {
 protected:
  CServerSetupObject setup;
  TScriptedDialogServices dialogs;
  TOptionsDlg form;

  void SetUp() override {
    CurrentSetupReference() = &setup;
    for (auto [id, name] : {std::pair<int64_t, const char*>{4, "Day"}, {9, "Night"}}) {
      auto* range = new TTimeRange;
      range->TimeRangeID = id;
      range->Order = id;
      range->Name = name;
      setup.TimeRanges.TimeRanges.Insert(range);
    }
    // Night has an option; Day and the rest of time have none.
    setup.TimeRangeOptions.Add({9, false, true});
    setup.TimeRangeOptions.CheckTime = 25000;
    form.Create();
  }
  void TearDown() override {
    CurrentSetupReference() = nullptr;
    EXPECT_EQ(dialogs.Problems(), "");
  }

  TFormState& F() { return form.Form(); }
  TListViewState& Ranges() { return F().Get<TListViewState>("OP_LV_TimeRanges"); }
  TListViewState& Levels() { return F().Get<TListViewState>("LvPriority"); }
  void Show() { form.BeginShow(true); }
  void Ok() {
    form.Click("RP_BT_Ok");
    EXPECT_FALSE(form.IsShowing());
    EXPECT_EQ(form.ModalResult(), ModalResult::Ok);
  }
  std::vector<std::tuple<int64_t, bool, bool>> StoredOptions() {
    std::vector<std::tuple<int64_t, bool, bool>> items;
    for (size_t i = 0; i < setup.TimeRangeOptions.Count(); ++i) {
      const auto& o = setup.TimeRangeOptions.At(i);
      items.emplace_back(o.GlobalID, o.UnconditionalChange, o.DeleteDatabaseQueue);
    }
    return items;
  }
};

TEST_F(OptionsDialog, RowsShowOptionsAndDefaults) {
  Show();
  ASSERT_EQ(Ranges().Count(), 3);
  EXPECT_EQ(Ranges().Item(0).Caption, "Day");
  EXPECT_EQ(Ranges().Item(0).SubItems, (std::vector<std::string>{"X", ""}));
  EXPECT_EQ(Ranges().Item(1).Caption, "Night");
  EXPECT_EQ(Ranges().Item(1).SubItems, (std::vector<std::string>{"", "X"}));
  EXPECT_EQ(Ranges().Item(2).Caption, "rest of time");
  EXPECT_EQ(Ranges().Item(2).SubItems, (std::vector<std::string>{"X", ""}));
  EXPECT_EQ(F().Get<TSpinEditState>("OP_SE_CheckTime").Value, 25);
  ASSERT_EQ(Levels().Count(), 20);
  EXPECT_EQ(Levels().Item(0).Caption, "1");
  EXPECT_EQ(Levels().Item(19).Caption, "20");
}

TEST_F(OptionsDialog, OkStoresEveryRowWithRestOfTimeAndCheckTime) {
  Show();
  Ok();
  EXPECT_EQ(StoredOptions(), (std::vector<std::tuple<int64_t, bool, bool>>{
                                 {4, true, false}, {9, false, true}, {0, true, false}}));
  EXPECT_EQ(setup.TimeRangeOptions.CheckTime, 25000);
  for (int i = 0; i < Ranges().Count(); ++i) EXPECT_EQ(Ranges().Item(i).Data, nullptr);
}

struct TLevelCase {
  const char* Name;
  std::vector<int> Ticked;  // item numbers
  std::set<int32_t> Stored;
};

void PrintTo(const TLevelCase& c, std::ostream* out) { *out << c.Name; }

class OptionsLevels : public OptionsDialog, public testing::WithParamInterface<TLevelCase> {};

TEST_P(OptionsLevels, LevelsRebuiltWithZeroFirst) {
  setup.PrioritySettings.Levels = {0, 5, 30, -1};
  Show();
  EXPECT_TRUE(Levels().Item(4).Checked);  // 30 and -1 tick nothing
  for (int i = 0; i < Levels().Count(); ++i) Levels().Item(i).Checked = false;
  for (int n : GetParam().Ticked) Levels().Item(n - 1).Checked = true;
  Ok();
  EXPECT_EQ(setup.PrioritySettings.Levels, GetParam().Stored);
}

INSTANTIATE_TEST_SUITE_P(Table, OptionsLevels,
                         testing::Values(TLevelCase{"TwoTicked", {3, 7}, {0, 3, 7}}, TLevelCase{"NoneTicked", {}, {0}},
                                         TLevelCase{"LastTicked", {20}, {0, 20}}),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TMessageCase {
  const char* Name;
  std::string Typed;
  std::string Stored;
  bool Enabled;
};

void PrintTo(const TMessageCase& c, std::ostream* out) { *out << c.Name << " \"" << c.Typed << '"'; }

class OptionsMessage : public OptionsDialog, public testing::WithParamInterface<TMessageCase> {};

TEST_P(OptionsMessage, MessageTrimmedAndEnabledFromIt) {
  setup.PrioritySettings.MonitorMessage = "old";
  setup.PrioritySettings.MonitorMessageEnabled = true;
  Show();
  EXPECT_EQ(F().Get<TEditState>("EdConflictMessage").Text, "old");
  F().Get<TEditState>("EdConflictMessage").Text = GetParam().Typed;
  Ok();
  EXPECT_EQ(setup.PrioritySettings.MonitorMessage, GetParam().Stored);
  EXPECT_EQ(setup.PrioritySettings.MonitorMessageEnabled, GetParam().Enabled);
}

INSTANTIATE_TEST_SUITE_P(Table, OptionsMessage,
                         testing::Values(TMessageCase{"OnlyBlanks", "   ", "", false},
                                         TMessageCase{"BlanksAround", "  busy  ", "busy", true},
                                         TMessageCase{"Empty", "", "", false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(OptionsDialog, EnablingRules) {
  setup.Internals.EnablePTZExclusive = false;
  setup.Internals.EnablePTZAlarmRestrictions = true;
  Show();
  auto& interval = F().Get<TSpinEditState>("SE_ExclusiveInterval");
  EXPECT_TRUE(interval.ReadOnly);
  EXPECT_EQ(interval.Colour, TColour::ButtonFace);
  EXPECT_TRUE(F().Get<TRadioButtonState>("RB_BlockMove").Enabled);
  form.Click("CbPriorityEnable");
  EXPECT_TRUE(F().Get<TCheckBoxState>("CbPriorityEnable").Checked());
  EXPECT_TRUE(interval.ReadOnly);
  form.Click("CB_Exclusive");
  EXPECT_FALSE(interval.ReadOnly);
  EXPECT_EQ(interval.Colour, TColour::Window);
  form.Click("CbPriorityEnable");
  EXPECT_FALSE(interval.ReadOnly);
  form.Click("CB_InAlarm");
  EXPECT_FALSE(F().Get<TRadioButtonState>("RB_BlockMove").Enabled);
  EXPECT_FALSE(F().Get<TRadioButtonState>("RB_BlockAll").Enabled);
}

TEST_F(OptionsDialog, ServerSettingsAndRingFigures) {
  setup.Internals.DatabaseSize = 700;
  setup.Internals.RegistrySize = 16;
  setup.Internals.DatabaseInRingMode = true;
  setup.Internals.AlarmRingPercent = 40;
  setup.Internals.PTZMovementOnlyRestrictions = false;
  setup.GenericRights.Names[2] = "Third";
  Show();
  EXPECT_EQ(F().Get<TSpinEditState>("SE_DBSize").Text, "700");
  EXPECT_TRUE(F().Get<TSpinEditState>("SE_DBSize").ReadOnly);
  EXPECT_EQ(F().Get<TSpinEditState>("SE_RegistrySize").Text, "16");
  EXPECT_EQ(F().Get<TLabelState>("P_RingEnabledText").Caption, "x");
  EXPECT_TRUE(F().Get<TLabelState>("L_RingEnabled").Visible);
  EXPECT_TRUE(F().Get<TTrackBarState>("TB_AlarmRelation").Enabled);
  EXPECT_EQ(F().Get<TLabelState>("L_AlarmRelation").Caption, "40");
  EXPECT_TRUE(F().Get<TRadioButtonState>("RB_BlockAll").Checked);
  EXPECT_EQ(F().Get<TEditState>("OP_E_Generic3").Text, "Third");

  F().Get<TTrackBarState>("TB_AlarmRelation").Position = 65;
  form.Change("TB_AlarmRelation");
  EXPECT_EQ(F().Get<TLabelState>("L_AlarmRelation").Caption, "65");
  F().Get<TSpinEditState>("SE_DBSize").SetValue(1);  // never written back
  F().Get<TEditState>("OP_E_Generic3").Text = "Renamed";
  F().Get<TSpinEditState>("OP_SE_CheckTime").SetValue(60);
  form.Click("CB_Exclusive");
  F().Get<TSpinEditState>("SE_ExclusiveInterval").SetValue(7);
  F().CheckRadio("RB_BlockMove");
  form.Click("CB_CameraCycle_NotifyMDaskCrossswitch");
  Ok();
  EXPECT_EQ(setup.Internals.DatabaseSize, 700);
  EXPECT_EQ(setup.Internals.AlarmRingPercent, 65);
  EXPECT_EQ(setup.GenericRights.Names[2], "Renamed");
  EXPECT_EQ(setup.TimeRangeOptions.CheckTime, 60000);
  EXPECT_TRUE(setup.Internals.EnablePTZExclusive);
  EXPECT_EQ(setup.Internals.PTZExclusiveInterval, 7);
  EXPECT_TRUE(setup.Internals.PTZMovementOnlyRestrictions);
  EXPECT_TRUE(setup.Internals.NotifyMDaskOfCameraCycleCrossSwitch);
}

TEST_F(OptionsDialog, RingModeOffHidesAndDisables) {
  setup.Internals.DatabaseInRingMode = false;
  Show();
  EXPECT_EQ(F().Get<TLabelState>("P_RingEnabledText").Caption, "");
  EXPECT_FALSE(F().Get<TLabelState>("L_RingEnabled").Visible);
  EXPECT_FALSE(F().Get<TTrackBarState>("TB_AlarmRelation").Enabled);
}

TEST_F(OptionsDialog, CancelFreesCopiesAndChangesNothing) {
  setup.PrioritySettings.Levels = {0, 2};
  Show();
  Levels().Item(5).Checked = true;
  F().Get<TEditState>("OP_E_Generic1").Text = "changed";
  F().Get<TSpinEditState>("OP_SE_CheckTime").SetValue(10);
  form.Click("RP_BT_Cancel");
  EXPECT_FALSE(form.IsShowing());
  EXPECT_EQ(form.ModalResult(), ModalResult::Cancel);
  for (int i = 0; i < Ranges().Count(); ++i) EXPECT_EQ(Ranges().Item(i).Data, nullptr);
  EXPECT_EQ(StoredOptions(), (std::vector<std::tuple<int64_t, bool, bool>>{{9, false, true}}));
  EXPECT_EQ(setup.TimeRangeOptions.CheckTime, 25000);
  EXPECT_EQ(setup.GenericRights.Names[0], CGenericRights().Names[0]);
  EXPECT_EQ(setup.PrioritySettings.Levels, (std::set<int32_t>{0, 2}));
  // The next showing unticks the levels first, then ticks what the setup holds.
  Show();
  EXPECT_FALSE(Levels().Item(5).Checked);
  EXPECT_TRUE(Levels().Item(1).Checked);
}

TEST_F(OptionsDialog, DoubleClickHandsTheCopyToTheEditor) {
  Show();
  form.SelectItem("OP_LV_TimeRanges", 0);
  form.DoubleClick("OP_LV_TimeRanges", 0);  // no editor yet: nothing happens
  EXPECT_EQ(Ranges().Item(0).SubItems, (std::vector<std::string>{"X", ""}));
  int64_t edited = -1;
  SetOptionItemEditor([&](CTimeRangeOptionItem& item) {
    edited = item.GlobalID;
    item.UnconditionalChange = false;
    item.DeleteDatabaseQueue = true;
    return true;
  });
  form.DoubleClick("OP_LV_TimeRanges", 0);
  SetOptionItemEditor(nullptr);
  EXPECT_EQ(edited, 4);
  EXPECT_EQ(Ranges().Item(0).SubItems, (std::vector<std::string>{"", "X"}));
  Ok();
  EXPECT_EQ(std::get<1>(StoredOptions().at(0)), false);
  EXPECT_EQ(std::get<2>(StoredOptions().at(0)), true);
}

TEST(RegisteredTimeRangeOptionDialog, EditsTheOptionsDialogsRowsWhileItLives) {
  TScriptedDialogServices dialogs;
  CServerSetupObject setup;
  AddTimeRange(setup.TimeRanges, 4, "Day");
  CurrentSetupReference() = &setup;
  TOptionsDlg options;
  options.Create();
  options.BeginShow(true);
  auto& rows = options.Form().Get<TListViewState>("OP_LV_TimeRanges");
  options.SelectItem("OP_LV_TimeRanges", 0);
  {
    TFormRegistry registry;
    RegisterCalendarForms(registry);
    ASSERT_NE(registry.Create("TTimeRangeOptionItemDlg"), nullptr);
    dialogs.ExpectModal("TTimeRangeOptionItemDlg", [](TFormPresenter& f) {
      EXPECT_EQ(f.Form().Get<TEditState>("TO_E_Name").Text, "Day");
      EXPECT_EQ(f.Form().Get<TEditState>("TO_E_TimeRangeID").Text, "4");
      f.Click("TO_CB_UnconditionalChange");
      f.Click("TO_BT_Ok");
    });
    options.DoubleClick("OP_LV_TimeRanges", 0);
    EXPECT_EQ(rows.Item(0).SubItems.at(0), "");
  }
  // Gone with its registry: the row's double click opens nothing.
  options.DoubleClick("OP_LV_TimeRanges", 0);
  options.Click("RP_BT_Cancel");
  CurrentSetupReference() = nullptr;
  EXPECT_EQ(dialogs.Problems(), "");
}

}  // namespace
