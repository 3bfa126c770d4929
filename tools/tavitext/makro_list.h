// TMakrolist ("Choose Macro text"): the macro chooser of the text editor. The
// caller fills ComboBox1, preselects a line, shows it modally and reads the
// chosen line.
#pragma once

#include "dialogs/common/form_presenter.h"

namespace tavitext {

class TMakrolist : public TFormPresenter {
 public:
  TMakrolist();

 protected:
  void FormActivate() override;
};

}  // namespace tavitext
