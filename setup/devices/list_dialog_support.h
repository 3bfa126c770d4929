// What the interface dialogs with a list of their resources share: the
// general group of the interface's own fields, the list's focused and
// selected rows, and the list's mouse and key events.
#pragma once

#include <functional>
#include <vector>

#include "dialogs/common/form_presenter.h"

// The group box with the read-only name, the description and the active box.
struct TGeneralGroupNames {
  const char* Group;
  const char* Caption;
  const char* NameEdit;
  const char* DescriptionEdit;
  const char* EnabledBox;
};
void AddGeneralGroup(TFormState& form, const TGeneralGroupNames& names);

TListItem* FocusedItem(TListViewState& list);
// In list order, taken before any of them goes (resource_pages.cpp).
std::vector<TListItem*> SelectedItems(const TListViewState& list);
// The focused row becomes selected too (the others keep their state).
void SelectFocused(TListViewState& list);

// The list takes the focus with its focused row selected and in view.
void FocusListOnFocusedItem(TFormState& form, const char* list);

struct TListCommands {
  std::function<void()> Add;
  std::function<void()> Edit;
  std::function<void()> Remove;
  std::function<void()> SelectionChanged;
};
// A click selects the focused row; a double click edits a selection, else
// adds; Insert adds, Delete removes, Enter is swallowed in key-down and edits a
// selection in key-press; a selection change reports.
void BindListEvents(TFormPresenter& form, const char* list, TListCommands commands);
