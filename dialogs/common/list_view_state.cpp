#include "dialogs/common/list_view_state.h"

#include <algorithm>

int TListViewState::IndexOf(const TListItem* item) const {
  for (size_t i = 0; i < m_items.size(); ++i)
    if (m_items[i].get() == item) return static_cast<int>(i);
  return -1;
}

TItemSelection& TItemSelection::operator=(bool on) {
  if (on == m_on) return *this;
  m_on = on;
  if (m_list != nullptr) m_list->SelectionChanged(*m_item);
  return *this;
}

TListItem& TListViewState::Adopt(TListItem& item) {
  item.Selected.m_list = this;
  item.Selected.m_item = &item;
  return item;
}

void TListViewState::SelectionChanged(TListItem& item) {
  // A handler that keeps changing the selection back is heard only so deep.
  constexpr int kDeepest = 16;
  if (m_observer == nullptr || m_selectionDepth >= kDeepest) return;
  ++m_selectionDepth;
  try {
    m_observer->ListSelectionChanged(*this, item);
  } catch (...) {
    --m_selectionDepth;
    throw;
  }
  --m_selectionDepth;
}

TListItem& TListViewState::Add() { return Adopt(*m_items.emplace_back(std::make_unique<TListItem>())); }

TListItem& TListViewState::Insert(int index) {
  index = std::clamp(index, 0, Count());
  return Adopt(**m_items.insert(m_items.begin() + index, std::make_unique<TListItem>()));
}

void TListViewState::Delete(TListItem& item) {
  const int index = IndexOf(&item);
  if (index < 0) return;
  if (m_scrollTo == &item) m_scrollTo = nullptr;
  if (m_editing == &item) m_editing = nullptr;
  if (m_editRequest == &item) m_editRequest = nullptr;
  m_items.erase(m_items.begin() + index);
}

void TListViewState::Clear() {
  m_items.clear();
  m_scrollTo = nullptr;
  m_editing = nullptr;
  m_editRequest = nullptr;
}

void TListViewState::EditCaption(TListItem& item) {
  if (IndexOf(&item) < 0) return;
  m_editing = &item;
  m_editRequest = &item;
}

TListItem* TListViewState::Selected() const { return NextSelected(nullptr); }

int TListViewState::SelCount() const {
  return static_cast<int>(std::count_if(m_items.begin(), m_items.end(), [](const auto& i) { return i->Selected; }));
}

TListItem* TListViewState::NextSelected(const TListItem* item) const {
  size_t start = 0;
  if (item) {
    const int index = IndexOf(item);
    if (index < 0) return nullptr;
    start = static_cast<size_t>(index) + 1;
  }
  for (size_t i = start; i < m_items.size(); ++i)
    if (m_items[i]->Selected) return m_items[i].get();
  return nullptr;
}

void TListViewState::SelectOnly(TListItem* item) {
  for (auto& i : m_items) i->Focused = i.get() == item;
  // Each change is heard at once, and a handler may change the list: the
  // items are looked up afresh.
  for (int i = 0; i < Count(); ++i)
    if (TListItem& other = Item(i); &other != item) other.Selected = false;
  if (item != nullptr && IndexOf(item) >= 0) item->Selected = true;
}

TListItem* TListViewState::FindData(const void* data) const {
  for (auto& i : m_items)
    if (i->Data == data) return i.get();
  return nullptr;
}

void TListViewState::EndUpdate() {
  if (m_updateDepth > 0 && --m_updateDepth == 0) ++m_updates;
}

void TListViewState::AlphaSort() {
  if (Compare) {
    CustomSort(Compare);
    return;
  }
  CustomSort([](const TListItem& a, const TListItem& b) { return a.Caption.compare(b.Caption); });
}

void TListViewState::CustomSort(const std::function<int(const TListItem&, const TListItem&)>& compare) {
  std::stable_sort(m_items.begin(), m_items.end(),
                   [&](const auto& a, const auto& b) { return compare(*a, *b) < 0; });
}
