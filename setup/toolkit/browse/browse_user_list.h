// TDlgBrowseUserList: the users of a setup passing a filter; the _Kind form adds
// a box of user kinds.
#pragma once

#include <cstdint>

#include "setup/toolkit/browse/browse_list.h"

class CGeneralUser;
class CUserList;
class TBrowseFilter_User0;

class TDlgBrowseUserList : public TDlgBrowseList {
 public:
  TDlgBrowseUserList(TFormPresenter* owner, uint32_t titleId, TBrowseFilter_User0* filter, CUserList& users,
                     int64_t preselectedId, bool twoColumns, bool showNone, uint32_t categoryCaptionId = 0);

  // After OK the chosen user's id; 0 after None.
  int64_t SelectedId() const { return m_selectedId; }

 protected:
  virtual void UpdateCategory() {}
  virtual bool InCategory(CGeneralUser& /*user*/) { return true; }

  void FillList(TListViewState& listView, bool first) override;
  void TakeSelection(TListViewState& listView) override;
  void ClearSelection() override { m_selectedId = 0; }

 private:
  TBrowseFilter_User0* m_filter;
  CUserList& m_users;
  int64_t m_preselectedId;
  int64_t m_selectedId = 0;
};

class TDlgBrowseUserList_Kind : public TDlgBrowseUserList {
 public:
  TDlgBrowseUserList_Kind(TFormPresenter* owner, uint32_t titleId, CUserList& users, int64_t preselectedId,
                          bool twoColumns, bool showNone);

 protected:
  void FillCategories(TComboBoxState& comboBox) override;
  bool CategoryImageShown(TComboBoxState& /*comboBox*/) override { return false; }
  void UpdateCategory() override;
  bool InCategory(CGeneralUser& user) override;

 private:
  int64_t m_kind = 0;
};
