#include "setup/toolkit/browse/browse_relation_list.h"

#include <mutex>

#include "dialogs/common/list_view_state.h"
#include "setup/toolkit/browse/browse_resource_list.h"
#include "setup/toolkit/browse/browse_text.h"
#include "setupmodel/relations.h"

TDlgBrowseRelationList::TDlgBrowseRelationList(TFormPresenter* /*owner*/, CRelationList& relations,
                                               int32_t preselectedId)
    : m_relations(relations), m_preselectedId(preselectedId) {
  Init(BrowseText::EventRelations, true, false, false, 0);
}

void TDlgBrowseRelationList::FillList(TListViewState& listView, bool first) {
  std::lock_guard<std::mutex> lock(m_relations.Lock());
  for (CSimultaneityRelation* relation : m_relations.Items()) {
    if (relation == nullptr) continue;
    const bool chosen = first ? relation->GetGlobalID() == m_preselectedId
                              : m_rememberedNames.count(relation->GetName()) != 0;
    AddResourceRow(listView, *relation, relation->GetName(), TwoColumns(), chosen);
  }
}

void TDlgBrowseRelationList::TakeSelection(TListViewState& listView) {
  TListItem* item = listView.Selected();
  m_selectedId = item != nullptr ? static_cast<TRessource*>(item->Data)->GetGlobalID() : 0;
}
