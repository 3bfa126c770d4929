#include "setup/toolkit/key_helpers.h"

#include <algorithm>
#include <string>

#include "dialogs/common/dialog_services.h"

namespace {

// Whether the text read as an unsigned 64-bit decimal number is above the
// maximum. The number is the leading digits; more than 64 bits count as above.
bool AboveMaximum(const std::string& text, uint64_t maximum) {
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    const auto digit = static_cast<uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return true;
    value = value * 10 + digit;
  }
  if (text.size() >= 20 && text.compare("18446744073709551615") > 0) return true;
  return value > maximum;
}

bool IsDialogKey(int key) {
  return key == KeyChar::CtrlC || key == KeyChar::Return || key == KeyChar::Escape || key == KeyChar::Plus;
}

// The active control when it is of the kind.
TControlState* ActiveOfKind(TFormPresenter& form, TControlKind kind) {
  TControlState* active = form.Form().FindControl(form.Form().ActiveControl);
  return active && active->Kind == kind ? active : nullptr;
}

bool ForwardToList(TFormPresenter& form, TEventKind kind, int& key, uint32_t shift) {
  TControlState* list = ActiveOfKind(form, TControlKind::ListView);
  if (!list || (key != KeyChar::Return && key != KeyChar::Plus) || !form.HasHandler(list->Name, kind)) return false;
  TFormEvent event(kind, list->Name);
  event.Key = key;
  event.Shift = shift;
  form.Fire(event);
  key = 0;  // the list's handler had it; the list does not see it a second time
  return true;
}

}  // namespace

void FilterDigitKey(int& key) {
  if (key <= '.' || (key >= '0' && key <= '9')) return;
  key = 0;
  DialogServices().Beep();
}

void LimitEditToMaximum(TEditState& edit, uint64_t maximum) {
  if (AboveMaximum(edit.Text, maximum)) {
    const int caret = edit.SelStart;
    edit.Undo();
    edit.SelStart = std::max(0, std::min(caret - 1, static_cast<int>(edit.Text.size())));
    DialogServices().Beep();
  }
  edit.ClearUndo();
}

void LimitComboToMaximum(TComboBoxState* combo, uint64_t maximum) {
  if (!combo || !AboveMaximum(combo->Text, maximum)) return;
  const int caret = std::min(combo->SelStart, static_cast<int>(combo->Text.size()));
  if (caret > 0) {
    int start = caret - 1;
    while (start > 0 && (static_cast<unsigned char>(combo->Text[static_cast<size_t>(start)]) & 0xC0) == 0x80) --start;
    combo->Text.erase(static_cast<size_t>(start), static_cast<size_t>(caret - start));
    combo->SelStart = start;
    combo->ItemIndex = -1;
  }
  DialogServices().Beep();
}

void AddCheckSubItem(TListItem& item, bool flag) { item.SubItems.push_back(flag ? "X" : ""); }

void AddNumberSubItem(TListItem& item, int64_t number) {
  item.SubItems.push_back(number == 0 ? std::string() : std::to_string(number));
}

void SetCheckBoxTriState(TCheckBoxState& box, int total, int count) {
  if (count == 0) {
    box.AllowGrayed = false;
    box.State = TCheckState::Unchecked;
  } else if (count == total) {
    box.AllowGrayed = false;
    box.State = TCheckState::Checked;
  } else {
    box.AllowGrayed = true;
    box.State = TCheckState::Grayed;
  }
}

void SetCheckBoxGreyOnce(TCheckBoxState& box, int total, int count) {
  SetCheckBoxTriState(box, total, count);
  box.AllowGrayed = false;
}

bool AcceptAnyItem(TFormPresenter*, int64_t) { return true; }

void ForwardFormKeyDown(TFormPresenter& form, int& key, uint32_t shift) {
  if (ActiveOfKind(form, TControlKind::SpinEdit) && IsDialogKey(key)) {
    form.DialogKey(key);
    key = 0;
    return;
  }
  ForwardToList(form, TEventKind::KeyDown, key, shift);
}

void ForwardFormKeyPress(TFormPresenter& form, int& key) {
  if (ActiveOfKind(form, TControlKind::SpinEdit) && IsDialogKey(key)) {
    form.DialogChar(key);
    key = 0;
    return;
  }
  ForwardToList(form, TEventKind::KeyPress, key, ShiftNone);
}

void InstallDialogKeyHandlers(TFormPresenter& form) {
  form.Form().KeyPreview = true;
  form.On("", TEventKind::KeyDown, [&form](TFormEvent& e) { ForwardFormKeyDown(form, e.Key, e.Shift); });
  form.On("", TEventKind::KeyPress, [&form](TFormEvent& e) { ForwardFormKeyPress(form, e.Key); });
}
