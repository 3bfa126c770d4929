// TDlgBrowseNamedActionList: the setup's named actions by name.
#pragma once

#include "setup/toolkit/browse/browse_list.h"

class TNamedAction;
class TNamedActionList;

class TDlgBrowseNamedActionList : public TDlgBrowseList {
 public:
  TDlgBrowseNamedActionList(TFormPresenter* owner, TNamedActionList& actions, TNamedAction* preselected);

  // After OK the chosen named action.
  TNamedAction* Selected() const { return m_selected; }

 protected:
  void FillList(TListViewState& listView, bool first) override;
  void TakeSelection(TListViewState& listView) override;

 private:
  TNamedActionList& m_actions;
  TNamedAction* m_preselected;
  TNamedAction* m_selected = nullptr;
};
