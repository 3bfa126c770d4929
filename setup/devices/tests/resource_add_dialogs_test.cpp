// The forms that ask the parameters of a run of new resources: their limits,
// what they open with and the MDask block names.
#include "setup/devices/resource_add_dialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "dialogs/common/scripted_dialog_services.h"

namespace {

// Drives the add forms as an operator would: a form is created, shown, typed into and closed with
// a button, and its getters are then read back, which still works after it has closed. Values
// handed over beforehand through SetUp or Fill must survive creation and showing. The block name
// function needs no form, so it is tested without the fixture, while the fixture makes each form
// test fail if the scripted dialog services report a problem at the end.
class ResourceAddDialogs : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(dialogs.Problems(), ""); }
  TScriptedDialogServices dialogs;
};

// Types a number into a spin edit as the user would.
void Typed(TFormPresenter& form, const char* spin, const char* text) {
  // The box is emptied first so that the typed digits form the whole number instead of joining
  // what it already shows.
  form.Form().Get<TSpinEditState>(spin).UserText("");
  form.Type(spin, text);
}

TEST_F(ResourceAddDialogs, FromAndCountStopAt1024ForVideoOutputsAnd4096ForTheOthers) {
  struct Case {
    std::unique_ptr<TNewResourceDlg> form;
    const char* ok;
    int top;
  };
  Case cases[] = {{std::make_unique<TNewVideoInputDlg>(), "NVI_BT_Ok", 4096},
                  {std::make_unique<TNewVideoOutputDlg>(), "NU_BT_Ok", 1024},
                  {std::make_unique<TNewInputContactDlg>(), "NVI_BT_Ok", 4096},
                  {std::make_unique<TNewOutputContactDlg>(), "NVI_BT_Ok", 4096},
                  {std::make_unique<TNewIlluminatorDlg>(), "NIL_BT_Ok", 4096}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.form->Form().Caption);
    TNewResourceDlg& form = *c.form;
    form.Create();
    form.BeginShow(true);
    // With 5000 typed, a video output form must give 1024 and the others 4096; 1024 is accepted
    // unchanged by all five, so the cap itself is still allowed.
    for (const char* typed : {"1024", "4096", "5000"}) {
      Typed(form, "From", typed);
      Typed(form, "Count", typed);
      const int expected = std::min(std::stoi(typed), c.top);
      EXPECT_EQ(form.From(), expected) << typed;
      EXPECT_EQ(form.Count(), expected) << typed;
    }
    Typed(form, "PGlobalID", "2000000000");
    form.Form().Get<TEditState>("Name2").Text = " x";
    form.Click(c.ok);
    EXPECT_FALSE(form.IsShowing());
    EXPECT_EQ(form.ModalResult(), ModalResult::Ok);
    // The last text typed was 5000, so the capped value is what OK hands to the caller.
    EXPECT_EQ(form.From(), c.top);
    EXPECT_EQ(form.Count(), c.top);
    EXPECT_EQ(form.PGlobalID(), 2000000000);
    // The leading blank must survive, as the second name part is not trimmed.
    EXPECT_EQ(form.Name2(), " x");
  }
}

TEST_F(ResourceAddDialogs, FormsKeepTheCallersValuesAndTheIlluminatorItsDesignValues) {
  TNewIlluminatorDlg illuminator;
  EXPECT_EQ(illuminator.Form().Caption, "New tlluminator");
  EXPECT_EQ(illuminator.Name1(), "Illuminator");
  EXPECT_EQ(illuminator.Count(), 1);
  // A count set before the form is shown is discarded: 9 goes back to 1, while the first number
  // and global id given to SetUp stay.
  illuminator.Form().Get<TSpinEditState>("Count").SetValue(9);
  illuminator.SetUp(17, 230);
  illuminator.Create();
  illuminator.BeginShow(true);
  EXPECT_EQ(illuminator.From(), 17);
  EXPECT_EQ(illuminator.PGlobalID(), 230);
  EXPECT_EQ(illuminator.Count(), 1);
  illuminator.Click("NIL_BT_Cancel");
  EXPECT_EQ(illuminator.ModalResult(), ModalResult::Cancel);

  TNewVideoInputDlg input;
  input.Fill(3, 5, 41, "Video input", "");
  input.Create();
  input.BeginShow(true);
  input.Click("NVI_BT_Ok");
  // Showing the form a second time after OK must leave 3, 5 and 41 as Fill set them.
  input.BeginShow(true);  // nothing changes on activation
  EXPECT_EQ(input.From(), 3);
  EXPECT_EQ(input.Count(), 5);
  EXPECT_EQ(input.PGlobalID(), 41);
  EXPECT_EQ(input.Name1(), "Video input");
}

TEST_F(ResourceAddDialogs, VideoSensorFormOpensWithSingleCountOneAndGlobalIdOne) {
  TAddVideoSensorDlg form;
  form.Create();
  form.Form().Get<TSpinEditState>("NV_SE_VMDNr").SetValue(12);
  // The second pass proves the reset: the first leaves version item 1, count 999 and global id 77,
  // yet the form opens again with Single, 1 and 1. The VMDNr of 12, set once before the loop, is
  // kept.
  for (int showing = 0; showing < 2; ++showing) {
    form.BeginShow(true);
    const TFormState& f = form.Form();
    EXPECT_EQ(f.Get<TComboBoxState>("NV_CB_Version").Text, "Single");
    EXPECT_FALSE(form.Multiplex());
    EXPECT_EQ(form.Count(), 1);
    EXPECT_EQ(form.GlobalID(), 1);
    EXPECT_EQ(form.VMDNr(), 12);
    EXPECT_EQ(f.ActiveControl, "NV_SE_VMDNr");
    // What the operator leaves behind does not carry over.
    form.ChooseItem("NV_CB_Version", 1);
    Typed(form, "NV_SE_Count", "1000");
    EXPECT_EQ(form.Count(), 999);
    Typed(form, "NV_SE_GlobalID", "77");
    EXPECT_TRUE(form.Multiplex());
    form.Click("NV_BT_Ok");
    EXPECT_EQ(form.ModalResult(), ModalResult::Ok);
  }
}

// The suffix is the whole part of (999 - id) / 4, left out when it is 0: 995 gives 1, 996 gives 3
// / 4 = 0 and 7 gives 992 / 4 = 248. Empty, partly numeric or too large text falls back to the
// bare name.
TEST(MDaskBlockName, CountsBlocksOfFourDownFrom999) {
  const struct {
    const char* local;
    const char* name;
  } cases[] = {{"999", "Tel"}, {"995", "Tel.1"}, {"991", "Tel.2"}, {"996", "Tel"},
               {"7", "Tel.248"}, {"", "Tel"},    {"9x", "Tel"},     {"1000", "Tel"}};
  for (const auto& c : cases) EXPECT_EQ(MDaskBlockName("Tel", c.local), c.name) << c.local;
}

TEST_F(ResourceAddDialogs, MDaskLocalIdStepsByFourAndTypingLeavesIt) {
  TAddMDaskDlg form;
  form.Create();
  form.SetUp(999, 300, "Tel");
  form.BeginShow(true);
  const TFormState& f = form.Form();
  EXPECT_EQ(f.ActiveControl, "SE_LocalID");
  EXPECT_EQ(form.Name(), "Tel");
  form.SpinButton("SE_LocalID", false);
  EXPECT_EQ(form.LocalID(), 995);
  EXPECT_EQ(form.Name(), "Tel.1");
  form.SpinButton("SE_LocalID", false);
  EXPECT_EQ(form.Name(), "Tel.2");
  form.Type("SE_LocalID", "5");
  EXPECT_EQ(form.LocalID(), 991);
  EXPECT_EQ(f.Get<TSpinEditState>("SE_LocalID").Text, "991");
  // From 991 the first two steps reach 995 and 999; the third must stay at the upper end.
  form.SpinButton("SE_LocalID", true);
  form.SpinButton("SE_LocalID", true);
  form.SpinButton("SE_LocalID", true);
  EXPECT_EQ(form.LocalID(), 999);
  // 248 steps lead from 999 down to 7, and the remaining 52 must change nothing.
  for (int i = 0; i < 300; ++i) form.SpinButton("SE_LocalID", false);
  EXPECT_EQ(form.LocalID(), 7);
  EXPECT_EQ(form.Name(), "Tel.248");
  form.Click("BT_Ok");
  EXPECT_EQ(form.ModalResult(), ModalResult::Ok);
  EXPECT_EQ(form.GlobalID(), 300);
}

}  // namespace
