// The settings dialogs of a TaviTel interface's MDask keys and illuminators:
// the order of the checks on OK, the multi-mode read-back and writes, and the
// fields the operator cannot change.
#include "setup/devices/tavitel_resource_dialogs.h"

#include <gtest/gtest.h>

#include <string>

#include "device_fixture.h"
#include "setupmodel/resource.h"

namespace {

using device_test::TDeviceSetup;

// Tel1 owns keys 10 and 11 and lamps 20 and 21; Tel2 owns key 12 and lamp 22. The second interface
// is there to show which checks span the whole setup and which stay within one interface: its key
// "Desk" and lamp "Yard" clash by name, while Yard's local id 1 does not clash with Lamp1's.
class TaviTelResourceDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    tel = s.Interface<CTaviTelInterface>("Tel1");
    other = s.Interface<CTaviTelInterface>("Tel2");
    key = Key(tel, 999, 10, "Tel");
    Key(tel, 998, 11, "Tel F2");
    Key(other, 999, 12, "Desk");
    lamp = Lamp(tel, 1, 20, "Lamp1");
    // Lamp2 is the opposite of Lamp1 in both flags, disabled and with aux input, so that both
    // boxes turn grey when the two are edited together.
    Lamp(tel, 2, 21, "Lamp2", false, true);
    Lamp(other, 1, 22, "Yard");
  }
  void TearDown() override { EXPECT_EQ(dialogs.Problems(), ""); }
  TInputContact* Key(CTaviTelInterface* iface, int32_t local, int32_t global, const std::string& name) {
    auto* r = new TInputContact(iface, local, global, name, "", true, true, true, 0);
    EXPECT_TRUE(iface->Contacts.Add(r));
    return r;
  }
  // All lamps start with the description "old", which lets the multi-mode test tell a kept
  // description from a written one.
  TIlluminator* Lamp(CTaviTelInterface* iface, int32_t local, int32_t global, const std::string& name,
                     bool enabled = true, bool aux = false) {
    auto* r = new TIlluminator(iface, local, global, name, "old", enabled, aux);
    EXPECT_TRUE(iface->Illuminators.Add(r));
    return r;
  }
  TDeviceSetup s;
  TScriptedDialogServices dialogs;
  CTaviTelInterface* tel = nullptr;
  CTaviTelInterface* other = nullptr;
  TInputContact* key = nullptr;
  TIlluminator* lamp = nullptr;
};

// Find yields null when the control is not a spin edit, and the plain edit is then cleared
// directly. Typing an empty text afterwards leaves the field empty, which the empty name cases
// use.
void Retype(TFormPresenter& form, const char* control, const std::string& text) {
  if (auto* spin = form.Form().Find<TSpinEditState>(control)) {
    spin->UserText("");
  } else {
    form.Form().Get<TEditState>(control).Text.clear();
  }
  form.Type(control, text);
}

TEST_F(TaviTelResourceDialogs, MDaskSingleModeChecksIdThenEmptyNameThenDuplicateName) {
  // The first row breaks two rules at once, an id taken by Tel2 and an empty name, and the id
  // message shows which check runs first. Rows with id 10 or name "Tel" show that the key does not
  // clash with itself.
  const struct {
    const char* id;
    const char* name;
    const char* message;  // none: written
    const char* focus;
  } cases[] = {
      {"12", "", "Unable to assigned double ID's", "TT_SE_GlobalID"},  // another interface's key counts
      {"10", "", "Empty strings are not allowed", "TT_E_Name"},
      {"10", "Desk", "Unable to assigned double names", "TT_E_Name"},
      {"13", "Tel", nullptr, nullptr},
      {"13", "Front", nullptr, nullptr},
  };
  // The key is shared by all rows, so the refused ones must precede the written ones: they expect
  // id 10, and the fourth row changes it to 13.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " " + c.name);
    TTaviTelMDaskDlg form;
    form.Create();
    form.SetUpSingle(key);
    form.BeginShow(true);
    EXPECT_EQ(form.Form().Get<TEditState>("TT_E_InterfaceName").Text, "Tel1");
    EXPECT_EQ(form.Form().Get<TEditState>("TT_E_ClientName").Text, "Io1");
    Retype(form, "TT_SE_GlobalID", c.id);
    Retype(form, "TT_E_Name", c.name);
    Retype(form, "TT_E_Description", "desk key");
    // The answer is scripted before the click because the message appears while OK is being
    // handled.
    if (c.message) dialogs.ExpectMessage("TaviSet", c.message, ModalResult::Ok);
    form.Click("TT_BT_Ok");
    EXPECT_EQ(form.IsShowing(), c.message != nullptr);
    if (c.message) {
      EXPECT_EQ(form.Form().ActiveControl, c.focus);
      EXPECT_EQ(key->GetGlobalID(), 10);
      continue;
    }
    EXPECT_EQ(key->GetGlobalID(), 13);
    EXPECT_EQ(key->GetName(), c.name);
    EXPECT_EQ(key->GetDescription(), "desk key");
    // Lookups through the setup's own list show that the new id and name can be found there,
    // beyond the key's fields having changed.
    EXPECT_EQ(s.setup.InputContacts().FindByGlobalID(13), key);
    EXPECT_EQ(s.setup.InputContacts().FindByName(c.name), key);
  }
}

TEST_F(TaviTelResourceDialogs, MDaskStepsOverIdsOfOtherKeysAndMultiModeReadsBack) {
  TTaviTelMDaskDlg form;
  form.Create();
  form.SetUpSingle(key);
  form.BeginShow(true);
  // Starting at 10, ids 11 and 12 belong to other keys, so one step up gives 13; the step down
  // jumps back over both.
  form.SpinButton("TT_SE_GlobalID", true);
  EXPECT_EQ(form.Form().Get<TSpinEditState>("TT_SE_GlobalID").Value, 13);
  int down = VirtualKey::Down, none = 0;
  form.Key("TT_SE_GlobalID", down, none);
  EXPECT_EQ(form.Form().Get<TSpinEditState>("TT_SE_GlobalID").Value, 10);  // its own id is free

  // Some active but not alike is the undetermined case, and Active then reads false. The
  // description counts as changed unless it is left at "***", so clearing it to an empty text is a
  // change too.
  const struct {
    bool someActive, alike;
    const char* description;
    bool determined, changed;
  } cases[] = {{true, true, "***", true, false}, {true, false, "new", false, true}, {false, true, "", true, true}};
  for (const auto& c : cases) {
    form.SetUpMulti(key, c.someActive, c.alike);
    form.BeginShow(true);
    EXPECT_EQ(form.Form().Get<TEditState>("TT_E_Name").Text, "***");
    EXPECT_FALSE(form.Form().Get<TSpinEditState>("TT_SE_GlobalID").Enabled);
    Retype(form, "TT_E_Description", c.description);
    form.Click("TT_BT_Ok");
    EXPECT_FALSE(form.IsShowing());
    EXPECT_EQ(form.ActiveDetermined(), c.determined);
    EXPECT_EQ(form.Active(), c.someActive && c.alike);
    EXPECT_EQ(form.DescriptionChanged(), c.changed);
    EXPECT_EQ(key->GetName(), "Tel");  // the caller writes
  }
}

TEST_F(TaviTelResourceDialogs, IlluminatorSingleModeChecksAndKeepsItsLocalIdAndAux) {
  // The checks run over global id, local id and name. Id 21 and local id 2 belong to Lamp2, and
  // "Yard" to the other interface. Just the last row writes, so the earlier ones all start from
  // lamp 20 as the fixture made it.
  const struct {
    const char* id;
    int local;  // as the caller put it
    const char* name;
    const char* message;
    const char* focus;
  } cases[] = {
      {"21", 1, "Lamp1", "Unable to assigned double ID's", "IL_SE_GlobalID"},
      {"20", 2, "Lamp1", "Unable to assigned double ID's", "IL_SE_LocalID"},
      {"20", 1, "Yard", "Unable to assigned double names", "IL_E_Name"},
      {"20", 1, "", "Empty strings are not allowed", "IL_E_Name"},
      {"30", 1, "Porch", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTaviTelILDlg form;
    form.Create();
    form.Edit(lamp, nullptr);
    form.BeginShow(true);
    auto& local = form.Form().Get<TSpinEditState>("IL_SE_LocalID");
    EXPECT_FALSE(form.SpinButton("IL_SE_LocalID", true));
    // Typing may be refused or may be accepted without effect; the test fails only if it was
    // accepted and the value moved away from 1.
    EXPECT_FALSE(form.Type("IL_SE_LocalID", "5") && local.Value != 1);
    EXPECT_FALSE(form.Click("IL_CB_AuxInput"));
    // Setting the control's state directly bypasses the locked field, since a clash of local ids
    // cannot be produced through the operator's input.
    local.SetValue(c.local);
    Retype(form, "IL_SE_GlobalID", c.id);
    Retype(form, "IL_E_Name", c.name);
    if (c.message) dialogs.ExpectMessage("TaviSet", c.message, ModalResult::Ok);
    form.Click("IL_BT_Ok");
    EXPECT_EQ(form.IsShowing(), c.message != nullptr);
    if (c.message) {
      EXPECT_EQ(form.Form().ActiveControl, c.focus);
      continue;
    }
    EXPECT_EQ(lamp->GetGlobalID(), 30);
    EXPECT_EQ(lamp->GetLocalID(), 1);
    EXPECT_FALSE(lamp->GetHasInputContact());
    EXPECT_EQ(s.setup.Illuminators().FindByName("Porch"), lamp);
  }
}

TEST_F(TaviTelResourceDialogs, IlluminatorMultiModeWritesFlagsAndNeverTheMixedDescription) {
  TListViewState list("LV");
  TIlluminator* lamp2 = static_cast<TIlluminator*>(s.setup.Illuminators().FindByName("Lamp2"));
  // Edit is handed Lamp1 alone, so the dialog can reach Lamp2 only through its selected row; Data
  // carries the illuminator itself.
  for (TIlluminator* each : {lamp, lamp2}) {
    TListItem& item = list.Add();
    item.Caption = each->GetName();
    item.Data = each;
    item.Selected = true;
  }
  // The untouched "***" goes first, while both descriptions are still "old"; after "both" is
  // written that value would be gone.
  for (const char* typed : {"***", "both"}) {
    TTaviTelILDlg form;
    form.Create();
    form.Edit(lamp, &list);
    form.BeginShow(true);
    const TFormState& f = form.Form();
    // Enabled is true and false, aux input false and true, so neither box has a common state to
    // show.
    EXPECT_EQ(f.Get<TCheckBoxState>("IL_CB_Enabled").State, TCheckState::Grayed);
    EXPECT_EQ(f.Get<TCheckBoxState>("IL_CB_AuxInput").State, TCheckState::Grayed);
    EXPECT_EQ(f.Get<TEditState>("IL_E_Name").Text, "***");
    EXPECT_FALSE(f.Get<TEditState>("IL_E_Name").Enabled);
    Retype(form, "IL_E_Description", typed);
    form.Click("IL_BT_Ok");
    EXPECT_FALSE(form.IsShowing());
    const std::string expected = std::string(typed) == "***" ? "old" : typed;
    EXPECT_EQ(lamp->GetDescription(), expected);
    EXPECT_EQ(lamp2->GetDescription(), expected);
    EXPECT_TRUE(lamp->IsEnabled());  // grey keeps each one's own
    EXPECT_FALSE(lamp2->IsEnabled());
    EXPECT_TRUE(lamp2->GetHasInputContact());
    EXPECT_FALSE(lamp->GetHasInputContact());
  }
}

}  // namespace
