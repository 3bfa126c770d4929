// TAboutForm ("About TaviText"): the program's icon, name and version, and OK.
#pragma once

#include "dialogs/common/form_presenter.h"

namespace tavitext {

class TAboutForm : public TFormPresenter {
 public:
  TAboutForm();
};

}  // namespace tavitext
