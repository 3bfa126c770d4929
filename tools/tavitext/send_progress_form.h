// TSendProgressForm ("Send Progress"): runs one send run while it is shown
// modally. FormShow counts the work and sets the bar; the one-shot start timer
// runs the chosen steps once the dialog is on screen; "&Cancel" stops the run
// at the current step's next progress point. A failed open, a cancel or an
// error is reported in a plain message, then the port closes with the dialog.
#pragma once

#include <string>

#include "tools/tavitext/progress_presenter.h"
#include "tools/tavitext/send_hooks.h"

namespace tavitext {

class TSendModule;
class TTextTableDocument;

class TSendProgressForm : public TProgressPresenter, public ISendProgress {
 public:
  TSendProgressForm(TTextTableDocument& document, TSendModule& module);

  bool InputTexts = false;
  bool AlarmTexts = false;
  bool OutputTexts = false;
  bool MacroTexts = false;
  bool Groups = false;
  bool Positions = false;
  bool SpecialTexts = false;
  bool SetClock = false;
  TDateValue ClockDate;
  TTimeValue ClockTime;
  std::string PortName;
  int SpeedIndex = 0;
  bool HandshakeDisabled = false;
  TServerConnection* Connection = nullptr;
  std::string InterfaceName;

  // The work of the run and the module's progress step, as FormShow counted them.
  int Total() const { return m_total; }
  // The outcome of the last run: 0, 1 cancelled, or the error code.
  int LastResult() const { return m_lastResult; }

  // The main window's send command: the request's choices, then the dialog.
  void Run(const TSendRequest& request) override;

 protected:
  void FormShow() override;

 private:
  void StartTimerTimer();
  void Message(const std::string& text);

  TTextTableDocument& m_document;
  TSendModule& m_module;
  int m_total = 1;
  int m_lastResult = 0;
};

}  // namespace tavitext
