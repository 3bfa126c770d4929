// What the holiday and vacation dialogs share: month lengths, storing an
// edited field, the list's order and the name of a new entry.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/ini_file.h"
#include "dialogs/common/basic_controls.h"
#include "dialogs/common/form_presenter.h"
#include "dialogs/common/list_view_state.h"
#include "setupmodel/registry.h"

// The most days the month can have (29 for February).
inline int DaysInMonth(int month) {
  if (month == 2) return 29;
  if (month == 4 || month == 6 || month == 9 || month == 11) return 30;
  return 31;
}

// Stores the value when it differs and notes the change.
template <class T, class V>
void StoreChanged(T& field, V value, bool& changed) {
  if (field == static_cast<T>(value)) return;
  field = static_cast<T>(value);
  changed = true;
}

inline int CompareCaptions(const TListItem& a, const TListItem& b) { return CompareRegNames(a.Caption, b.Caption); }

// base, or while an item has that caption (without regard to case) base
// followed by " (1)", " (2)", ...
inline std::string NewEntryName(const TListViewState& list, const std::string& base) {
  const auto taken = [&list](const std::string& name) {
    for (int i = 0; i < list.Count(); ++i)
      if (SameNameIgnoringCase(list.Item(i).Caption, name)) return true;
    return false;
  };
  std::string name = base;
  for (int counter = 1; taken(name); ++counter) name = base + " (" + std::to_string(counter) + ")";
  return name;
}

// The texts of a name that the editor refuses.
struct TNameErrors {
  uint32_t Empty;
  uint32_t Exists;
};

// Takes the trimmed name of the edit into stored (at most maxBytes), unless it
// is empty or, differing from stored otherwise than in case, another item's
// caption without regard to case: then the error box tells why and the edit
// shows the stored name again. Answers false when refused; changed is set when
// the name was taken.
bool TakeEditedName(TEditState& edit, std::string& stored, const TListViewState& list, size_t maxBytes,
                    const TNameErrors& errors, bool& changed);

// The error box of the calendar dialogs; ShowInUse with the text of the id
// naming the entry.
void ShowCalendarError(const std::string& text);
void ShowInUse(uint32_t text, const std::string& name);

// The list's Insert key runs "AddAction", its Delete key "RemoveAction" while
// that is enabled; both keys are consumed.
void BindAddRemoveKeys(TFormPresenter& form, const std::string& list);

// Removes the entries of the selected items from the working list, one by
// one, except those in use: the error box names each of them (inUseText with
// its name) and its item is deselected. Then the item at the last place looked
// at is selected, or the last item when that place is past the end. Answers
// whether anything was removed.
template <class Entry, class List>
bool RemoveSelectedEntries(TListViewState& list, List& working, const std::function<bool(const Entry&)>& inUse,
                           uint32_t inUseText) {
  std::vector<TListItem*> selected;
  for (TListItem* item = list.Selected(); item != nullptr; item = list.NextSelected(item)) selected.push_back(item);
  int position = -1;
  bool removed = false;
  for (TListItem* item : selected) {
    position = list.IndexOf(item);
    auto* entry = static_cast<Entry*>(item->Data);
    if (inUse(*entry)) {
      ShowInUse(inUseText, entry->Name);
      item->Selected = false;
      continue;
    }
    int32_t index = 0;
    if (working.Find(entry->GetID(), index)) delete working.RemoveAt(index);
    list.Delete(*item);
    removed = true;
  }
  if (list.Count() > 0 && position >= 0) list.SelectOnly(&list.Item(std::min(position, list.Count() - 1)));
  return removed;
}
