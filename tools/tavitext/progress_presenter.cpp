/*
 * Writes a transfer's progress into the form's state and redraws it.
 */
#include "tools/tavitext/progress_presenter.h"

#include <algorithm>

#include "dialogs/common/dialog_services.h"

namespace tavitext {

void TProgressPresenter::SetRange(int minimum, int maximum, int position) {
  auto& bar = Form().Get<TProgressBarState>("ProgressBar");
  bar.Min = minimum;
  bar.Max = maximum;
  bar.Position = position;
}

bool TProgressPresenter::Advance(int amount) {
  auto& bar = Form().Get<TProgressBarState>("ProgressBar");
  // Stops at the maximum: with Max 100, 95 plus 10 gives 100.
  bar.Position = std::min(bar.Max, bar.Position + amount);
  Refresh();
  // Input runs before Cancelled is read, so a cancel handled here counts at once.
  DialogServices().ProcessMessages();
  return !Cancelled;
}

void TProgressPresenter::ShowStep(const std::string& text) {
  Form().Get<TLabelState>(m_stepLabel).Caption = text;
  Refresh();
}

}  // namespace tavitext
