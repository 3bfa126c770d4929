// Building the controls of a setup dialog's form.
#pragma once

#include "dialogs/common/form_state.h"

// Adds a control with its caption (labels, buttons, boxes, groups, pages) at
// the end of the tab order.
template <class T>
T& AddCaptioned(TFormState& form, const char* name, const char* parent, const char* caption) {
  auto& control = form.Add<T>(name, parent);
  control.Caption = caption;
  return control;
}
