// Helpers of the headless form tests: what a form's controls show.
#pragma once

#include <string>
#include <vector>

#include "dialogs/common/basic_controls.h"
#include "dialogs/common/form_presenter.h"
#include "dialogs/common/list_view_state.h"

// The rows of a list view: caption and sub-items joined by " | ".
inline std::vector<std::string> ListRows(TFormPresenter& form, const std::string& name = "ListView") {
  std::vector<std::string> rows;
  auto& list = form.Form().Get<TListViewState>(name);
  for (int i = 0; i < list.Count(); ++i) {
    std::string row = list.Item(i).Caption;
    for (const std::string& sub : list.Item(i).SubItems) row += " | " + sub;
    rows.push_back(row);
  }
  return rows;
}

// Whether the button of that name is enabled.
inline bool ButtonEnabled(TFormPresenter& form, const char* button) {
  return form.Form().Get<TButtonState>(button).Enabled;
}
