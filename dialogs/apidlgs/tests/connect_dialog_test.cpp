#include <algorithm>
#include <cstring>
#include <memory>

#include "apidlgs_test_support.h"
#include "dialogs/apidlgs/connect_calls.h"
#include "dialogs/apidlgs/connect_dialog.h"
#include "dialogs/apidlgs/remote_connection_list.h"
#include "dialogs/common/scripted_dialog_services.h"

namespace {

using apidlgs_test::kDigestOfGeheim;
using apidlgs_test::kNameTaken;
using apidlgs_test::TRasAvailable;
using apidlgs_test::TRecordingClientApi;
using apidlgs_test::WriteConnection;
using Calls = std::vector<std::string>;

const char kMenuItems[][24] = {"Connect", "Disconnect", "NewConnection", "DeleteConnection", "RenameConnection",
                               "ConnectionProperties"};
const char kReallyDelete[] = "Do you really want to delete this connection permanently ?";

class ConnectDialog : public apidlgs_test::RegistryTest {
 protected:
  // A saved connection with the password saved.
  void Save(const std::string& name, const std::string& address, int32_t type = 1) {
    WriteConnection(Connection(name), address, "Sysadmin", 1, kDigestOfGeheim, type);
  }
  // The dialog for the kind, showing modally.
  TConnectDlg& Open(int32_t kind = ClientKind::Setup) {
    dialog_ = std::make_unique<TConnectDlg>(kind, handle_, list_);
    dialog_->BeginShow(true);
    return *dialog_;
  }
  TListViewState& Rows() { return dialog_->Form().Get<TListViewState>("ServerList"); }
  std::vector<std::string> Column(int column) {
    std::vector<std::string> texts;
    for (int i = 0; i < Rows().Count(); ++i)
      texts.push_back(column == 0 ? Rows().Item(i).Caption : Rows().Item(i).SubItems.at(static_cast<size_t>(column - 1)));
    return texts;
  }
  int RowOf(const std::string& name) {
    for (int i = 0; i < Rows().Count(); ++i)
      if (Rows().Item(i).Caption == name) return i;
    return -1;
  }
  void Select(const std::string& name) { ASSERT_TRUE(dialog_->SelectItem("ServerList", RowOf(name))) << name; }
  TRemoteConnection& Saved(const std::string& name) {
    return *static_cast<TRemoteConnection*>(Rows().Item(RowOf(name)).Data);
  }
  // "Connect Disconnect ..." of the items of one menu that are enabled.
  std::string Enabled(const std::string& prefix) {
    std::string names;
    for (const char* item : kMenuItems)
      if (dialog_->Form().Get<TMenuItemState>(prefix + item).Enabled) names += std::string(names.empty() ? "" : " ") + item;
    return names;
  }
  void PressEnter(uint32_t shift = ShiftNone) {
    int key = VirtualKey::Return;
    int character = KeyChar::Return;
    dialog_->Key("ServerList", key, character, shift);
  }

  TRecordingClientApi api_;
  TRemoteConnectionList list_{api_};
  TScriptedDialogServices dialogs_;
  int32_t handle_ = 5;
  std::unique_ptr<TConnectDlg> dialog_;
};

TEST_F(ConnectDialog, TheFormHasThePartsControlsAndTexts) {
  Save("Lab", "127.0.0.1");
  TConnectDlg& dialog = Open();
  const TFormState& f = dialog.Form();
  EXPECT_EQ(f.Caption, "Connect...");
  EXPECT_EQ(f.ClientWidth, 622);
  EXPECT_EQ(f.ClientHeight, 249);
  EXPECT_EQ(f.DefaultButton, "BtnConnect");
  EXPECT_EQ(f.CancelButton, "BtnClose");
  EXPECT_EQ(f.Get<TButtonState>("BtnConnect").Caption, "Connect");
  EXPECT_EQ(f.Get<TButtonState>("BtnClose").Caption, "Close");
  EXPECT_EQ(f.Get<TButtonState>("BtnClose").ModalResult, ModalResult::Cancel);
  const auto& columns = f.Get<TListViewState>("ServerList").Columns;
  ASSERT_EQ(columns.size(), 4u);
  const std::pair<std::string, int> expected[] = {
      {"Name of connection", 200}, {"Computer name", 120}, {"Type of connection", 200}, {"Status", 80}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(columns[i].Caption, expected[i].first);
    EXPECT_EQ(columns[i].Width, expected[i].second);
  }
  EXPECT_FALSE(f.Get<TListViewState>("ServerList").ReadOnly);
  EXPECT_EQ(f.Get<TListViewState>("ServerList").PopupMenu, "ServerConnPopupMenu");
  // Both menus hold the same eight items in the same order.
  for (const std::string parent : {"ItemConnections", "ServerConnPopupMenu"}) {
    std::vector<std::string> captions;
    for (const TControlState* item : f.Children(parent)) {
      const auto& menu = static_cast<const TMenuItemState&>(*item);
      captions.push_back(menu.Caption + (menu.ShortCut.empty() ? "" : " " + menu.ShortCut) + (menu.Default ? " (default)" : ""));
    }
    EXPECT_EQ(captions, (std::vector<std::string>{"&Connect (default)", "D&isconnect", "-", "&New connection",
                                                  "&Delete connection Del", "&Rename connection F2", "-",
                                                  "Connection &properties"}))
        << parent;
  }
  EXPECT_EQ(f.Get<TMenuItemState>("ItemConnections").Caption, "&Connections");
  EXPECT_FALSE(f.Get<TMenuItemState>("ItemView").Visible);
  EXPECT_EQ(f.Get<TMenuItemState>("ItemRefresh").ShortCut, "F5");
  // A row: name, address, type and an empty status.
  EXPECT_EQ(Column(0), (std::vector<std::string>{"Lab"}));
  EXPECT_EQ(Rows().Item(0).SubItems, (std::vector<std::string>{"127.0.0.1", "LAN", ""}));
  EXPECT_EQ(&Saved("Lab"), &list_.Item(0));
}

TEST_F(ConnectDialog, WithoutSavedConnectionsOnlyNewIsEnabledAndConnectDoesNothing) {
  TConnectDlg& dialog = Open();
  EXPECT_EQ(Rows().Count(), 0);
  EXPECT_EQ(Enabled("Item"), "NewConnection");
  EXPECT_EQ(Enabled("Popup"), "NewConnection");
  EXPECT_TRUE(dialog.Click("BtnConnect"));
  dialog.DoubleClick("ServerList", -1);
  PressEnter();
  EXPECT_EQ(dialog.ContextPopup("ServerList", 10, 10), "ServerConnPopupMenu");
  EXPECT_EQ(Enabled("Popup"), "NewConnection");
  EXPECT_TRUE(dialog.IsShowing());
  EXPECT_FALSE(dialog.IsConnected());
  EXPECT_TRUE(api_.Calls.empty());
  EXPECT_EQ(handle_, 5);
  EXPECT_EQ(dialogs_.Problems(), "");
}

TEST_F(ConnectDialog, RowsStartSortedByNameWithTheFlagClearThatIsDownwards) {
  for (const char* name : {"Alpha", "beta", "Gamma"}) Save(name, "10.0.0.1");
  dialog_ = std::make_unique<TConnectDlg>(ClientKind::Setup, handle_, list_);
  TConnectDlg& dialog = *dialog_;
  EXPECT_EQ(Column(0), (std::vector<std::string>{"Gamma", "beta", "Alpha"}));
  EXPECT_EQ(dialog.SortColumn(), 0);
  EXPECT_FALSE(dialog.SortAscending());
  // Made, nothing is selected yet: every item but New waits for a row.
  EXPECT_EQ(Enabled("Item"), "NewConnection");
  // Shown, the first row is selected and the items follow it.
  dialog.BeginShow(true);
  EXPECT_TRUE(Rows().Item(0).Selected);
  EXPECT_TRUE(Rows().Item(0).Focused);
  EXPECT_EQ(Rows().SelCount(), 1);
  EXPECT_EQ(Enabled("Item"), "Connect NewConnection DeleteConnection RenameConnection ConnectionProperties");
}

TEST_F(ConnectDialog, HeaderClicksSortByTheirColumnUpThenDownWithoutRegardToCase) {
  Save("Alpha", "mars");
  Save("beta", "Zeus");
  Save("Gamma", "apollo");
  TConnectDlg& dialog = Open();
  Select("beta");
  ASSERT_TRUE(dialog.ColumnClick("ServerList", 1));
  EXPECT_EQ(dialog.SortColumn(), 1);
  EXPECT_TRUE(dialog.SortAscending());
  EXPECT_EQ(Column(1), (std::vector<std::string>{"apollo", "mars", "Zeus"}));
  EXPECT_EQ(Rows().ScrollRequest(), Rows().Selected());  // the selected row is scrolled into view
  EXPECT_EQ(Rows().Selected()->Caption, "beta");
  dialog.ColumnClick("ServerList", 1);
  EXPECT_FALSE(dialog.SortAscending());
  EXPECT_EQ(Column(1), (std::vector<std::string>{"Zeus", "mars", "apollo"}));
  // Another column: it becomes the sort column and the flag toggles again.
  dialog.ColumnClick("ServerList", 0);
  EXPECT_TRUE(dialog.SortAscending());
  EXPECT_EQ(Column(0), (std::vector<std::string>{"Alpha", "beta", "Gamma"}));
}

TEST_F(ConnectDialog, TheMenusFollowTheSelectedRowAndItsConnectedMark) {
  Save("Lab", "127.0.0.1");
  Save("Office", "10.0.0.5");
  TConnectDlg& dialog = Open();
  Saved("Lab").Connected = true;  // connected by an earlier dialog of this process
  Select("Office");
  EXPECT_EQ(dialog.ContextPopup("ServerList", 10, 10), "ServerConnPopupMenu");
  EXPECT_EQ(Enabled("Popup"), "Connect NewConnection DeleteConnection RenameConnection ConnectionProperties");
  Select("Lab");
  dialog.ContextPopup("ServerList", 10, 10);
  EXPECT_EQ(Enabled("Popup"), "Disconnect NewConnection DeleteConnection RenameConnection ConnectionProperties");
  // The main menu's items follow as the menu opens.
  Saved("Lab").Connected = false;
  EXPECT_TRUE(dialog.Click("ItemConnections"));
  EXPECT_EQ(Enabled("Item"), "Connect NewConnection DeleteConnection RenameConnection ConnectionProperties");
  // Without a selected row, or while a caption is edited, they keep their state.
  Rows().Item(RowOf("Lab")).Selected = false;
  Saved("Lab").Connected = true;
  dialog.ContextPopup("ServerList", 10, 10);
  EXPECT_EQ(Enabled("Popup"), "Connect NewConnection DeleteConnection RenameConnection ConnectionProperties");
  Saved("Lab").Connected = false;
  Select("Lab");
  Rows().EditCaption(Rows().Item(RowOf("Lab")));
  Saved("Lab").Connected = true;
  dialog.ContextPopup("ServerList", 10, 10);
  EXPECT_EQ(Enabled("Popup"), "Connect NewConnection DeleteConnection RenameConnection ConnectionProperties");
  EXPECT_EQ(dialogs_.Problems(), "");
}

TEST_F(ConnectDialog, SelectingARowSetsTheMenusSoTheirShortCutsWorkAtOnce) {
  Save("Lab", "127.0.0.1");
  TConnectDlg& dialog = Open();
  Saved("Lab").Connected = true;
  Select("Lab");
  EXPECT_EQ(Enabled("Item"), "Disconnect NewConnection DeleteConnection RenameConnection ConnectionProperties");
  // Del reaches Delete through the main menu's item.
  dialogs_.ExpectMessage("", kReallyDelete, ModalResult::No);
  EXPECT_TRUE(dialog.Click("ItemDeleteConnection"));
  EXPECT_EQ(dialogs_.Problems(), "");
}

TEST_F(ConnectDialog, EveryWayToConnectConnectsTheSelectedRowAndClosesWithTheFlagSet) {
  Save("Lab", "127.0.0.1");
  const std::vector<std::function<void(TConnectDlg&)>> ways = {
      [](TConnectDlg& d) { d.Click("BtnConnect"); },
      [](TConnectDlg& d) { d.DoubleClick("ServerList", 0); },
      [this](TConnectDlg&) { PressEnter(); },
      [](TConnectDlg& d) { d.Click("ItemConnect"); },
      [](TConnectDlg& d) {
        d.ContextPopup("ServerList", 1, 1);
        d.Click("PopupConnect");
      },
  };
  for (size_t i = 0; i < ways.size(); ++i) {
    list_.Unload();  // a fresh list: nothing is marked connected
    api_.Calls.clear();
    TConnectDlg& dialog = Open(ClientKind::Device);
    Select("Lab");
    ways[i](dialog);
    EXPECT_EQ(api_.Calls, (Calls{"TaviAPI_DeviceClient_Create(\"Lab\", \"127.0.0.1\", \"Sysadmin\", \"" +
                                     std::string(kDigestOfGeheim) + "\", \"\", \"\")",
                                 "TaviAPI_DeviceClient_Connect(" + std::to_string(api_.NextHandle - 1) + ")"}))
        << i;
    EXPECT_TRUE(dialog.IsConnected()) << i;
    EXPECT_FALSE(dialog.IsShowing()) << i;
    EXPECT_EQ(dialog.ModalResult(), ModalResult::Ok) << i;
    EXPECT_EQ(handle_, api_.NextHandle - 1) << i;
    EXPECT_TRUE(list_.Item(0).Connected);
  }
  EXPECT_EQ(dialogs_.Problems(), "");
}

TEST_F(ConnectDialog, AFailedConnectLeavesTheDialogOpenAndASecondConnectOfAConnectedRowIsRefused) {
  Save("Lab", "127.0.0.1");
  api_.Result = 302;
  TConnectDlg& dialog = Open();
  Select("Lab");
  dialogs_.ExpectMessage("", "Connect to server failed with the message:\n'User unknown or invalid password'\n\nTry it again later...",
                         ModalResult::Ok);
  dialog.Click("BtnConnect");
  EXPECT_TRUE(dialog.IsShowing());
  EXPECT_FALSE(dialog.IsConnected());
  // Marked connected by an earlier dialog: refused, the dialog stays, Close answers false.
  Saved("Lab").Connected = true;
  api_.Calls.clear();
  dialogs_.ExpectMessage("", "There is already a connection established to that server!", ModalResult::Ok);
  PressEnter();
  EXPECT_TRUE(api_.Calls.empty());
  EXPECT_TRUE(dialog.IsShowing());
  dialog.Click("BtnClose");
  EXPECT_FALSE(dialog.IsShowing());
  EXPECT_EQ(dialog.ModalResult(), ModalResult::Cancel);
  EXPECT_FALSE(dialog.IsConnected());
  EXPECT_EQ(dialogs_.Problems(), "");
}

TEST_F(ConnectDialog, DisconnectUsesTheHandleVariableClearsTheFlagAndKeepsTheDialogOpen) {
  Save("Lab", "127.0.0.1");
  TConnectDlg& dialog = Open(ClientKind::Database);
  Saved("Lab").Connected = true;
  handle_ = 77;
  Select("Lab");
  dialog.ContextPopup("ServerList", 1, 1);
  EXPECT_TRUE(dialog.Click("PopupDisconnect"));
  EXPECT_EQ(api_.Calls, (Calls{"TaviAPI_Database_Disconnect(77)", "TaviAPI_Database_Destroy(77)"}));
  EXPECT_FALSE(Saved("Lab").Connected);
  EXPECT_FALSE(dialog.IsConnected());
  EXPECT_TRUE(dialog.IsShowing());
  EXPECT_EQ(Enabled("Item"), "Connect NewConnection DeleteConnection RenameConnection ConnectionProperties");
  // Not connected any more: the menu's Disconnect is disabled, and a forced one does nothing.
  EXPECT_FALSE(dialog.Click("ItemDisconnect"));
  EXPECT_EQ(api_.Calls.size(), 2u);
}

TEST_F(ConnectDialog, ADialUpRowWithoutRemoteAccessIsSkippedSilently) {
  Save("Modem", "10.9.9.9", ConnectionType::DialUp);
  TRasAvailable noRas(false);
  TConnectDlg& dialog = Open();
  Select("Modem");
  dialog.ContextPopup("ServerList", 1, 1);
  EXPECT_EQ(Enabled("Popup"), "Connect NewConnection DeleteConnection RenameConnection ConnectionProperties");
  // Connect in every way, properties by menu and by Alt+Enter, and (marked connected) disconnect.
  dialog.Click("BtnConnect");
  dialog.Click("PopupConnect");
  dialog.DoubleClick("ServerList", 0);
  PressEnter();
  dialog.Click("ItemConnectionProperties");
  PressEnter(ShiftAlt);
  Saved("Modem").Connected = true;
  dialog.ContextPopup("ServerList", 1, 1);
  dialog.Click("PopupDisconnect");
  EXPECT_TRUE(api_.Calls.empty());
  EXPECT_TRUE(dialogs_.Messages().empty());
  EXPECT_TRUE(dialogs_.ModalForms().empty());
  EXPECT_TRUE(Saved("Modem").Connected);
  EXPECT_TRUE(dialog.IsShowing());
  EXPECT_EQ(dialogs_.Problems(), "");
}

TEST_F(ConnectDialog, DeleteAsksFirstNoKeepsTheRowAndTheKeyYesRemovesBoth) {
  Save("Lab", "127.0.0.1");
  Save("Office", "10.0.0.5");
  TConnectDlg& dialog = Open();
  Select("Office");
  dialogs_.ExpectMessage("", kReallyDelete, ModalResult::No);
  EXPECT_TRUE(dialog.Click("ItemDeleteConnection"));
  ASSERT_EQ(dialogs_.Messages().size(), 1u);
  EXPECT_EQ(dialogs_.Messages()[0].Type, TMessageType::Confirmation);
  EXPECT_EQ(dialogs_.Messages()[0].Buttons, ButtonYes | ButtonNo);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"Office", "Lab"}));
  EXPECT_TRUE(Exists(std::string(kConnectionsKey) + "\\Office"));
  dialogs_.ExpectMessage("", kReallyDelete, ModalResult::Yes);
  dialog.Click("PopupDeleteConnection");
  EXPECT_EQ(Column(0), (std::vector<std::string>{"Lab"}));
  EXPECT_FALSE(Exists(std::string(kConnectionsKey) + "\\Office"));
  ASSERT_EQ(list_.Count(), 1);
  EXPECT_EQ(list_.Item(0).Name, "Lab");
  EXPECT_EQ(dialogs_.Problems(), "");
}

TEST_F(ConnectDialog, RenameEditsTheCaptionInPlaceAndATakenNameComesBackAfterTheErrorBox) {
  Save("Alpha", "10.0.0.1");
  Save("beta", "10.0.0.2");
  TConnectDlg& dialog = Open();
  Select("Alpha");
  ASSERT_TRUE(dialog.Click("ItemRenameConnection"));
  EXPECT_EQ(Rows().Editing(), &Rows().Item(RowOf("Alpha")));
  EXPECT_EQ(Rows().EditRequest(), Rows().Editing());  // the host opens its editor
  // While the caption is edited, Enter is the editor's and the actions wait.
  PressEnter();
  dialog.Click("ItemDeleteConnection");
  EXPECT_TRUE(api_.Calls.empty());
  const std::string before = HiveFile();
  dialogs_.ExpectMessage("", kNameTaken, ModalResult::Yes);
  ASSERT_TRUE(dialog.EndEditCaption("ServerList", "BETA"));
  ASSERT_EQ(dialogs_.Messages().size(), 1u);
  EXPECT_EQ(dialogs_.Messages()[0].Type, TMessageType::Error);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"beta", "Alpha"}));
  EXPECT_EQ(HiveFile(), before);
  // An edit started by a click on the caption renames too.
  ASSERT_TRUE(dialog.EditCaption("ServerList", RowOf("Alpha")));
  ASSERT_TRUE(dialog.EndEditCaption("ServerList", "Lab"));
  EXPECT_EQ(Column(0), (std::vector<std::string>{"beta", "Lab"}));
  EXPECT_EQ(Saved("Lab").Name, "Lab");
  EXPECT_TRUE(Exists(std::string(kConnectionsKey) + "\\Lab"));
  EXPECT_FALSE(Exists(std::string(kConnectionsKey) + "\\Alpha"));
  EXPECT_EQ(dialogs_.Problems(), "");
}

TEST_F(ConnectDialog, AltEnterOpensThePropertiesAndTheRowShowsWhatTheyChanged) {
  Save("Lab", "127.0.0.1");
  TConnectDlg& dialog = Open();
  Select("Lab");
  dialogs_.ExpectModal("TFrmEditConnection", [](TFormPresenter& form) {
    form.Click("RBConnectLocal");
    form.Click("BtnOk");
  });
  PressEnter(ShiftAlt);
  EXPECT_EQ(Rows().Item(0).SubItems, (std::vector<std::string>{"127.0.0.1", "Local", ""}));
  EXPECT_TRUE(dialog.IsShowing());
  EXPECT_TRUE(api_.Calls.empty());
  // Cancelled: nothing changes.
  dialogs_.ExpectModal("TFrmEditConnection", [](TFormPresenter& form) {
    form.Click("RBConnectViaLAN");
    form.Click("BtnCancel");
  });
  dialog.Click("PopupConnectionProperties");
  EXPECT_EQ(Rows().Item(0).SubItems[1], "Local");
  EXPECT_EQ(dialogs_.Problems(), "");
}

TEST_F(ConnectDialog, NewConnectionRunsTheWizardFromItsNameEditAndListsTheSavedConnection) {
  Save("Lab", "127.0.0.1");
  for (const bool ras : {false, true}) {
    TRasAvailable available(ras);
    TConnectDlg& dialog = Open();
    dialogs_.ExpectModal("TNewConnectionForm", [ras](TFormPresenter& form) {
      EXPECT_EQ(form.Form().ActiveControl, "edConnectionName");
      EXPECT_EQ(form.Form().Get<TRadioButtonState>("RBConnectViaModem").Enabled, ras);
      form.Click("BtnCancel");
    });
    dialog.Click("ItemNewConnection");
  }
  TConnectDlg& dialog = Open();
  Select("Lab");
  dialogs_.ExpectModal("TNewConnectionForm", [](TFormPresenter& form) {
    form.Type("edConnectionName", "Archive");
    form.Click("BtnFwd");
    form.Type("edAddress", "10.0.0.8");
    form.Type("edUsername", "Op");
    form.Click("cbSavePassword");
    form.Type("edPassword", "geheim");
    form.Click("BtnFwd");
  });
  dialog.Click("PopupNewConnection");
  EXPECT_EQ(Column(0), (std::vector<std::string>{"Lab", "Archive"}));
  EXPECT_EQ(Rows().Item(RowOf("Archive")).SubItems, (std::vector<std::string>{"10.0.0.8", "LAN", ""}));
  EXPECT_EQ(ConnectionValues("Archive"), "Address=1:10.0.0.8\nUserName=1:Op\nConfigBool=4:1\nAutoConnect=4:0\n"
                                         "ConfigState=1:" + std::string(kDigestOfGeheim) + "\nConnectionType=4:1\n");
  EXPECT_EQ(list_.Count(), 2);
  EXPECT_EQ(list_.NameAt(1), "Archive");  // appended
  // The new row is the one selected, the one Connect takes.
  ASSERT_NE(Rows().Selected(), nullptr);
  EXPECT_EQ(Rows().Selected()->Caption, "Archive");
  EXPECT_EQ(Rows().SelCount(), 1);
  EXPECT_EQ(Enabled("Item"), "Connect NewConnection DeleteConnection RenameConnection ConnectionProperties");
  EXPECT_EQ(dialogs_.Problems(), "");
}

TEST_F(ConnectDialog, CloseEscapeAndTheWindowEndTheDialogWithoutChangingTheFlag) {
  Save("Lab", "127.0.0.1");
  for (int way = 0; way < 3; ++way) {
    TConnectDlg& dialog = Open();
    if (way == 0) dialog.Click("BtnClose");
    if (way == 1) {
      int key = VirtualKey::Escape;
      int character = KeyChar::Escape;
      dialog.Key("ServerList", key, character);
    }
    if (way == 2) dialog.Close(ModalResult::Cancel);
    EXPECT_FALSE(dialog.IsShowing()) << way;
    EXPECT_EQ(dialog.ModalResult(), ModalResult::Cancel) << way;
    EXPECT_FALSE(dialog.IsConnected()) << way;
  }
  EXPECT_TRUE(api_.Calls.empty());
  EXPECT_EQ(handle_, 5);
}

TEST_F(ConnectDialog, TheConnectCallCaptionsTheDialogAndAnswersItsFlag) {
  Save("Lab", "127.0.0.1");
  struct Case {
    std::string caption;
    bool connect;
    std::string shown;
  };
  const Case cases[] = {{"", false, "Connect..."}, {"Setup login", true, "Setup login"}, {std::string(128, 'x'), false, std::string(128, 'x')}};
  for (const Case& c : cases) {
    TaviAPIDlgs_ConnectParams params{};
    params.Size = 0;  // neither Size nor OwnerWindow is read
    params.OwnerWindow = -1;
    std::memcpy(params.Caption, c.caption.data(), std::min(c.caption.size(), sizeof params.Caption));
    std::string seen;
    dialogs_.ExpectModal("TConnectDlg", [&](TFormPresenter& form) {
      seen = form.Form().Caption;
      if (c.connect) {
        form.SelectItem("ServerList", 0);
        form.Click("BtnConnect");
      } else {
        form.Click("BtnClose");
      }
    });
    int32_t handle = 3;
    EXPECT_EQ(ShowConnectDialog(params, handle, ClientKind::Setup, list_), c.connect) << c.caption;
    EXPECT_EQ(seen, c.shown);
    EXPECT_EQ(handle, c.connect ? api_.NextHandle - 1 : 3);
  }
  EXPECT_EQ(dialogs_.Problems(), "");
}

TEST_F(ConnectDialog, TheDisconnectCallForgetsTheListAndOnlyDisconnectsTheClient) {
  Save("Lab", "127.0.0.1");
  // Without any dialog: the client API's disconnect all the same.
  EXPECT_TRUE(DisconnectClient(12, ClientKind::Setup, list_));
  EXPECT_EQ(api_.Calls, (Calls{"TaviAPI_SetupClient_Disconnect(12)"}));
  list_.Load();
  list_.Item(0).Connected = true;
  api_.Calls.clear();
  EXPECT_TRUE(DisconnectClient(41, ClientKind::Database, list_));
  EXPECT_EQ(api_.Calls, (Calls{"TaviAPI_Database_Disconnect(41)"}));  // not destroyed: the host's
  EXPECT_FALSE(list_.IsLoaded());
  list_.Load();
  EXPECT_FALSE(list_.Item(0).Connected);  // read again
}

}  // namespace
