// TMakroAction, "QMakroPlayer action": one action of a macro trace, its delay
// in milliseconds (EdDelay, a spin edit without limits) and its text form
// (EdAction). OK (BtOkay, the default button) is enabled while the text is
// blank or forms an action; a delay that is no number is confirmed as 0.
// The trace page fills both fields with Prepare, shows the form modally and
// reads them back after OK.
#pragma once

#include <cstdint>
#include <string>

#include "dialogs/common/form_presenter.h"

class TFormRegistry;

namespace testclient {

inline constexpr char kMakroActionFormName[] = "TMakroAction";

class TMakroAction : public TFormPresenter {
 public:
  TMakroAction();

  void Prepare(int32_t delay, const std::string& actionText);
  int32_t Delay() const;
  std::string ActionText() const;

 protected:
  void FormActivate() override { EdActionChange(); }

 private:
  void EdActionChange();
  void BtOkayClick();
};

void RegisterMakroActionForm(TFormRegistry& registry);

}  // namespace testclient
