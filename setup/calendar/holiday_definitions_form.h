// TSelectHolidayDefinitionsModel: the dialog "Select holiday definitions"
// (form TSelectHolidayDefinitionsForm) that lists the holiday definition
// files of the current directory by their descriptions.
#pragma once

#include <deque>
#include <string>

#include "dialogs/common/form_presenter.h"

class TSelectHolidayDefinitionsModel : public TFormPresenter {
 public:
  TSelectHolidayDefinitionsModel();

  // The chosen file's full path after OK; empty before.
  const std::string& ChosenPath() const { return m_chosen; }

 protected:
  void FormCreate() override;

 private:
  // Takes the selected item's path; false when none is selected.
  bool Choose();

  std::deque<std::string> m_paths;  // the items' data
  std::string m_chosen;
};

// Shows the dialog; true with the chosen file's full path on OK, else false
// and an empty path.
bool SelectHolidayDefinitionFile(std::string& path);
