#include "setup/connections/plavik_server_list.h"

#include <utility>

#include "dialogs/common/form_state.h"
#include "setup/connections/bridge_passwords.h"
#include "setup/connections/dialog_frame.h"
#include "setup/connections/plavik_connection_dialog.h"
#include "setupmodel/server_setup.h"

TPlavikServerListDlg::TPlavikServerListDlg(const TFormRegistry& forms, TConnectionSetupSource setup,
                                           TPasswordEncoder encode)
    : TConnectionListDlg(kPlavikServerListName, forms, kPlavikConnectionDialogName, std::move(setup),
                         encode ? std::move(encode)
                                : TPasswordEncoder([](const std::string& p) { return EncodePlavikPassword(p); })) {
  TFormState& f = Form();
  SetUpConnectionDialog(f, "Plavik connections", 600, 300, "BtnOk", "BtnCancel");
  f.Layout = TLayout::Rows;
  AddConnectionsPage({{"Alias name", 190},
                      {"Server host", 190},
                      {"Login user", 190},
                      {"Password", 0},
                      {"Disable LiveCheck", 0},
                      {"Disable Echo", 0}});
  f.Add<TPanelState>("PnButtons").Layout = TLayout::Columns;
  AddListButtons("PnButtons");
  AddOkCancelButtons(f, "PnButtons", "BtnOk", "OK", "BtnCancel", "Cancel");
  On("BtnOk", TEventKind::Click, [this](TFormEvent&) { StoreSetup(); });
}

void TPlavikServerListDlg::FormShow() {
  ResetList();
  Form().Get<TPageControlState>("PageControl").ActivePage = 0;
  CServerSetupObject* setup = Setup();
  if (setup == nullptr) return;
  TListViewState& list = List();
  for (const TTaviPlavikServerSetupEntry& entry : setup->PlavikServers.Servers) {
    TListItem& row = list.Add();
    row.Caption = entry.Alias;
    row.SubItems = {entry.Host, entry.User, entry.Password, entry.DeactivateLiveCheck ? "1" : "0",
                    entry.DeactivateEcho ? "1" : "0"};
    row.StateIndex = entry.Enabled ? 0 : -1;
  }
  SortRows();
}

void TPlavikServerListDlg::StoreSetup() {
  CServerSetupObject* setup = Setup();
  if (setup == nullptr) return;
  std::vector<TTaviPlavikServerSetupEntry>& servers = setup->PlavikServers.Servers;
  servers.clear();
  const TListViewState& list = List();
  for (int i = 0; i < list.Count(); ++i) {
    TTaviPlavikServerSetupEntry entry;
    RowToEntry(list.Item(i), PlavikEcho, entry);
    servers.push_back(std::move(entry));
  }
}
