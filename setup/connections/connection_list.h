// TConnectionListDlg: what the lists of connections to other products'
// servers share: the list "lvServerList" on the page "Connections" with its
// rows (caption the alias, then host, user, encoded password and the
// product's values), Add, Edit and Remove through the product's connection
// dialog, the list's keys and its sorting by a clicked column. Rows carry all
// values of their connection; the setup changes only in the product's OK.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dialogs/common/form_presenter.h"
#include "dialogs/common/list_view_state.h"
#include "setup/connections/connection_setup.h"

class TFormRegistry;
struct TServerSetupEntryBase;

// The stored form of a typed password; none when it cannot be encoded.
using TPasswordEncoder = std::function<std::optional<std::string>(const std::string& password)>;

class TConnectionListDlg : public TFormPresenter {
 public:
  // Aliases of all rows but except (none: all), in lower case.
  std::set<std::string> CollectOtherAliases(const TListItem* except) const;

 protected:
  // connectionDialog: the form name of the product's connection dialog.
  TConnectionListDlg(const char* formName, const TFormRegistry& forms, const char* connectionDialog,
                     TConnectionSetupSource setup, TPasswordEncoder encode);

  // The page control "PageControl" with "ShConnections" and the list on it;
  // the columns after the third are hidden at every opening.
  void AddConnectionsPage(std::vector<TListColumn> columns);
  // "BtnAdd", "BtnEdit", "BtnRemove" in the container.
  void AddListButtons(const std::string& parent);
  TListViewState& List();
  const TListViewState& List() const;
  CServerSetupObject* Setup() const { return m_setup ? m_setup() : nullptr; }
  // Hides the columns after "Login user", empties the list and sorts by the alias again.
  void ResetList();
  void SortRows();
  // The values every connection takes from its row: alias, host, user,
  // encoded password, the two flags (echoValue: the row value of the echo
  // flag) and the enabled state mark.
  static void RowToEntry(const TListItem& row, int echoValue, TServerSetupEntryBase& entry);

 private:
  void AddConnection();
  void EditConnection();
  void RemoveConnection();

  const TFormRegistry& m_forms;
  std::string m_connectionDialog;
  TConnectionSetupSource m_setup;
  TPasswordEncoder m_encode;
  int m_sortColumn = 0;
};
