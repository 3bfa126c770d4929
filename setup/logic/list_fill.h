// Fills a list view with one row per entry of a locked setup list.
#pragma once

#include "base/ptr_vector.h"
#include "dialogs/common/list_view_state.h"

// Rows by `show(row, entry)` under the list's lock; `select` (or else the
// first row) selected only and made visible. No list: the view is emptied.
template <typename TList, typename TEntry, typename TShow>
void FillLockedList(TListViewState& view, TList* entries, const TEntry* select, TShow show) {
  TListItem* target = nullptr;
  if (entries != nullptr) {
    CAutoLock<TList> lock(*entries);
    view.BeginUpdate();
    view.Clear();
    entries->ForEach([&](TEntry* entry) { show(view.Add(), *entry); });
    target = select != nullptr ? view.FindData(select) : view.Count() > 0 ? &view.Item(0) : nullptr;
    view.SelectOnly(target);
    view.EndUpdate();
  } else {
    view.Clear();
  }
  if (target != nullptr) view.MakeVisible(target);
}
