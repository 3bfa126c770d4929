// Drives an open public holidays dialog as the user would.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "setup/calendar/holidays_form.h"

// The form exists only after OpenFor; the accessors dereference it unchecked, so a test fills its
// model, calls OpenFor and then drives the dialog.
struct THolidaysDialogDriver {
  std::unique_ptr<THolidaysModel> form;

  void OpenFor(TTimeRanges& model) {
    form = std::make_unique<THolidaysModel>(model);
    form->Create();
    form->BeginShow(true);
  }
  TFormState& F() { return form->Form(); }
  TEditState& Edit(const char* name) { return F().Get<TEditState>(name); }
  TComboBoxState& Combo(const char* name) { return F().Get<TComboBoxState>(name); }
  TRadioButtonState& Radio(const char* name) { return F().Get<TRadioButtonState>(name); }
  TListViewState& List() { return F().Get<TListViewState>("lvHolidays"); }
  bool Enabled(const char* name) { return F().Control(name).Enabled; }
  std::vector<std::string> Captions() {
    std::vector<std::string> captions;
    for (int i = 0; i < List().Count(); ++i) captions.push_back(List().Item(i).Caption);
    return captions;
  }
  // Throws for an unknown caption, so a misspelt name ends the test at once and no bad row number
  // reaches SelectItem.
  int Index(const std::string& caption) {
    for (int i = 0; i < List().Count(); ++i)
      if (List().Item(i).Caption == caption) return i;
    throw std::out_of_range(caption);
  }
  // Selects exactly the item, as a click does.
  void Select(const std::string& caption) {
    // SelectItem adds to the selection, so the rows selected before have to be deselected first.
    for (int i = 0; i < List().Count(); ++i)
      if (List().Item(i).Selected) form->SelectItem("lvHolidays", i, false);
    form->SelectItem("lvHolidays", Index(caption));
  }
  const THoliday& Selected() {
    const TListItem* item = List().Selected();
    if (item == nullptr) throw std::logic_error("no holiday selected");
    return *static_cast<const THoliday*>(item->Data);
  }
  // Replaces the field's text key by key and leaves the field.
  void TypeInto(const char* name, const std::string& text) {
    auto& edit = Edit(name);
    // Backspace deletes to the left, so the cursor goes to the end first; "24" then takes two
    // backspaces.
    edit.SelStart = static_cast<int>(edit.Text.size());
    form->Type(name, std::string(edit.Text.size(), '\b'));
    form->Type(name, text);
    // Names are checked and numbers clamped when the field is left, so tests can look at the
    // result right after this call.
    form->Focus("lvHolidays");
  }
  void Rename(const std::string& name) { TypeInto("edtName", name); }
  void TypeNumber(const char* name, const std::string& text) { TypeInto(name, text); }
  // A paste replaces the text without the key filter; then the field is left.
  void Paste(const char* name, const std::string& text) {
    form->Focus(name);
    Edit(name).UserEdit(text, static_cast<int>(text.size()));
    // UserEdit changes only the state of the edit; Change passes the new text on to the form.
    form->Change(name);
    form->Focus("lvHolidays");
  }
};
