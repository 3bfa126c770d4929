// TDlgBrowseRelationList: the setup's event relations, single select, by
// global id and name.
#pragma once

#include <cstdint>

#include "setup/toolkit/browse/browse_list.h"

class CRelationList;
class CSimultaneityRelation;

class TDlgBrowseRelationList : public TDlgBrowseList {
 public:
  TDlgBrowseRelationList(TFormPresenter* owner, CRelationList& relations, int32_t preselectedId);

  // After OK: the chosen relation's global id.
  int32_t SelectedId() const { return m_selectedId; }

 protected:
  void FillList(TListViewState& listView, bool first) override;
  void TakeSelection(TListViewState& listView) override;

 private:
  CRelationList& m_relations;
  int32_t m_preselectedId;
  int32_t m_selectedId = 0;
};
