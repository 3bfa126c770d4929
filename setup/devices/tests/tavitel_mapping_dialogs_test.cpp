// The video input and output mapping settings dialogs of a TaviTel interface:
// stepping over global ids without a resource, the double id check against
// the id table, the PTZ question and the write of the mapping.
#include <gtest/gtest.h>

#include <string>

#include "device_fixture.h"
#include "setup/devices/tavitel_resource_dialogs.h"
#include "setup/shared/mapped_ids.h"
#include "setup/toolkit/current_setup.h"
#include "setupmodel/resource_link.h"

namespace {

using device_test::TDeviceSetup;

// Tel1 maps local 3 to input 2 and local 4 to input 1, both without PTZ; Tel2 maps local 7 to
// input 5 with PTZ. The id table is filled by hand with Tel1's two pairs, so id 5 counts as free
// there although Tel2 uses it. The PTZ test needs that gap to get past the double id check.
class TaviTelMappingDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    s.MappableVideo();
    tel = s.Interface<CTaviTelInterface>("Tel1");
    tel2 = s.Interface<CTaviTelInterface>("Tel2");
    mapping = Link(tel, 3, 2, false);
    Link(tel, 4, 1, false);
    Link(tel2, 7, 5, true);
    table.Map(3, 2);
    table.Map(4, 1);
    // This points into the fixture's own member, so TearDown resets it before s is destroyed and
    // no dangling pointer stays behind for a later test.
    CurrentSetupReference() = &s.setup;
  }
  void TearDown() override {
    CurrentSetupReference() = nullptr;
    EXPECT_EQ(dialogs.Problems(), "");
  }
  // ResolveReferences is what attaches the link to its video input; a link built without that call
  // has its ids but no target, a state two tests below depend on. The check is an EXPECT because
  // an ASSERT cannot be used in a function that returns a value.
  TVideoInputLink* Link(CTaviTelInterface* iface, int32_t local, int32_t global, bool ptz) {
    auto* link = new TVideoInputLink(iface, local, global, true, ptz);
    EXPECT_TRUE(iface->VideoInputLinks.AddLink(link));
    link->ResolveReferences();
    return link;
  }
  int32_t GlobalID(TFormPresenter& form) { return form.Form().Get<TSpinEditState>("TT_SE_GlobalID").Value; }
  // Emptying the field first makes the typed digits replace the shown id instead of joining it.
  void Retype(TFormPresenter& form, const char* id) {
    form.Form().Get<TSpinEditState>("TT_SE_GlobalID").UserText("");
    form.Type("TT_SE_GlobalID", id);
  }
  TDeviceSetup s;
  TScriptedDialogServices dialogs;
  CQX_MappedIDs table{1, 2000000000, 1, false};
  CTaviTelInterface* tel = nullptr;
  CTaviTelInterface* tel2 = nullptr;
  TVideoInputLink* mapping = nullptr;
};

// Ids 3 and 4 have no video input, so a step up from 2 lands on 5 and a step down from 5 lands on
// 2. Id 1 is reachable although the table already maps it: stepping looks for inputs, and the
// double id check waits for OK.
TEST_F(TaviTelMappingDialogs, GlobalIdStepsToIdsThatHaveAVideoInput) {
  TTaviTelVILDlg form;
  form.Create();
  form.SetUpSingle(mapping, &table);
  form.BeginShow(true);
  EXPECT_EQ(form.Form().Get<TEditState>("TT_E_Name").Text, "Cam2");
  EXPECT_EQ(form.Form().Get<TEditState>("TT_E_InterfaceName").Text, "Tel1");
  form.SpinButton("TT_SE_GlobalID", true);
  EXPECT_EQ(GlobalID(form), 5);
  EXPECT_EQ(form.Form().Get<TEditState>("TT_E_Name").Text, "Cam5");
  // No input lies above 5, so the id stays put.
  form.SpinButton("TT_SE_GlobalID", true);
  EXPECT_EQ(GlobalID(form), 5);
  int down = VirtualKey::Down, none = 0;
  form.Key("TT_SE_GlobalID", down, none);
  form.KeyUp("TT_SE_GlobalID", VirtualKey::Down);
  EXPECT_EQ(GlobalID(form), 2);
  form.SpinButton("TT_SE_GlobalID", false);
  // The first step reached 1, the lowest id with an input; this one must not go below it.
  form.SpinButton("TT_SE_GlobalID", false);
  EXPECT_EQ(GlobalID(form), 1);
  EXPECT_EQ(form.Form().Get<TEditState>("TT_E_Name").Text, "Cam1");
}

TEST_F(TaviTelMappingDialogs, OnlyAChangedIdTheTableHoldsIsRefused) {
  TTaviTelVILDlg form;
  form.Create();
  form.SetUpSingle(mapping, &table);
  form.BeginShow(true);
  table.ReserveGlobal(2);  // another mapping of the list uses the same id
  form.Click("TT_BT_Ok");
  EXPECT_FALSE(form.IsShowing());

  form.BeginShow(true);
  Retype(form, "1");
  // Focus is moved away so that the later check proves the refusal brought it back to the id
  // field.
  form.Focus("TT_E_LocalID");
  dialogs.ExpectMessage("TaviSet", "Unable to assigned double ID's", ModalResult::Ok);
  form.Click("TT_BT_Ok");
  EXPECT_TRUE(form.IsShowing());
  EXPECT_EQ(form.Form().ActiveControl, "TT_SE_GlobalID");
  EXPECT_EQ(mapping->GetGlobalID(), 2);
}

TEST_F(TaviTelMappingDialogs, PtzHeldByAnotherInterfaceIsAskedAndNoKeepsTheDialogOpen) {
  const std::string question =
      "Input mapping Local ID 3:\nPTZ head of video input Cam5 (5) is already interface Tel2, Local ID 7.";
  // No has to come first: it leaves Tel2 holding the head and the mapping at 2, so the Yes pass
  // meets the same question. After Yes the head belongs to this mapping.
  for (int answer : {ModalResult::No, ModalResult::Yes}) {
    TTaviTelVILDlg form;
    form.Create();
    form.SetUpSingle(mapping, &table);
    form.BeginShow(true);
    Retype(form, "5");
    form.Click("TT_CB_PTZHead");
    dialogs.ExpectMessage("TaviSet", question + "\n\nDo you want to change it?", answer);
    form.Click("TT_BT_Ok");
    if (answer == ModalResult::No) {
      EXPECT_TRUE(form.IsShowing());
      EXPECT_EQ(form.Form().ActiveControl, "TT_CB_PTZHead");
      EXPECT_EQ(mapping->GetGlobalID(), 2);
      EXPECT_FALSE(mapping->GetPTZ());
      continue;
    }
    EXPECT_FALSE(form.IsShowing());
    EXPECT_EQ(mapping->GetGlobalID(), 5);
    EXPECT_TRUE(mapping->GetPTZ());
    // The holder is read from the input's side, which shows that Tel2's link lost the role and not
    // merely that this mapping's flag was set.
    TVideoInputLink* holder = nullptr;
    auto* cam5 = static_cast<TVideoInput*>(s.setup.VideoInputs().FindByGlobalID(5));
    ASSERT_TRUE(cam5->GetPTZLink(holder));
    EXPECT_EQ(holder, mapping);
  }
}

TEST_F(TaviTelMappingDialogs, MultiModeLeavesTheMappingsToTheCaller) {
  TTaviTelVILDlg inputs;
  inputs.Create();
  inputs.SetUpMulti(mapping, true, false, false, true);
  inputs.BeginShow(true);
  EXPECT_EQ(inputs.Form().Get<TSpinEditState>("TT_SE_GlobalID").Text, "***");
  EXPECT_FALSE(inputs.Form().Get<TButtonState>("TT_BT_VideoInput").Enabled);
  // One click settles the PTZ box, so it is reported as determined, while the untouched active box
  // stays undetermined. The mapping keeps its old flag, since the caller has to apply the answers.
  inputs.Click("TT_CB_PTZHead");
  inputs.Click("TT_BT_Ok");
  EXPECT_FALSE(inputs.IsShowing());
  EXPECT_FALSE(inputs.ActiveDetermined());
  EXPECT_TRUE(inputs.PTZDetermined());
  EXPECT_TRUE(inputs.PTZ());
  EXPECT_FALSE(mapping->GetPTZ());

  // This link is added to the interface but its references are not resolved, so it has no target
  // before the dialog opens.
  auto* out = new TVideoOutputLink(tel, 1, 4, false);
  ASSERT_TRUE(tel->VideoOutputLinks.AddLink(out));
  TTaviTelVOLDlg outputs;
  outputs.Create();
  outputs.SetUpSingle(out, &table);
  outputs.BeginShow(true);
  EXPECT_EQ(outputs.Form().Get<TEditState>("TT_E_Name").Text, "Mon4");
  outputs.Click("TT_CB_Enabled");
  outputs.Click("TT_BT_Ok");
  EXPECT_TRUE(out->IsEnabled());
  // A mapping that is not attached (the interface dialog's copy) stays so.
  EXPECT_EQ(out->GetTarget(), nullptr);
}

// A mapping attached to its video input lets it and its PTZ role go when the
// dialog moves it; one that is not attached only takes the new values.
TEST_F(TaviTelMappingDialogs, OnlyAnAttachedMappingMovesItsAttachment) {
  auto* cam1 = static_cast<TVideoInput*>(s.setup.VideoInputs().FindByGlobalID(1));
  auto* cam2 = static_cast<TVideoInput*>(s.setup.VideoInputs().FindByGlobalID(2));
  // Neither added to a list nor resolved, this link has no video input and the test must release
  // it itself.
  auto* loose = new TVideoInputLink(tel, 9, 2, true, false);
  for (TVideoInputLink* link : {mapping, loose}) {
    const bool attached = link == mapping;
    SCOPED_TRACE(attached);
    TTaviTelVILDlg form;
    form.Create();
    // Without a table there is no double id check; with the fixture's table, id 1 would be refused
    // because local 4 holds it.
    form.SetUpSingle(link, nullptr);
    form.BeginShow(true);
    Retype(form, "1");
    form.Click("TT_CB_PTZHead");
    form.Click("TT_BT_Ok");
    EXPECT_FALSE(form.IsShowing());
    EXPECT_EQ(link->GetGlobalID(), 1);
    EXPECT_TRUE(link->GetPTZ());
    EXPECT_EQ(link->GetVideoInput(), attached ? cam1 : nullptr);
    TVideoInputLink* holder = nullptr;
    ASSERT_TRUE(cam1->GetPTZLink(holder));
    EXPECT_EQ(holder, mapping);
    // The first pass takes the mapping off input 2, and the loose link was not counted there, so
    // the count is 0 in both passes.
    EXPECT_EQ(cam2->LinkCount(), 0);
  }
  loose->Release();
}

}  // namespace
