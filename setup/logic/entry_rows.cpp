/*
 * Keeps list rows and the reference-counted entries behind them in step. A row's Data carries one
 * reference to its entry: adding a row takes over the caller's, moving passes it between rows, and
 * deleting or clearing releases it. The button and key helpers connect these row operations to a
 * form.
 */
#include "setup/logic/entry_rows.h"

#include <utility>

#include "base/reference_object.h"
#include "dialogs/common/form_presenter.h"

TListItem& AddEntryRow(TListViewState& rows, int32_t globalId, const std::string& name, void* entry) {
  TListItem& row = rows.Add();
  row.Caption = std::to_string(globalId);
  row.SubItems = {name};
  row.Data = entry;
  return row;
}

bool MoveSelectedRow(TListViewState& rows, bool up) {
  TListItem* row = rows.Selected();
  if (row == nullptr) return false;
  const int index = rows.IndexOf(row);
  const int other = up ? index - 1 : index + 1;
  if (other < 0 || other >= rows.Count()) return false;
  TListItem& neighbour = rows.Item(other);
  // The row objects stay in place and trade their contents, so a pointer to a row held across the
  // move now shows the other entry. Data has to go along with the texts, or a row would name one
  // entry and hold another.
  std::swap(row->Caption, neighbour.Caption);
  std::swap(row->SubItems, neighbour.SubItems);
  std::swap(row->Data, neighbour.Data);
  rows.SelectOnly(&neighbour);
  rows.MakeVisible(&neighbour);
  return true;
}

bool CanMoveSelectedRow(const TListViewState& rows, bool up, bool single) {
  if (single && rows.SelCount() != 1) return false;
  for (int i = 0; i < rows.Count(); ++i)
    if (rows.Item(i).Selected && (up ? i > 0 : i + 1 < rows.Count())) return true;
  return false;
}

void BindInsertDeleteKeys(TFormPresenter& form, const std::string& list, std::function<void()> add,
                          std::function<void()> remove) {
  form.On(list, TEventKind::KeyDown, [add = std::move(add), remove = std::move(remove)](TFormEvent& event) {
    if (event.Key == VirtualKey::Insert) {
      event.Key = 0;
      add();
    } else if (event.Key == VirtualKey::Delete) {
      event.Key = 0;
      remove();
    }
  });
}

void ReleaseEntryRows(TListViewState& rows) {
  for (int i = 0; i < rows.Count(); ++i)
    if (auto* entry = static_cast<CReferenceObject*>(rows.Item(i).Data)) {
      // Data is emptied first, so the row never points at an entry that the release may have
      // destroyed.
      rows.Item(i).Data = nullptr;
      entry->Release();
    }
  rows.Clear();
}

void MoveSelectedRowByButton(TFormPresenter& form, const char* list, const char* button, bool up,
                             const std::function<void()>& update) {
  TFormState& state = form.Form();
  if (!state.IsUsable(button)) return;
  // The result is ignored: update and the focus choice follow even when the row could not move.
  MoveSelectedRow(state.Get<TListViewState>(list), up);
  update();
  state.ActiveControl = state.Control(button).Enabled ? button : list;
}

void DeleteSelectedEntryRows(TListViewState& rows, const std::function<void(void* entry)>& take) {
  rows.BeginUpdate();
  for (TListItem* row = rows.Selected(); row != nullptr;) {
    // The successor is fetched before the row is deleted, as the row cannot be used to find it
    // afterwards.
    TListItem* next = rows.NextSelected(row);
    if (auto* entry = static_cast<CReferenceObject*>(row->Data)) {
      row->Data = nullptr;
      // take runs while the row's reference still holds the entry; a callback that keeps the entry
      // longer needs a reference of its own.
      if (take) take(entry);
      entry->Release();
    }
    rows.Delete(*row);
    row = next;
  }
  rows.EndUpdate();
}
