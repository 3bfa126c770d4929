#include "dialogs/apidlgs/connect_dialog.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <utility>

#include "dialogs/apidlgs/apidlgs_text.h"
#include "dialogs/apidlgs/new_connection_form.h"
#include "dialogs/apidlgs/remote_connection.h"
#include "dialogs/apidlgs/remote_connection_list.h"
#include "dialogs/common/dialog_services.h"

namespace {

constexpr int kWidth = 622;
constexpr int kHeight = 249;
constexpr int kBottomHeight = 43;

// The eight items of both menus: the main menu's are "Item" + name, the
// pop-up's "Popup" + name; a caption of 0 is a separator.
struct TMenuEntry {
  const char* Name;
  uint32_t Caption;
  const char* ShortCut;
};

constexpr TMenuEntry kMenu[] = {
    {"Connect", ApiDlgsText::MenuConnect, ""},
    {"Disconnect", ApiDlgsText::MenuDisconnect, ""},
    {"N1", 0, ""},
    {"NewConnection", ApiDlgsText::MenuNewConnection, ""},
    {"DeleteConnection", ApiDlgsText::MenuDeleteConnection, "Del"},
    {"RenameConnection", ApiDlgsText::MenuRenameConnection, "F2"},
    {"N2", 0, ""},
    {"ConnectionProperties", ApiDlgsText::MenuConnectionProperties, ""},
};

// The prefix of each menu's items and what holds them.
constexpr std::pair<const char*, const char*> kMenus[] = {{"Item", "ItemConnections"}, {"Popup", "ServerConnPopupMenu"}};

// Compares without regard to ASCII letter case: negative, 0 or positive.
int CompareText(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const int x = std::tolower(static_cast<unsigned char>(a[i]));
    const int y = std::tolower(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

const std::string& ColumnText(const TListItem& item, int column) {
  static const std::string none;
  if (column <= 0) return item.Caption;
  const auto sub = static_cast<size_t>(column - 1);
  return sub < item.SubItems.size() ? item.SubItems[sub] : none;
}

}  // namespace

TConnectDlg::TConnectDlg(int32_t kind, int32_t& handle, TRemoteConnectionList& list)
    : TFormPresenter("TConnectDlg"), m_kind(kind), m_handle(handle), m_list(list) {
  TFormState& f = Form();
  f.Caption = ApiDlgsString(ApiDlgsText::ConnectCaption);
  f.Border = TBorderStyle::Single;
  f.BorderIcons = BorderIconSystemMenu | BorderIconMinimize;
  f.Position = TFormPosition::OwnerCenter;
  f.ClientWidth = kWidth;
  f.ClientHeight = kHeight;

  f.Add<TMainMenuState>("MainMenu1");
  f.Add<TMenuItemState>("ItemConnections", "MainMenu1").Caption = ApiDlgsString(ApiDlgsText::MenuConnections);
  f.Add<TPopupMenuState>("ServerConnPopupMenu");
  for (auto [prefix, parent] : kMenus) {
    for (const TMenuEntry& entry : kMenu) {
      auto& item = f.Add<TMenuItemState>(prefix + std::string(entry.Name), parent);
      item.Caption = entry.Caption ? ApiDlgsString(entry.Caption) : "-";
      item.ShortCut = entry.ShortCut;
    }
    f.Get<TMenuItemState>(prefix + std::string("Connect")).Default = true;
    f.Get<TMenuItemState>(prefix + std::string("Disconnect")).Enabled = false;
  }
  auto& view = f.Add<TMenuItemState>("ItemView", "MainMenu1");
  view.Caption = ApiDlgsString(ApiDlgsText::MenuView);
  view.Visible = false;
  f.Add<TMenuItemState>("ItemListOfServers", "ItemView").Caption = ApiDlgsString(ApiDlgsText::MenuListOfServers);
  f.Add<TMenuItemState>("ItemN3", "ItemView").Caption = "-";
  auto& refresh = f.Add<TMenuItemState>("ItemRefresh", "ItemView");
  refresh.Caption = ApiDlgsString(ApiDlgsText::MenuRefresh);
  refresh.ShortCut = "F5";

  auto& servers = f.Add<TListViewState>("ServerList");
  servers.Columns = {{ApiDlgsString(ApiDlgsText::ColumnName), 200, TAlignment::Left},
                     {ApiDlgsString(ApiDlgsText::ColumnAddress), 120, TAlignment::Left},
                     {ApiDlgsString(ApiDlgsText::ColumnType), 200, TAlignment::Left},
                     {ApiDlgsString(ApiDlgsText::ColumnStatus), 80, TAlignment::Left}};
  servers.ReadOnly = false;
  servers.PopupMenu = "ServerConnPopupMenu";
  servers.Compare = [this](const TListItem& a, const TListItem& b) { return ServerListCompare(a, b); };

  auto& bottom = f.Add<TPanelState>("PanelBottom");
  bottom.Bounds.Height = kBottomHeight;
  auto& connect = f.Add<TButtonState>("BtnConnect", "PanelBottom");
  connect.Caption = ApiDlgsString(ApiDlgsText::ConnectButton);
  connect.Bounds = {0, 0, 75, 25};
  auto& close = f.Add<TButtonState>("BtnClose", "PanelBottom");
  close.Caption = ApiDlgsString(ApiDlgsText::CloseButton);
  close.Bounds = {0, 0, 75, 25};
  close.ModalResult = ModalResult::Cancel;
  f.DefaultButton = "BtnConnect";
  f.CancelButton = "BtnClose";
  f.ActiveControl = "ServerList";

  using Action = void (TConnectDlg::*)();
  const std::pair<const char*, Action> actions[] = {
      {"Connect", &TConnectDlg::ConnectSelected},
      {"Disconnect", &TConnectDlg::DisconnectSelected},
      {"NewConnection", &TConnectDlg::NewConnection},
      {"DeleteConnection", &TConnectDlg::DeleteSelected},
      {"RenameConnection", &TConnectDlg::RenameSelected},
      {"ConnectionProperties", &TConnectDlg::EditSelected},
  };
  // Each item of the main menu does what its pop-up twin does.
  for (auto [prefix, parent] : kMenus)
    for (auto [name, action] : actions)
      On(prefix + std::string(name), TEventKind::Click, [this, action = action](TFormEvent&) { (this->*action)(); });
  On("ItemConnections", TEventKind::Click, [this](TFormEvent&) { RefreshMenus(); });
  On("ServerConnPopupMenu", TEventKind::Popup, [this](TFormEvent&) { RefreshMenus(); });
  On("ServerList", TEventKind::SelectItem, [this](TFormEvent&) { RefreshMenus(); });
  On("ServerList", TEventKind::DoubleClick, [this](TFormEvent&) { ConnectSelected(); });
  On("ServerList", TEventKind::KeyDown, [this](TFormEvent& e) { ServerListKeyDown(e); });
  On("ServerList", TEventKind::ColumnClick, [this](TFormEvent& e) { ServerListColumnClick(e.Index); });
  On("ServerList", TEventKind::Edited, [this](TFormEvent& e) { ServerListEdited(e); });
  On("BtnConnect", TEventKind::Click, [this](TFormEvent&) { ConnectSelected(); });

  m_connected = false;
  m_list.Load();
  FillList();
  m_sortColumn = 0;
  m_ascending = false;
  UpdateMenus(false, false);
}

void TConnectDlg::FormShow() {
  auto& servers = Form().Get<TListViewState>("ServerList");
  if (servers.Selected() != nullptr || servers.Count() == 0) return;
  servers.SelectOnly(&servers.Item(0));
  RefreshMenus();
}

void TConnectDlg::FillList() {
  auto& servers = Form().Get<TListViewState>("ServerList");
  servers.BeginUpdate();
  servers.Clear();
  for (int i = 0; i < m_list.Count(); ++i) AddListItem(m_list.Item(i));
  servers.EndUpdate();
}

void TConnectDlg::AddListItem(TRemoteConnection& connection) {
  auto& servers = Form().Get<TListViewState>("ServerList");
  TListItem& item = servers.Add();
  item.Caption = connection.Name;
  item.SubItems = {connection.Address, connection.TypeText(), std::string()};
  item.Data = &connection;
  servers.AlphaSort();  // the list keeps itself sorted
}

void TConnectDlg::UpdateMenus(bool selected, bool connected) {
  for (auto [prefix, parent] : kMenus) {
    auto item = [&](const char* name) -> TMenuItemState& { return Form().Get<TMenuItemState>(prefix + std::string(name)); };
    item("Connect").Enabled = selected && !connected;
    item("Disconnect").Enabled = selected && connected;
    item("NewConnection").Enabled = true;
    for (const char* name : {"DeleteConnection", "RenameConnection", "ConnectionProperties"}) item(name).Enabled = selected;
  }
}

TRemoteConnection* TConnectDlg::Target(bool dialUpNeedsRas) const {
  const auto& servers = Form().Get<TListViewState>("ServerList");
  const TListItem* row = servers.Selected();
  if (!row || servers.IsEditing()) return nullptr;
  auto* connection = static_cast<TRemoteConnection*>(row->Data);
  if (!connection) return nullptr;
  if (dialUpNeedsRas && connection->ConnectionType == ConnectionType::DialUp && !RasAvailable()) return nullptr;
  return connection;
}

void TConnectDlg::RefreshMenus() {
  if (TRemoteConnection* connection = Target(false)) UpdateMenus(true, connection->Connected);
}

void TConnectDlg::ConnectSelected() {
  TRemoteConnection* connection = Target(true);
  if (!connection || !connection->Connect(m_handle, m_kind, m_list)) return;
  m_connected = true;
  Close(ModalResult::Ok);
}

void TConnectDlg::DisconnectSelected() {
  TRemoteConnection* connection = Target(true);
  if (!connection) return;
  if (connection->Disconnect(m_handle, m_kind)) m_connected = false;
  RefreshMenus();
}

void TConnectDlg::NewConnection() {
  TNewConnectionForm wizard(m_list);
  wizard.Form().ActiveControl = "edConnectionName";
  wizard.Form().Get<TRadioButtonState>("RBConnectViaModem").Enabled = RasAvailable();
  if (DialogServices().ShowModal(wizard) != ModalResult::Ok) return;
  TRemoteConnection& added = m_list.Add(m_list.CreateFromWizard(wizard.Input()));
  added.Save(m_list);
  FillList();
  // The new connection is the row to connect next: selected and in view.
  auto& servers = Form().Get<TListViewState>("ServerList");
  if (TListItem* row = servers.FindData(&added)) {
    servers.SelectOnly(row);
    servers.MakeVisible(row);
    RefreshMenus();
  }
}

void TConnectDlg::DeleteSelected() {
  TRemoteConnection* connection = Target(false);
  if (!connection) return;
  const int answer = DialogServices().MessageDialog(
      {TMessageType::Confirmation, "", ApiDlgsString(ApiDlgsText::ReallyDelete), ButtonYes | ButtonNo, 0});
  if (answer != ModalResult::Yes) return;
  auto& servers = Form().Get<TListViewState>("ServerList");
  TListItem* row = servers.FindData(connection);
  std::unique_ptr<TRemoteConnection> removed = m_list.Remove(*connection);
  removed.reset();  // a connected dial-up link is hung up
  if (row) servers.Delete(*row);
}

void TConnectDlg::RenameSelected() {
  if (!Target(false)) return;
  auto& servers = Form().Get<TListViewState>("ServerList");
  servers.EditCaption(*servers.Selected());
}

void TConnectDlg::EditSelected() {
  TRemoteConnection* connection = Target(true);
  if (!connection || !connection->EditProperties(m_list)) return;
  TListItem* row = Form().Get<TListViewState>("ServerList").FindData(connection);
  if (!row) return;
  row->SubItems.resize(3);
  row->SubItems[0] = connection->Address;
  row->SubItems[1] = connection->TypeText();
}

void TConnectDlg::ServerListKeyDown(TFormEvent& event) {
  // While a caption is edited its editor takes the keys.
  if (event.Key != VirtualKey::Return || Form().Get<TListViewState>("ServerList").IsEditing()) return;
  if (event.Shift & ShiftAlt)
    EditSelected();
  else
    ConnectSelected();
  event.Key = 0;
}

void TConnectDlg::ServerListColumnClick(int column) {
  auto& servers = Form().Get<TListViewState>("ServerList");
  m_sortColumn = column;
  m_ascending = !m_ascending;
  servers.AlphaSort();
  servers.MakeVisible(servers.Selected());
}

void TConnectDlg::ServerListEdited(TFormEvent& event) {
  auto& servers = Form().Get<TListViewState>("ServerList");
  if (event.Index < 0 || event.Index >= servers.Count()) return;
  auto* connection = static_cast<TRemoteConnection*>(servers.Item(event.Index).Data);
  if (!connection) return;
  std::string name = event.Text;
  m_list.Rename(*connection, name);  // a refused name comes back as the old one
  event.Text = name;
}

int TConnectDlg::ServerListCompare(const TListItem& a, const TListItem& b) const {
  const int result = CompareText(ColumnText(a, m_sortColumn), ColumnText(b, m_sortColumn));
  return m_ascending ? result : -result;
}
