// TIOProgressForm ("Progress"): runs one transfer of the settings while it is
// shown modally. Its one-shot timer starts the transfer once the dialog is on
// screen; the step label and the bar follow it; "&Cancel" (or Esc) stops it at
// its next progress advance. A cancel or an error is reported in a message,
// then the dialog closes itself.
//
// The caller sets FileName, UseRegistry, LoadMode and WholeOrNothing and shows it with
// DialogServices().ShowModal(form).
#pragma once

#include <string>

#include "tools/tavitext/io_module.h"
#include "tools/tavitext/progress_presenter.h"

namespace tavitext {

class TIOProgressForm : public TProgressPresenter {
 public:
  explicit TIOProgressForm(TIOModule& module);

  bool LoadMode = false;  // true load, false save
  std::string FileName;
  bool UseRegistry = false;
  bool WholeOrNothing = false;  // TIOModule::WholeOrNothing

  // The outcome of the last transfer (0, 1 cancelled, the error code, or -1
  // when an exception ended it).
  int LastResult() const { return m_lastResult; }
  const TIOModule& Module() const { return m_module; }

 protected:
  void FormShow() override;

 private:
  void TimerTick();

  TIOModule& m_module;
  int m_lastResult = 0;
};

}  // namespace tavitext
