// What the logic list dialogs of the setup program share: the state words of
// their edit dialogs, the removal of the selected rows, each confirmed, and
// the list's keys.
#pragma once

#include <functional>
#include <string>

class CMatchAction;
class TFormPresenter;
struct TListItem;
struct TListViewState;

// The state of an edit dialog, set by its list dialog before each showing.
template <class T>
struct TEditDialogState {
  bool AddMode = false;    // OK creates a new object
  bool MultiEdit = false;  // the selected rows of SourceList are edited together
  T* Current = nullptr;    // the object edited; after OK in add mode the one created
  TListViewState* SourceList = nullptr;
  CMatchAction* ChosenAction = nullptr;  // made or edited in this showing; the dialog's reference
  bool Answered = false;                 // OK or Cancel ran in this showing
};

// Asks for each selected row in turn with question(row) (Yes, No, Cancel and
// Yes to all; after Yes to all no more questions, the rest removed inside
// one update of the list); a confirmed row is handed to remove(row), which
// frees its object, and is deleted. Cancel, or a box closed otherwise, stops.
// At the end the focused row is selected, the list focused and
// updateButtons run.
void ConfirmedRemove(TFormPresenter& form, const std::string& listName,
                     const std::function<std::string(const TListItem&)>& question,
                     const std::function<void(TListItem&)>& remove, const std::function<void()>& updateButtons);

// The list keys of the logic list dialogs: Insert adds and Delete removes on
// key-down, Enter edits a selected row, a double click edits while a row is
// selected and adds otherwise.
void BindListCommands(TFormPresenter& form, const std::string& listName, std::function<void()> add,
                      std::function<void()> edit, std::function<void()> remove);

// The focused row joins the selection.
void SelectFocusedRow(TListViewState& list);
