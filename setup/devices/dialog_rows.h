// Small setup dialogs laid out as labelled rows in one group box with OK and
// Cancel below.
#pragma once

#include <string>

#include "dialogs/common/form_state.h"
#include "setup/toolkit/form_building.h"

inline constexpr int kRowsLabelLeft = 16;
inline constexpr int kRowsFieldLeft = 160;
inline constexpr int kRowsFieldWidth = 150;
inline constexpr int kRowsRowHeight = 28;
inline constexpr int kRowsFormWidth = 340;

// Lays a form out as labelled rows in one group box, with the buttons below.
class TDialogRows {
 public:
  TDialogRows(TFormState& form, const char* group, const char* caption) : m_form(form), m_group(group) {
    m_form.Border = TBorderStyle::Dialog;
    m_form.Position = TFormPosition::OwnerCenter;
    m_form.Layout = TLayout::Absolute;
    m_form.ClientWidth = kRowsFormWidth;
    auto& box = AddCaptioned<TGroupBoxState>(m_form, group, "", caption);
    box.Layout = TLayout::Absolute;
  }

  template <class T>
  T& Row(const char* name, const char* label, const char* after = nullptr) {
    std::string labelName = name;
    labelName += "_Label";
    auto& l = AddCaptioned<TLabelState>(m_form, labelName.c_str(), m_group, label);
    l.FocusControl = name;
    l.Bounds = {kRowsLabelLeft - 8, m_y + 4, kRowsFieldLeft - kRowsLabelLeft, 17};
    auto& c = m_form.Add<T>(name, m_group);
    c.Bounds = {kRowsFieldLeft - 8, m_y, after ? kRowsFieldWidth - 50 : kRowsFieldWidth, 24};
    if (after) {
      auto& a = AddCaptioned<TLabelState>(m_form, (std::string(name) + "_After").c_str(), m_group, after);
      a.Bounds = {kRowsFieldLeft - 8 + kRowsFieldWidth - 46, m_y + 4, 46, 17};
    }
    m_y += kRowsRowHeight;
    return c;
  }

  TSpinEditState& Spin(const char* name, const char* label, int low, int high, int value) {
    auto& spin = Row<TSpinEditState>(name, label);
    spin.MinValue = low;
    spin.MaxValue = high;
    spin.SetValue(value);
    return spin;
  }

  // A check box with its caption in the field column of a row of its own.
  TCheckBoxState& Box(const char* name, const char* caption) {
    auto& box = AddCaptioned<TCheckBoxState>(m_form, name, m_group, caption);
    box.Bounds = {kRowsFieldLeft - 8, m_y, kRowsFieldWidth, 24};
    m_y += kRowsRowHeight;
    return box;
  }

  // A button in the field column of a row of its own.
  TButtonState& ButtonRow(const char* name, const char* caption) {
    auto& button = AddCaptioned<TButtonState>(m_form, name, m_group, caption);
    button.Bounds = {kRowsFieldLeft - 8, m_y, kRowsFieldWidth, 25};
    m_y += kRowsRowHeight;
    return button;
  }

  // Closes the group and starts the next one below it.
  void NextGroup(const char* group, const char* caption) {
    const int top = CloseGroup() + 8;
    m_group = group;
    m_top = top;
    m_y = 20;
    auto& box = AddCaptioned<TGroupBoxState>(m_form, group, "", caption);
    box.Layout = TLayout::Absolute;
  }

  // OK (the default button) and Cancel (the cancel button) below the group.
  void Buttons(const char* ok, const char* cancel) {
    const int top = CloseGroup() + 14;
    auto& okButton = AddCaptioned<TButtonState>(m_form, ok, "", "OK");
    okButton.ModalResult = ModalResult::Ok;
    okButton.Bounds = {kRowsFormWidth - 176, top, 80, 25};
    auto& cancelButton = AddCaptioned<TButtonState>(m_form, cancel, "", "Cancel");
    cancelButton.ModalResult = ModalResult::Cancel;
    cancelButton.Bounds = {kRowsFormWidth - 88, top, 80, 25};
    m_form.DefaultButton = ok;
    m_form.CancelButton = cancel;
    m_form.ClientHeight = top + 25 + 10;
  }

 private:
  // The group takes the height of its rows; answers its bottom.
  int CloseGroup() {
    m_form.Get<TGroupBoxState>(m_group).Bounds = {8, m_top, kRowsFormWidth - 16, m_y + 4};
    return m_top + m_y + 4;
  }
  TFormState& m_form;
  const char* m_group;
  int m_top = 8;
  int m_y = 20;
};

// A spin edit's value as its limits hold it, whatever was typed.
inline int SpinValueOf(const TFormState& form, const char* name) {
  const auto& spin = form.Get<TSpinEditState>(name);
  if (spin.MaxValue <= spin.MinValue) return spin.Value;
  return spin.Value < spin.MinValue ? spin.MinValue : spin.Value > spin.MaxValue ? spin.MaxValue : spin.Value;
}

