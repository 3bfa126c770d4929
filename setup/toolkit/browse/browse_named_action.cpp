#include "setup/toolkit/browse/browse_named_action.h"

#include "dialogs/common/list_view_state.h"
#include "server/match/named_actions.h"
#include "setup/toolkit/browse/browse_text.h"

TDlgBrowseNamedActionList::TDlgBrowseNamedActionList(TFormPresenter* /*owner*/, TNamedActionList& actions,
                                                     TNamedAction* preselected)
    : m_actions(actions), m_preselected(preselected) {
  Init(BrowseText::NamedActions, false, false, false, 0);
}

void TDlgBrowseNamedActionList::FillList(TListViewState& listView, bool first) {
  CAutoLock<TNamedActionList> lock(m_actions);
  // The chain is a ring: the head follows the last slot.
  int32_t slot = m_actions.First();
  for (int32_t left = m_actions.Count(); left > 0 && slot >= 0; --left, slot = m_actions.Next(slot)) {
    TNamedAction* action = m_actions.Get(slot);
    if (action == nullptr) continue;
    TListItem& item = listView.Add();
    item.Caption = action->GetName();
    item.Data = action;
    const bool chosen = first ? action == m_preselected : m_rememberedNames.count(action->GetName()) != 0;
    if (chosen && listView.Selected() == nullptr) {
      item.Selected = true;
      item.Focused = true;
    }
  }
}

void TDlgBrowseNamedActionList::TakeSelection(TListViewState& listView) {
  TListItem* item = listView.Selected();
  m_selected = item != nullptr ? static_cast<TNamedAction*>(item->Data) : nullptr;
}
