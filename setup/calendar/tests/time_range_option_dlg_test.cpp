// The time range option dialog: what it shows for a time range and for "rest
// of time", the queue check following the change check, and what OK and
// Cancel write.
#include "setup/calendar/time_range_option_dlg.h"

#include <gtest/gtest.h>

#include "dialogs/common/form_registry.h"
#include "dialogs/common/scripted_dialog_services.h"
#include "setup/app/options_dialog.h"
#include "setup/calendar/calendar_forms.h"
#include "setup/calendar/tests/calendar_fixture.h"
#include "setup/toolkit/current_setup.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/setup_globals.h"

namespace {

class TimeRangeOptionDialog : public testing::Test {
 protected:
  TimeRangeOptionDialog() {
    AddTimeRange(model, 4, "Night");
    dialog.Create();
  }
  void TearDown() override { EXPECT_EQ(dialogs.Problems(), ""); }
  TFormState& F() { return dialog.Form(); }
  TCheckBoxState& Check(const char* name) { return F().Get<TCheckBoxState>(name); }
  std::string Text(const char* name) { return F().Get<TEditState>(name).Text; }

  TTimeRanges model;
  TScriptedDialogServices dialogs;
  TTimeRangeOptionItemDlg dialog{[this] { return &model; }};
};

TEST_F(TimeRangeOptionDialog, ShowsTheTimeRangeOrRestOfTime) {
  CTimeRangeOptionItem night{4, true, true};
  CTimeRangeOptionItem rest{0, false, true};
  dialogs.ExpectModal("TTimeRangeOptionItemDlg", [this](TFormPresenter&) {
    EXPECT_EQ(Text("TO_E_Name"), "Night");
    EXPECT_EQ(Text("RT_E_Description"), "Night");
    EXPECT_EQ(Text("TO_E_TimeRangeID"), "4");
    EXPECT_TRUE(Check("TO_CB_DeleteQueue").Enabled);
    EXPECT_TRUE(Check("TO_CB_Enabled").Checked());
    EXPECT_FALSE(Check("TO_CB_Enabled").Enabled);
    dialog.Click("TO_BT_Cancel");
  });
  EXPECT_FALSE(EditTimeRangeOption(dialog, night));
  dialogs.ExpectModal("TTimeRangeOptionItemDlg", [this](TFormPresenter&) {
    EXPECT_EQ(Text("TO_E_Name"), "rest of time");
    EXPECT_EQ(Text("RT_E_Description"), "rest of time");
    EXPECT_EQ(Text("TO_E_TimeRangeID"), "0");
    EXPECT_FALSE(Check("TO_CB_UnconditionalChange").Checked());
    EXPECT_TRUE(Check("TO_CB_DeleteQueue").Checked());
    EXPECT_FALSE(Check("TO_CB_DeleteQueue").Enabled);
    dialog.Click("TO_BT_Cancel");
  });
  EXPECT_FALSE(EditTimeRangeOption(dialog, rest));
}

TEST_F(TimeRangeOptionDialog, OkStoresTheQueueCheckEvenWhileItIsDisabled) {
  CTimeRangeOptionItem rest{0, true, true};
  dialogs.ExpectModal("TTimeRangeOptionItemDlg", [this](TFormPresenter&) {
    dialog.Click("TO_CB_UnconditionalChange");
    EXPECT_FALSE(Check("TO_CB_DeleteQueue").Enabled);
    EXPECT_TRUE(Check("TO_CB_DeleteQueue").Checked());
    dialog.Click("TO_BT_Ok");
  });
  EXPECT_TRUE(EditTimeRangeOption(dialog, rest));
  EXPECT_FALSE(rest.UnconditionalChange);
  EXPECT_TRUE(rest.DeleteDatabaseQueue);

  // Cancel writes nothing.
  dialogs.ExpectModal("TTimeRangeOptionItemDlg", [this](TFormPresenter&) {
    dialog.Click("TO_CB_UnconditionalChange");
    EXPECT_TRUE(Check("TO_CB_DeleteQueue").Enabled);
    dialog.Click("TO_CB_DeleteQueue");
    dialog.Click("TO_BT_Cancel");
  });
  EXPECT_FALSE(EditTimeRangeOption(dialog, rest));
  EXPECT_FALSE(rest.UnconditionalChange);
  EXPECT_TRUE(rest.DeleteDatabaseQueue);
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
