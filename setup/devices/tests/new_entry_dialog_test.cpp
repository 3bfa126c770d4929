// The new-entry dialog: the type preselection, the refused names and the
// chosen type, against a setup's user list.
#include "setup/devices/new_entry_dialog.h"

#include <gtest/gtest.h>

#include "dialogs/common/scripted_dialog_services.h"
#include "setupmodel/client_setup.h"
#include "setupmodel/server_setup.h"

namespace {

// Opens the new-entry dialog directly, without a launcher, against a user list that holds the
// client Io1. A dialog gets its types before Create and BeginShow, and Confirm then enters a name
// and tries OK. A refused entry keeps the same dialog open, so several attempts can follow each
// other. Messages that a refusal raises must be queued before the attempt.
class NewEntryDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* client = new CTIO_SO_Client(&setup, setup.Users().NextFreeID(), "Io1", "", "");
    ASSERT_TRUE(setup.Users().AddUser(client, true));
  }
  void TearDown() override { EXPECT_EQ(dialogs.Problems(), ""); }
  // Types the name and clicks OK; answers whether the dialog closed.
  bool Confirm(TTQX_DlgNewUser& dialog, const std::string& name) {
    // The dialog stays open after a refusal with the old text in it. Without the clearing, the
    // next name would be added to the rejected one.
    dialog.Form().Get<TEditState>("Edit_Name").Text.clear();
    dialog.Type("Edit_Name", name);
    dialog.Click("ButtonOk");
    return !dialog.IsShowing();
  }
  CServerSetupObject setup;
  TScriptedDialogServices dialogs;
};

TEST_F(NewEntryDialog, ClientDialogPreselectsTheLastTypeAndTakesTheChosenOne) {
  TTQX_DlgNewUser dialog(3, true, DeviceText::NewClient, &setup.Users());
  AddTypeChoice(dialog, ClientTypeDisplayName(1), 1);
  AddTypeChoice(dialog, ClientTypeDisplayName(3), 3);
  dialog.Create();
  dialog.BeginShow(true);
  EXPECT_EQ(dialog.Form().Caption, "New Client");
  EXPECT_EQ(dialog.Form().ClientWidth, 295);
  EXPECT_EQ(dialog.Form().ClientHeight, 158);
  const auto& types = dialog.Form().Get<TComboBoxState>("CB");
  EXPECT_TRUE(types.Visible);
  // The last type was 3 and stands second in the list, so index 1 is selected: the match goes by
  // type, not by position.
  EXPECT_EQ(types.ItemIndex, 1);
  EXPECT_EQ(types.Items[0].Text, "TaviIO");
  EXPECT_EQ(types.Items[1].Text, "TaviKey");
  EXPECT_EQ(dialog.Form().ActiveControl, "Edit_Name");
  dialog.ChooseItem("CB", 0);
  ASSERT_TRUE(Confirm(dialog, "Io2"));
  EXPECT_EQ(dialog.ModalResult(), ModalResult::Ok);
  // Entry 0 carries type 1, and it is this stored type that the dialog hands back.
  EXPECT_EQ(dialog.ChosenType, 1);
  EXPECT_EQ(dialog.EnteredName(), "Io2");
}

TEST_F(NewEntryDialog, EmptyAndTakenNamesKeepTheDialogOpen) {
  TTQX_DlgNewUser dialog(0, false, DeviceText::NewUser, &setup.Users());
  dialog.Create();
  dialog.BeginShow(true);
  EXPECT_EQ(dialog.Form().Caption, "New User");
  // The second constructor argument is false here, and both the type box and its label are hidden.
  EXPECT_FALSE(dialog.Form().Get<TComboBoxState>("CB").Visible);
  EXPECT_FALSE(dialog.Form().Get<TLabelState>("Label_Type").Visible);
  dialogs.ExpectMessage("TaviSet", "Empty strings are not allowed", ModalResult::Ok);
  EXPECT_FALSE(Confirm(dialog, ""));
  // Names are compared without regard to case, clients and the administrator too.
  for (const char* taken : {"io1", "SYSADMIN"}) {
    // One message is queued per round, since both names are refused with the same text.
    dialogs.ExpectMessage("TaviSet", "User name already exist (user, client or interface).", ModalResult::Ok);
    EXPECT_FALSE(Confirm(dialog, taken)) << taken;
    EXPECT_EQ(dialog.Form().ActiveControl, "Edit_Name");
  }
  // The same dialog accepts a free name after the three refusals.
  EXPECT_TRUE(Confirm(dialog, "Anna"));
}

TEST_F(NewEntryDialog, TypeListWithoutSelectionOrEntries) {
  // A preselected type that is not listed selects nothing, and OK waits for a choice.
  TTQX_DlgNewUser dialog(4, true, DeviceText::NewInterface, &setup.Users());
  OfferKeyboardInterfaceTypes(&dialog);
  dialog.Create();
  dialog.BeginShow(true);
  EXPECT_EQ(dialog.Form().Get<TComboBoxState>("CB").ItemIndex, -1);
  // The name is free, but no type is selected, so OK does nothing. No message is queued, as none
  // is raised for this.
  EXPECT_FALSE(Confirm(dialog, "Key1"));
  dialog.ChooseItem("CB", 2);
  EXPECT_TRUE(Confirm(dialog, "Key1"));
  // The third keyboard type carries 22; the preselected 4 is replaced by the choice.
  EXPECT_EQ(dialog.ChosenType, 22);

  // No entries at all: OK closes and the type stays.
  TTQX_DlgNewUser empty(7, true, DeviceText::NewInterface, nullptr);
  empty.Create();
  empty.BeginShow(true);
  EXPECT_TRUE(Confirm(empty, "Io1"));
  EXPECT_EQ(empty.ChosenType, 7);
}

TEST(InterfaceTypes, NamesAndOfferedTypes) {
  TTQX_DlgNewUser dialog(0, true, DeviceText::NewInterface, nullptr);
  OfferIOInterfaceTypes(&dialog);
  // A null dialog must be passed over without effect, so the list checked below holds one set of
  // entries.
  OfferIOInterfaceTypes(nullptr);
  std::vector<std::pair<int64_t, std::string>> items;
  for (const auto& item : dialog.Form().Get<TComboBoxState>("CB").Items) items.emplace_back(item.Object, item.Text);
  // The order is part of the check. The numbers have gaps, so an entry's position cannot stand for
  // its type.
  EXPECT_EQ(items, (std::vector<std::pair<int64_t, std::string>>{{2, "TaviCom"},
                                                                 {3, "TaviHVX"},
                                                                 {5, "TaviTel"},
                                                                 {6, "Phoenix Digital I/O"},
                                                                 {7, "RAW Device"},
                                                                 {9, "RK4 / RK6"},
                                                                 {10, "QL-30 / QL-40"},
                                                                 {11, "QLT"}}));
  EXPECT_EQ(InterfaceTypeName(21), "KDT");
  EXPECT_EQ(InterfaceTypeName(1), "");
  EXPECT_EQ(InterfaceTypeName(8), "");
  // A client type outside the known ones gets a fixed text, whereas an unknown interface type gets
  // no name.
  EXPECT_EQ(ClientTypeDisplayName(2), "unknown client type");
}

}  // namespace
