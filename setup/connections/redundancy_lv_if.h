// TRedundancy_LvIf: the list frame's adapter over the setup's redundant
// hosts (by reference), edited through the server dialog.
#pragma once

#include <string>
#include <vector>

#include "setup/shared/list_view0_interface.h"

class TTaviRedundancyServerDlg;

class TRedundancy_LvIf : public TaviListView0_Interface {
 public:
  TRedundancy_LvIf(std::vector<std::string>& hosts, TTaviRedundancyServerDlg* dialog);

  void FillList(TListViewState& list) override;
  bool AddItem(TListItem& item) override;
  void EditItem(TListItem& item) override;
  void ReleaseItem(TListItem& item) override;
  void StoreItem(TListItem* item, bool first) override;
  std::string RemoveQuestion(const TListItem& item) override;

 private:
  // The dialog shown with the text; true on OK.
  bool Ask(std::string text);

  std::vector<std::string>& m_hosts;
  TTaviRedundancyServerDlg* m_dialog;
};
