// TRasDialDlg: the window a dial runs under. Its memo shows the status lines,
// lbDelay the countdown between attempts; Abort (and the window's close
// button) ask the dial to stop, "Retry now" to skip the rest of a countdown.
// The dial itself polls the two flags. While it shows, the program's other
// windows take no input.
#pragma once

#include <string>

#include "dialogs/common/form_presenter.h"

class TRasDialDlg : public TFormPresenter {
 public:
  TRasDialDlg();

  // "Connecting to <entry>".
  void SetEntry(const std::string& entry);
  // An empty text, or one equal to the last line without regard to case, is
  // not added.
  void AddStatusLine(const std::string& text);
  void SetDelayText(const std::string& text);
  void ShowRetry(bool on);
  // Ends the showing; the dial is over.
  void Finish();

  bool Abort = false;
  bool RetryNow = false;

 protected:
  bool FormCloseQuery() override;

 private:
  std::string m_lastLine;
  bool m_finishing = false;
};
