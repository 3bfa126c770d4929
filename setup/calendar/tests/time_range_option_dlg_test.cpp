// The time range option dialog: what it shows for a time range and for "rest
// of time", the queue check following the change check, and what OK and
// Cancel write.
#include "setup/calendar/time_range_option_dlg.h"

#include <gtest/gtest.h>

#include "dialogs/common/scripted_dialog_services.h"
#include "setup/calendar/tests/calendar_fixture.h"
#include "setupmodel/setup_globals.h"

namespace {

// One dialog object is created per test and shown several times by EditTimeRangeOption, so each
// showing has to load its item afresh. The checks inside the scripts run while the dialog is open.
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
  // Stands last because it reaches the model through the function: members are destroyed in
  // reverse order, so the dialog goes before the model.
  TTimeRangeOptionItemDlg dialog{[this] { return &model; }};
};

TEST_F(TimeRangeOptionDialog, ShowsTheTimeRangeOrRestOfTime) {
  // The values are the time range id, the change check and the queue check.
  CTimeRangeOptionItem night{4, true, true};
  CTimeRangeOptionItem rest{0, false, true};
  dialogs.ExpectModal("TTimeRangeOptionItemDlg", [this](TFormPresenter&) {
    EXPECT_EQ(Text("TO_E_Name"), "Night");
    EXPECT_EQ(Text("RT_E_Description"), "Night");
    EXPECT_EQ(Text("TO_E_TimeRangeID"), "4");
    EXPECT_TRUE(Check("TO_CB_DeleteQueue").Enabled);
    EXPECT_TRUE(Check("TO_CB_Enabled").Checked());
    // This box is shown ticked but cannot be changed here.
    EXPECT_FALSE(Check("TO_CB_Enabled").Enabled);
    dialog.Click("TO_BT_Cancel");
  });
  EXPECT_FALSE(EditTimeRangeOption(dialog, night));
  dialogs.ExpectModal("TTimeRangeOptionItemDlg", [this](TFormPresenter&) {
    EXPECT_EQ(Text("TO_E_Name"), "rest of time");
    EXPECT_EQ(Text("RT_E_Description"), "rest of time");
    EXPECT_EQ(Text("TO_E_TimeRangeID"), "0");
    EXPECT_FALSE(Check("TO_CB_UnconditionalChange").Checked());
    // The queue box can be used only while the change box is ticked. Being disabled does not clear
    // it, so the stored true is still shown.
    EXPECT_TRUE(Check("TO_CB_DeleteQueue").Checked());
    EXPECT_FALSE(Check("TO_CB_DeleteQueue").Enabled);
    dialog.Click("TO_BT_Cancel");
  });
  EXPECT_FALSE(EditTimeRangeOption(dialog, rest));
}

TEST_F(TimeRangeOptionDialog, OkStoresTheQueueCheckEvenWhileItIsDisabled) {
  CTimeRangeOptionItem rest{0, true, true};
  dialogs.ExpectModal("TTimeRangeOptionItemDlg", [this](TFormPresenter&) {
    // Unticks the change box, which disables the queue box and leaves its tick alone.
    dialog.Click("TO_CB_UnconditionalChange");
    EXPECT_FALSE(Check("TO_CB_DeleteQueue").Enabled);
    EXPECT_TRUE(Check("TO_CB_DeleteQueue").Checked());
    dialog.Click("TO_BT_Ok");
  });
  EXPECT_TRUE(EditTimeRangeOption(dialog, rest));
  EXPECT_FALSE(rest.UnconditionalChange);
  // OK reads the tick itself, not whether the box is enabled, so the value is still there when the
  // change is switched on again.
  EXPECT_TRUE(rest.DeleteDatabaseQueue);

  // Cancel writes nothing.
  dialogs.ExpectModal("TTimeRangeOptionItemDlg", [this](TFormPresenter&) {
    dialog.Click("TO_CB_UnconditionalChange");
    EXPECT_TRUE(Check("TO_CB_DeleteQueue").Enabled);
    // Both boxes now differ from the item, so a Cancel that wrote either of them would fail below.
    dialog.Click("TO_CB_DeleteQueue");
    dialog.Click("TO_BT_Cancel");
  });
  EXPECT_FALSE(EditTimeRangeOption(dialog, rest));
  EXPECT_FALSE(rest.UnconditionalChange);
  EXPECT_TRUE(rest.DeleteDatabaseQueue);
}

}  // namespace
