// The client and user lists of the main form: rows of the current setup's
// clients and users, and their add, configure and remove through the
// new-entry dialog, the client and user dialogs and the reference checks.
// Each operation answers a dialog result (1 commit, 2 revert, 0 nothing).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "setup/toolkit/list_view_and_buttons.h"

class CGeneralUser;
class CKC0_SO_Client;
class CQX_SetupObjectManager;
class CUser;
class CUserList;

// The dialogs the lists open; a missing one does nothing (answer 0).
struct TMainListDialogs {
  // The I/O client dialog over the current I/O client.
  std::function<TFormPresenter*()> IOClientDialog;
  // The keyboard client dialog, made per use for the client.
  std::function<std::unique_ptr<TFormPresenter>(CKC0_SO_Client&)> KeyboardClientDialog;
  // The user dialog loaded with the user.
  std::function<TFormPresenter*(CQX_SetupObjectManager&, CGeneralUser&)> UserDialog;
};

// "not configured", "modified" or empty by the entry's marks.
std::string EntryStatusText(const CGeneralUser& entry);

// Takes the user out of the list unless an operator lists it as a second user
// and the dependency stays: unless quiet, each such dependency is asked about
// (Yes drops it, No keeps the user). Answers whether the user was removed.
bool RemoveUserGuarded(CUserList& users, CGeneralUser* user, bool quiet);

class CQX_MainListViewClients : public CQX_ListViewAndButtons {
 public:
  CQX_MainListViewClients(TFormPresenter& form, CQX_SetupObjectManager& manager, const TMainListDialogs& dialogs);

  void Fill(int64_t selectID);
  int Add();
  int Configure();
  int Remove();
  // The selected row's client id, 0 without one.
  int64_t SelectedID() const;

  int32_t LastClientType = 1;

 private:
  CKC0_SO_Client* SelectedClient() const;
  void ShowRow(TListItem& item, CKC0_SO_Client& client);
  CQX_SetupObjectManager& m_manager;
  const TMainListDialogs& m_dialogs;
};

class CQX_MainListViewUser : public CQX_ListViewAndButtons {
 public:
  // connected: whether the form has an open connection.
  CQX_MainListViewUser(TFormPresenter& form, CQX_SetupObjectManager& manager, const TMainListDialogs& dialogs,
                       std::function<bool()> connected);

  void Fill(int64_t selectID);
  int Add();
  int Configure();
  int Remove();
  int64_t SelectedID() const;
  // All three disabled unless enabled and connected; then by the login's rights.
  void UpdateButtons(bool enable) override;

 private:
  CGeneralUser* SelectedUser() const;
  CQX_SetupObjectManager& m_manager;
  const TMainListDialogs& m_dialogs;
  std::function<bool()> m_connected;
};
