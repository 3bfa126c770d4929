// TListViewState: a report-style list view. Items keep their address while the
// list changes (sorting moves them, deleting frees only the deleted one), so
// presenters may hold TListItem references between events.
//
// A list's selection is heard however it changes: an item's Selected set by
// the program to a new value raises SelectItem at once (the form's presenter
// fires it, Index and Selected as they are then), as the user's change does;
// setting the value it has raises nothing, nor do adding and deleting items.
// SelectOnly takes the old selection away before it selects the new item.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/common/control_state.h"

struct TListColumn {
  std::string Caption;
  int Width = 50;
  TAlignment Alignment = TAlignment::Left;
  bool AutoSize = false;  // the column takes the list's width that the others leave
};

struct TListItem;
struct TListViewState;

// Hears the selection changes of the lists of a form (the form's presenter).
class IListSelectionObserver {
 public:
  virtual void ListSelectionChanged(TListViewState& list, TListItem& item) = 0;

 protected:
  ~IListSelectionObserver() = default;
};

// Whether a list item is selected: a bool whose change its list's observer
// hears at once. A copy holds only the value.
class TItemSelection {
 public:
  TItemSelection() = default;
  TItemSelection(const TItemSelection& other) : m_on(other.m_on) {}
  TItemSelection& operator=(const TItemSelection& other) { return *this = other.m_on; }
  TItemSelection& operator=(bool on);
  operator bool() const { return m_on; }
  // Sets the value unheard: the host copying the user's selection, the
  // presenter's SelectItem, which raises its own event.
  void SetQuietly(bool on) { m_on = on; }

 private:
  friend struct TListViewState;
  bool m_on = false;
  TListViewState* m_list = nullptr;
  TListItem* m_item = nullptr;
};

struct TListItem {
  std::string Caption;                // column 0
  std::vector<std::string> SubItems;  // columns 1, 2, ...
  void* Data = nullptr;               // the object the item shows
  bool Checked = false;
  int StateIndex = -1;  // 0 shows the state picture, -1 none
  TItemSelection Selected;
  bool Focused = false;
};

// How MakeVisible scrolls: until the item is wholly in view, or only when no
// part of it is.
enum class TScrollTo : uint8_t { Fully, PartlyVisibleIsEnough };

struct TListViewState : TControlState {
  static constexpr TControlKind kKind = TControlKind::ListView;
  explicit TListViewState(std::string name) : TControlState(kKind, std::move(name)) {}

  std::vector<TListColumn> Columns;
  bool MultiSelect = false;
  bool CheckBoxes = false;
  bool ShowColumnHeaders = true;
  bool ReadOnly = true;  // false: captions are edited in place (a click on the selected item's caption)
  // The custom comparison of AlphaSort (negative, 0, positive); none compares captions.
  std::function<int(const TListItem&, const TListItem&)> Compare;

  int Count() const { return static_cast<int>(m_items.size()); }
  TListItem& Item(int index) { return *m_items.at(static_cast<size_t>(index)); }
  const TListItem& Item(int index) const { return *m_items.at(static_cast<size_t>(index)); }
  // The item's index, -1 when it is not in this list.
  int IndexOf(const TListItem* item) const;
  TListItem& Add();
  TListItem& Insert(int index);
  void Delete(TListItem& item);
  void Clear();

  // The first selected item in list order, or none.
  TListItem* Selected() const;
  int SelCount() const;
  // The next selected item after item in list order, or none.
  TListItem* NextSelected(const TListItem* item) const;
  // Selects exactly the item (none clears the selection) and focuses it: the
  // other items lose the selection first, in list order, then the item gains it.
  void SelectOnly(TListItem* item);
  TListItem* FindData(const void* data) const;

  // Updates of the list: the host repaints once at the end.
  void BeginUpdate() { ++m_updateDepth; }
  void EndUpdate();
  bool InUpdate() const { return m_updateDepth > 0; }
  // The outermost updates ended since the list was made.
  int Updates() const { return m_updates; }

  // Sorts stably with Compare, or by caption without it.
  void AlphaSort();
  void CustomSort(const std::function<int(const TListItem&, const TListItem&)>& compare);
  // Asks the host to scroll the item into view at the next copy.
  void MakeVisible(const TListItem* item, TScrollTo how = TScrollTo::Fully) {
    m_scrollTo = item;
    m_scrollHow = how;
  }
  const TListItem* ScrollRequest() const { return m_scrollTo; }
  TScrollTo ScrollHow() const { return m_scrollHow; }
  void ClearScrollRequest() { m_scrollTo = nullptr; }

  // In-place editing of captions. EditCaption starts it for the item (the host
  // opens its editor at the next copy); the presenter's EndEditCaption and
  // CancelEditCaption end it as the user does.
  void EditCaption(TListItem& item);
  // The item whose caption is being edited, or none.
  TListItem* Editing() const { return m_editing; }
  bool IsEditing() const { return m_editing != nullptr; }
  void EndEditing() { m_editing = nullptr; }
  const TListItem* EditRequest() const { return m_editRequest; }
  void ClearEditRequest() { m_editRequest = nullptr; }

  // Who hears the selection changes (TFormState sets the form's presenter).
  void SetSelectionObserver(IListSelectionObserver* observer) { m_observer = observer; }

 private:
  friend class TItemSelection;
  TListItem& Adopt(TListItem& item);
  void SelectionChanged(TListItem& item);

  std::vector<std::unique_ptr<TListItem>> m_items;
  int m_updateDepth = 0;
  int m_updates = 0;
  const TListItem* m_scrollTo = nullptr;
  TScrollTo m_scrollHow = TScrollTo::Fully;
  TListItem* m_editing = nullptr;
  const TListItem* m_editRequest = nullptr;
  IListSelectionObserver* m_observer = nullptr;
  int m_selectionDepth = 0;  // selection changes being heard, one inside another
};
