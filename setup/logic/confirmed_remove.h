// What the logic list dialogs of the setup program share: the state words of
// their edit dialogs, the removal of the selected rows, each confirmed, and
// the list's keys.
#pragma once

#include <functional>
#include <string>

#include "dialogs/common/dialog_services.h"
#include "dialogs/common/form_presenter.h"

class CMatchAction;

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

// When the check of ConfirmedRemove runs.
enum class TRemoveCheck {
  // After each Yes; its answer takes the Yes's place (after Yes to all
  // neither questions nor checks).
  AfterYes,
  // Before each removal, after Yes and Yes to all alike; its answer decides
  // that row alone and the question's answer stays in force.
  BeforeEachRemoval,
};

// Asks for each selected row in turn with question(row) (Yes, No, Cancel and
// Yes to all; after Yes to all no more questions, the rest removed inside
// one update of the list); a confirmed row is handed to remove(row), which
// frees its object, and is deleted. Cancel, or a box closed otherwise, stops.
// At the end the focused row is selected, the list focused and
// updateButtons run. A check, when given, gets the row and the answer so far
// and runs as when says. Answers the number of rows the check kept while Yes
// to all was in force.
int ConfirmedRemove(TFormPresenter& form, const std::string& listName,
                    const std::function<std::string(const TListItem&)>& question,
                    const std::function<void(TListItem&)>& remove, const std::function<void()>& updateButtons,
                    const std::function<int(TListItem&, int answer)>& check = {},
                    TRemoveCheck when = TRemoveCheck::AfterYes);

// The list keys of the logic list dialogs: Insert adds and Delete removes on
// key-down, Enter edits a selected row, a double click edits while a row is
// selected and adds otherwise.
void BindListCommands(TFormPresenter& form, const std::string& listName, std::function<void()> add,
                      std::function<void()> edit, std::function<void()> remove);

// The focused row joins the selection.
void SelectFocusedRow(TListViewState& list);

// Add of a list dialog: the edit dialog in add mode; after OK fill(the new
// object) refills the list, otherwise the list takes the focus.
template <class Dialog, class Fill>
void RunAddDialog(TFormPresenter& form, const std::string& listName, Dialog* dialog, Fill fill) {
  if (dialog == nullptr) return;
  dialog->AddMode = true;
  dialog->Current = nullptr;
  if (DialogServices().ShowModal(*dialog) == ModalResult::Ok)
    fill(dialog->Current);
  else
    form.Form().ActiveControl = listName;
}

// Edit of a list dialog for the selected rows (several: MultiEdit over the
// list); after OK showRow(row) for each selected row and the focused row
// joins the selection; the list takes the focus.
template <class Dialog, class ShowRow>
void RunEditDialog(TFormPresenter& form, const std::string& listName, Dialog* dialog, ShowRow showRow) {
  TListViewState& list = form.Form().Get<TListViewState>(listName);
  TListItem* first = list.Selected();
  if (dialog == nullptr || first == nullptr) return;
  dialog->AddMode = false;
  dialog->Current = static_cast<decltype(dialog->Current)>(first->Data);
  dialog->MultiEdit = list.SelCount() > 1;
  dialog->SourceList = &list;
  if (DialogServices().ShowModal(*dialog) == ModalResult::Ok) {
    for (TListItem* row = list.Selected(); row != nullptr; row = list.NextSelected(row))
      if (row->Data != nullptr) showRow(*row);
    SelectFocusedRow(list);
  }
  form.Form().ActiveControl = listName;
}
