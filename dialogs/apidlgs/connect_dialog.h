// TConnectDlg: the connection list dialog of a connect export. It lists the
// saved connections (name, computer name, type and an empty status column)
// and connects, disconnects, creates, deletes, renames and edits them through
// the menu "&Connections", the list's pop-up menu ServerConnPopupMenu (the
// same eight items), BtnConnect, a double click and the keys of the list
// (Enter connects, Alt+Enter opens the properties; Del and F2 are the menu's
// short cuts). A header click sorts by its column, in turn up and down.
//
// Controls: MainMenu1 with ItemConnections (ItemConnect, ItemDisconnect,
// ItemNewConnection, ItemDeleteConnection, ItemRenameConnection,
// ItemConnectionProperties, separators ItemN1 and ItemN2) and the invisible
// ItemView (ItemListOfServers, ItemRefresh); ServerConnPopupMenu with the
// Popup twins of the eight items; the list view ServerList; the bottom panel
// PanelBottom with BtnConnect (default) and BtnClose (cancel).
#pragma once

#include <cstdint>

#include "dialogs/common/form_presenter.h"

class TRemoteConnection;
class TRemoteConnectionList;

class TConnectDlg : public TFormPresenter {
 public:
  // For the client kind (0, 1, 3) and the host's handle variable: loads the
  // list (registry errors throw), fills the rows sorted by name with the
  // direction flag clear, and leaves every item but New disabled.
  TConnectDlg(int32_t kind, int32_t& handle, TRemoteConnectionList& list);

  // Set by a Connect that worked (the dialog then closes), cleared by a
  // Disconnect that did.
  bool IsConnected() const { return m_connected; }
  int SortColumn() const { return m_sortColumn; }
  bool SortAscending() const { return m_ascending; }

  // Every saved connection as a row, in the list's order, sorted.
  void FillList();
  void AddListItem(TRemoteConnection& connection);
  // Connect = selected and not connected; Disconnect = selected and
  // connected; Delete, Rename and Properties = selected; New always; on both
  // menus.
  void UpdateMenus(bool selected, bool connected);

 protected:
  // The first row is selected when none is, so Enter connects at once.
  void FormShow() override;

 private:
  // The selected row's connection while no caption is being edited; with
  // dialUpNeedsRas none for a dial-up connection without remote access.
  TRemoteConnection* Target(bool dialUpNeedsRas) const;
  // The menus follow the selected row (as a menu opens, and as a row gets selected).
  void RefreshMenus();
  void ConnectSelected();
  void DisconnectSelected();
  void NewConnection();
  void DeleteSelected();
  void RenameSelected();
  void EditSelected();
  void ServerListKeyDown(TFormEvent& event);
  void ServerListColumnClick(int column);
  void ServerListEdited(TFormEvent& event);
  int ServerListCompare(const TListItem& a, const TListItem& b) const;

  int32_t m_kind;
  int32_t& m_handle;
  TRemoteConnectionList& m_list;
  bool m_connected = false;
  int m_sortColumn = 0;
  bool m_ascending = false;  // clear: the comparison is negated
};
