// TQsmIIEventDlg ("QUASMERE event type settings"): a new event type of a
// Quasmere II server, one event type or several at once.
#pragma once

#include "setup/connections/qsm_record_dialog.h"

class CQsmIIEventTyp;
class CQsmIIServer;

inline constexpr char kQsmEventDialogName[] = "TQsmIIEventDlg";

class TQsmIIEventDlg : public TQsmRecordDlg {
 public:
  explicit TQsmIIEventDlg(TConnectionSetupSource setup);

  // Set by the list dialog: the server whose event types are edited.
  CQsmIIServer* Server = nullptr;
  // After OK in the new mode: the event type created.
  CQsmIIEventTyp* NewEventType = nullptr;

 protected:
  void FormActivate() override;

 private:
  void OkClick();

  TConnectionSetupSource m_setup;
  CQsmIIEventTyp* m_edited = nullptr;
};
