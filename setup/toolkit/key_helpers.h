// The edit and key helpers that the setup program's dialogs install: the key
// filter and maximum checks of numeric fields, list sub-items, tri-state check
// boxes, the common accept check, and the forms' key handlers.
#pragma once

#include <cstdint>

#include "dialogs/common/form_presenter.h"

// Key-press filter of numeric fields: keeps characters up to 46 (control
// characters, blank and the signs up to ".") and the digits; drops every other
// (the key becomes 0) with a beep.
void FilterDigitKey(int& key);
// Key-up check of a numeric edit: a number above the maximum (a number beyond
// 64 bits is above every maximum) undoes the last edit, moves the caret one
// place left and beeps; the undo text is cleared in every case.
void LimitEditToMaximum(TEditState& edit, uint64_t maximum);
// The same for an editable combo box: the character before the caret goes.
void LimitComboToMaximum(TComboBoxState* combo, uint64_t maximum);
// "X" for true, empty for false.
void AddCheckSubItem(TListItem& item, bool flag);
// The number in decimal, empty for 0.
void AddNumberSubItem(TListItem& item, int64_t number);
// Of total items, count have the flag: none clears the box, all tick it, some
// make it grey (the grey state is allowed only then: it stays among the
// user's click states).
void SetCheckBoxTriState(TCheckBoxState& box, int total, int count);
// The same, but the grey state is never allowed: a grey box shows until the
// user's first click leaves it for good.
void SetCheckBoxGreyOnce(TCheckBoxState& box, int total, int count);
// The check that dialogs run before taking over their input: it accepts always.
bool AcceptAnyItem(TFormPresenter* form, int64_t value);
// The forms' key-down and key-press handlers: while a spin edit is the active
// control, Ctrl+C (3), Enter, Escape and "+" (43) are the form's dialog keys
// (default and cancel button) and go no further; while a list view with its
// own handler is, Enter and "+" go to that handler (and no further).
void ForwardFormKeyDown(TFormPresenter& form, int& key, uint32_t shift);
void ForwardFormKeyPress(TFormPresenter& form, int& key);
// Turns key preview on and installs both handlers as the form's key handlers.
void InstallDialogKeyHandlers(TFormPresenter& form);
