// What the two progress dialogs share: the step label and the bar of a
// transfer shown as ITransferProgress, and the cancel flag of "&Cancel".
#pragma once

#include <string>

#include "dialogs/common/form_presenter.h"
#include "tools/tavitext/io_module.h"

namespace tavitext {

class TProgressPresenter : public TFormPresenter, protected ITransferProgress {
 public:
  bool Cancelled = false;

 protected:
  // The step label and the progress bar "ProgressBar" of the form.
  TProgressPresenter(std::string formName, std::string stepLabel)
      : TFormPresenter(std::move(formName)), m_stepLabel(std::move(stepLabel)) {}

  void SetRange(int minimum, int maximum, int position) override;
  // Moves the bar on, lets pending input run; false once cancelled.
  bool Advance(int amount) override;
  void ShowStep(const std::string& text) override;

 private:
  std::string m_stepLabel;
};

}  // namespace tavitext
