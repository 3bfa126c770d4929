// TCTK_SO_DlgClient: a keyboard client's own values and its keyboard
// interfaces (added through the new-entry dialog, edited one at a time or
// several at once, removed, activated and deactivated). The client is edited
// in place; the interface changes stay even when the dialog is cancelled.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dialogs/common/form_presenter.h"
#include "setup/toolkit/list_view_and_buttons.h"

class CKC0_SO_Interface;
class CTK_SO_Client;

// The interface list: several selected items may be edited, the last one may
// not be removed. Columns: type, name, port (as a number), description.
class CTK_SO_DlgClientListViewObj : public CQX_ListViewAndButtons {
 public:
  CTK_SO_DlgClientListViewObj(TFormPresenter& form, CTK_SO_Client& client);

  // The interface's name; empty for an item without one.
  std::string GetItemText(const TListItem& item) override;
  int CompareItems(const TListItem* item1, const TListItem* item2, int column) override;

 private:
  CTK_SO_Client& m_client;
};

class TCTK_SO_DlgClient : public TFormPresenter {
 public:
  explicit TCTK_SO_DlgClient(CTK_SO_Client& client);
  ~TCTK_SO_DlgClient() override;

  // Fills the list from the client's interfaces (cleared first unless
  // keepItems) and selects the interface, the first one for none; then sorts
  // and updates the buttons.
  void RefreshInterfaceList(const CKC0_SO_Interface* select, bool keepItems);
  CTK_SO_DlgClientListViewObj& ListObject() { return *m_list; }

  // The type the next new interface is offered with.
  int32_t LastNewInterfaceType;

 protected:
  void FormActivate() override;

 private:
  CKC0_SO_Interface* SelectedInterface() const;
  void AddInterface();
  void EditInterfaces();
  void RemoveInterfaces();
  bool RemoveInterfaceFromClient(TListItem& item);
  void SetSelectedInterfacesActive(bool active);
  void Confirm();

  CTK_SO_Client& m_client;
  std::unique_ptr<CTK_SO_DlgClientListViewObj> m_list;
};
