// The threshold value dialog of a QLT interface over one value or the
// selected rows of a list.
#include <gtest/gtest.h>

#include <vector>

#include "device_fixture.h"
#include "setup/devices/threshold_value_dialog.h"

namespace device_test {
namespace {

// The crossbar rk gets a camera "Gate" at local id 4, which the single-mode test looks up by a
// threshold value's local id. Multi-mode tests call Values first and then OpenMulti, because the
// dialog is opened on values[0] and on the rows that Values filled.
class ThresholdValueDialog : public testing::Test {
 protected:
  ThresholdValueDialog() {
    rk = s.MappableVideo();
    s.Camera(rk, 4, 44, "Gate");
    qlt = s.Interface<CQLTInterface>("Qlt1", 4);
  }
  void TearDown() override { EXPECT_EQ(dialogs.Problems(), ""); }

  // Threshold values with those thresholds and active flags, one row each, all selected.
  void Values(const std::vector<int>& thresholds, const std::vector<bool>& active) {
    for (size_t i = 0; i < thresholds.size(); ++i) {
      auto* value = new CThresholdValue(qlt, static_cast<int32_t>(i) + 1, active[i], thresholds[i]);
      // A failed ASSERT leaves this helper but not the calling test, which would go on with fewer
      // values.
      ASSERT_TRUE(qlt->ThresholdValues.Add(value));
      TListItem& item = list.Add();
      item.Data = value;
      item.Selected = true;
      values.push_back(value);
    }
  }
  void OpenMulti() {
    dlg.Edit(values[0], rk->GetUserID(), true, &list);
    dlg.BeginShow(true);
  }
  // Reads the stored values and not the dialog, so a test sees what OK really wrote.
  std::vector<int> Thresholds() const {
    std::vector<int> t;
    for (const CThresholdValue* v : values) t.push_back(v->GetThreshold());
    return t;
  }
  TSpinEditState& Threshold() { return dlg.Form().Get<TSpinEditState>("TV_SE_ThresholdValue"); }
  TCheckBoxState& Active() { return dlg.Form().Get<TCheckBoxState>("TV_CB_Active"); }

  TDeviceSetup s;
  TScriptedDialogServices dialogs;
  CBrillaxIIIInterface* rk = nullptr;
  CQLTInterface* qlt = nullptr;
  TQLTThresholdValueDlg dlg;
  TListViewState list{"QM_LV_ThresholdValueList"};
  std::vector<CThresholdValue*> values;
};

// The 0 shown for 10, 20 and 20 is a placeholder: OK without an edit must not store it.
TEST_F(ThresholdValueDialog, DifferingThresholdsShowZeroAndOkWithoutTouchingKeepsThem) {
  Values({10, 20, 20}, {true, true, true});
  OpenMulti();
  EXPECT_EQ(dlg.Form().Caption, "QLT threshold value");
  EXPECT_EQ(dlg.Form().Get<TEditState>("TV_E_LocalID").Text, "***");
  EXPECT_EQ(dlg.Form().Get<TEditState>("TV_E_Name").Text, "***");
  EXPECT_EQ(Threshold().Value, 0);
  dlg.Click("TV_BT_Ok");
  EXPECT_FALSE(dlg.IsShowing());
  EXPECT_EQ(Thresholds(), (std::vector<int>{10, 20, 20}));
}

TEST_F(ThresholdValueDialog, AChangedThresholdGoesToEverySelectedValue) {
  Values({10, 20, 20}, {true, false, true});
  OpenMulti();
  // The thresholds differ, so the field shows 0; the backspace removes that digit and the value
  // becomes 35, not 035 or 350.
  dlg.Type("TV_SE_ThresholdValue", "\b35");
  dlg.Click("TV_BT_Ok");
  EXPECT_EQ(Thresholds(), (std::vector<int>{35, 35, 35}));
  // The active box stayed grey: every flag as it was.
  EXPECT_TRUE(values[0]->IsEnabled());
  EXPECT_FALSE(values[1]->IsEnabled());
  EXPECT_TRUE(values[2]->IsEnabled());
}

TEST_F(ThresholdValueDialog, SomeActiveShowGreyAndOkLeavesEveryFlag) {
  Values({20, 20}, {true, false});
  OpenMulti();
  EXPECT_EQ(Active().State, TCheckState::Grayed);
  EXPECT_EQ(Threshold().Value, 20);
  dlg.Click("TV_BT_Ok");
  EXPECT_TRUE(values[0]->IsEnabled());
  EXPECT_FALSE(values[1]->IsEnabled());
  // A common threshold shown is written back unchanged.
  EXPECT_EQ(Thresholds(), (std::vector<int>{20, 20}));
}

TEST_F(ThresholdValueDialog, TickingTheGreyBoxActivatesAll) {
  Values({5, 6}, {true, false});
  OpenMulti();
  // One click takes the box from grey to ticked, not to cleared, so the inactive second value is
  // switched on and the first stays on.
  dlg.Click("TV_CB_Active");
  dlg.Click("TV_BT_Ok");
  EXPECT_TRUE(values[0]->IsEnabled());
  EXPECT_TRUE(values[1]->IsEnabled());
}

TEST_F(ThresholdValueDialog, SingleModeShowsTheCrossbarsVideoInputOfTheLocalID) {
  struct Case {
    int32_t localId;
    int64_t owner;
    const char* name;
  };
  auto* zero = new CThresholdValue(qlt, 0, true, 1);
  ASSERT_TRUE(qlt->ThresholdValues.Add(zero));
  auto* four = new CThresholdValue(qlt, 4, false, 60);
  ASSERT_TRUE(qlt->ThresholdValues.Add(four));
  // The name needs both a matching local id and an owner: local id 4 under rk gives "Gate", local
  // id 0 finds no input, and owner 0 leaves the name empty even for local id 4.
  const Case cases[] = {{4, rk->GetUserID(), "Gate"}, {0, rk->GetUserID(), ""}, {4, 0, ""}};
  for (const Case& c : cases) {
    CThresholdValue* value = c.localId == 4 ? four : zero;
    dlg.Edit(value, c.owner, false, nullptr);
    dlg.BeginShow(true);
    EXPECT_EQ(dlg.Form().Get<TEditState>("TV_E_Name").Text, c.name) << c.localId << " " << c.owner;
    EXPECT_EQ(dlg.Form().Get<TEditState>("TV_E_LocalID").Text, std::to_string(c.localId));
    // Cancel closes the dialog without writing, so the same object can be opened for the next case
    // and four still holds 60 afterwards.
    dlg.Click("TV_BT_Cancel");
  }
  dlg.Edit(four, rk->GetUserID(), false, nullptr);
  dlg.BeginShow(true);
  EXPECT_FALSE(Active().Checked());
  EXPECT_EQ(Threshold().Value, 60);
  dlg.Click("TV_CB_Active");
  // In single mode 0 is a real threshold and must be stored, unlike the 0 that stands for
  // differing values in multi mode.
  Threshold().SetValue(0);
  dlg.Click("TV_BT_Ok");
  EXPECT_TRUE(four->IsEnabled());
  EXPECT_EQ(four->GetThreshold(), 0);
}

}  // namespace
}  // namespace device_test
