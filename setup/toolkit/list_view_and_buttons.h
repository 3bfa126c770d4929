// CQX_ListViewAndButtons: a report-style list view bound to its Add, Edit and
// Remove buttons and two actions that need a selected item, with sorting by
// column and confirmed removal of the selected items. Dialogs derive from it
// to override the item text, the comparison, the value test and the buttons'
// rules.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "dialogs/common/form_presenter.h"
#include "setup/toolkit/bit_array.h"

class CQX_ListViewAndButtons {
 public:
  using TItemCallback = std::function<void(TFormPresenter* form, TListItem& item)>;
  using TItemPredicate = std::function<bool(void* userData, TListItem& item)>;
  // Answers whether the item may go.
  using TRemoveCallback = std::function<bool(TFormPresenter* form, TListItem& item)>;

  // Controls by their names; an empty name: none.
  CQX_ListViewAndButtons(TFormPresenter& form, std::string_view listView, bool multiSelectEdit, bool mayRemoveLast,
                         std::string_view addButton = {}, std::string_view editButton = {},
                         std::string_view removeButton = {}, std::string_view selectionAction = {},
                         std::string_view secondSelectionAction = {});
  virtual ~CQX_ListViewAndButtons() = default;
  CQX_ListViewAndButtons(const CQX_ListViewAndButtons&) = delete;
  CQX_ListViewAndButtons& operator=(const CQX_ListViewAndButtons&) = delete;

  // Add always, Edit for one selected item (or more with MultiSelectEdit),
  // Remove for a selected item while the list keeps one (MayRemoveLast) or two;
  // the actions while an item is selected. With enable false all are disabled.
  virtual void UpdateButtons(bool enable);
  virtual std::string GetItemText(const TListItem& item);
  // Sorts the list (with its compare handler, else by caption) and brings the
  // selected item into view.
  virtual void Sort();
  // Captions without regard to case; 0 when either item is missing.
  virtual int CompareItems(const TListItem* item1, const TListItem* item2, int column);
  virtual bool TestValue(int value);

  void SetEnabled(bool enable);
  bool IsEnabled() const;
  // Disables the button, then gives it (and its action) the wanted state while
  // the list is enabled.
  void EnableButton(TButtonState* button, bool enable);
  void ForEachSelected(const TItemCallback& callback, TFormPresenter* form, bool onlyWithData);
  TListItem* FindSelected(const TItemPredicate& predicate, void* userData, bool onlyWithData);
  // Asks for each selected item (with the to-all buttons while more than one
  // remains to be confirmed) and removes what was confirmed; answers whether
  // an item was confirmed.
  bool RemoveSelected(const TRemoveCallback& callback, TFormPresenter* form);
  // The list's column-click handler: a column index of 64 or more sorts by
  // column 0; the column's descending flag flips, then Sort.
  void ColumnClick(int column);
  // The list's compare handler: CompareItems by SortColumn, descending by its flag.
  int CompareForColumn(const TListItem& item1, const TListItem& item2);
  static int CompareInts(int64_t a, int64_t b) { return a < b ? -1 : a > b ? 1 : 0; }
  // Texts without regard to the case of ASCII letters, as CompareItems compares captions.
  static int CompareTextsNoCase(const std::string& a, const std::string& b);
  // Makes ColumnClick the list's column-click handler and CompareForColumn its compare handler.
  void BindColumnSort();

  int SortColumn = 0;
  int ColumnCapacity = 64;
  TBitArray DescendingColumns{64};
  TFormPresenter& Form;
  TListViewState* ListView;
  bool MultiSelectEdit;
  bool MayRemoveLast;
  TButtonState* AddButton;
  TButtonState* EditButton;
  TButtonState* RemoveButton;
  TActionState* SelectionAction;
  TActionState* SecondSelectionAction;

 private:
  void Remove(const TRemoveCallback& callback, TFormPresenter* form, TListItem& item);
};
