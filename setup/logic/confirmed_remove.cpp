/*
 * Removes selected list rows after confirmation and wires list keys to the add, edit and remove
 * actions of a dialog. ConfirmedRemove walks the selection once, carrying the last answer from row
 * to row, and leaves freeing the row's object to the caller's remove before it deletes the row
 * itself.
 */
#include "setup/logic/confirmed_remove.h"

#include "dialogs/common/form_presenter.h"
#include "setup/toolkit/message_dialogs.h"
#include "setup/toolkit/taviset_string.h"

int ConfirmedRemove(TFormPresenter& form, const std::string& listName,
                    const std::function<std::string(const TListItem&)>& question,
                    const std::function<void(TListItem&)>& remove, const std::function<void()>& updateButtons,
                    const std::function<int(TListItem&, int answer)>& check, TRemoveCheck when) {
  TListViewState& list = form.Form().Get<TListViewState>(listName);
  // Taken before the loop, because each deletion shrinks the selection.
  const int count = list.SelCount();
  TListItem* row = list.Selected();
  int answer = ModalResult::Yes;
  int keptUnderYesToAll = 0;
  bool inUpdate = false;
  for (int i = 0; i < count && row != nullptr; ++i) {
    if (answer != ModalResult::YesToAll)
      answer = ShowMessageDialog(TMessageType::Confirmation, TaviSetString(TaviSetText::Caption), question(*row), "0",
                                 ButtonYes | ButtonNo | ButtonCancel | ButtonYesToAll, ModalResult::Yes);
    int rowAnswer = answer;
    if (check && when == TRemoveCheck::AfterYes && answer == ModalResult::Yes) {
      // The check's answer replaces the user's for good: YesToAll from it silences the later
      // questions, No keeps this row, and Cancel ends the loop.
      answer = check(*row, answer);
      rowAnswer = answer;
    } else if (check && when == TRemoveCheck::BeforeEachRemoval &&
               (answer == ModalResult::Yes || answer == ModalResult::YesToAll)) {
      // Only rowAnswer changes, so after Yes to all a No for one row keeps and counts that row
      // while the next is still removed unasked.
      rowAnswer = check(*row, answer);
      if (answer == ModalResult::YesToAll && rowAnswer != ModalResult::Yes && rowAnswer != ModalResult::YesToAll)
        ++keptUnderYesToAll;
    }
    // Must be fetched before Delete, after which row can no longer be used to find its successor.
    TListItem* next = list.NextSelected(row);
    if (rowAnswer == ModalResult::Yes || rowAnswer == ModalResult::YesToAll) {
      // Opened once, at the first removal under Yes to all; inUpdate pairs it with the single
      // EndUpdate after the loop, also when the loop breaks off.
      if (answer == ModalResult::YesToAll && !inUpdate) {
        list.BeginUpdate();
        inUpdate = true;
      }
      remove(*row);
      list.Delete(*row);
    } else if (rowAnswer != ModalResult::No) {
      break;
    }
    row = next;
  }
  if (inUpdate) list.EndUpdate();
  SelectFocusedRow(list);
  form.Form().ActiveControl = listName;
  updateButtons();
  return keptUnderYesToAll;
}

void BindListCommands(TFormPresenter& form, const std::string& listName, std::function<void()> add,
                      std::function<void()> edit, std::function<void()> remove) {
  // Looks the list up by name at each event, so it sees the selection of that moment.
  auto selected = [&form, listName] { return form.Form().Get<TListViewState>(listName).Selected() != nullptr; };
  form.On(listName, TEventKind::DoubleClick, [selected, add, edit](TFormEvent&) {
    if (selected())
      edit();
    else
      add();
  });
  form.On(listName, TEventKind::KeyDown, [add, remove](TFormEvent& event) {
    if (event.Key == VirtualKey::Insert) {
      event.Key = 0;
      add();
    } else if (event.Key == VirtualKey::Delete) {
      event.Key = 0;
      remove();
    }
  });
  form.On(listName, TEventKind::KeyPress, [selected, edit](TFormEvent& event) {
    if (event.Key != '\r' || !selected()) return;
    event.Key = 0;
    edit();
  });
}

void SelectFocusedRow(TListViewState& list) {
  for (int i = 0; i < list.Count(); ++i)
    if (list.Item(i).Focused) list.Item(i).Selected = true;
}
