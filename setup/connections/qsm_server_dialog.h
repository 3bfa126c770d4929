// TQsmIIServerDlg ("QUASMERE server settings"): a new Quasmere II server, one
// server or several at once. The password is kept only as its MD5 text.
#pragma once

#include <string>

#include "setup/connections/qsm_record_dialog.h"

class CQsmIIServer;
class TFormRegistry;

inline constexpr char kQsmServerDialogName[] = "TQsmIIServerDlg";

class TQsmIIServerDlg : public TQsmRecordDlg {
 public:
  // forms: where the new-password dialog is found.
  TQsmIIServerDlg(const TFormRegistry& forms, TConnectionSetupSource setup);

  const std::string& PasswordText() const { return m_password; }
  // After OK in the new mode: the server created.
  CQsmIIServer* NewServer = nullptr;

 protected:
  void FormActivate() override;

 private:
  void PasswordClick();
  void OkClick();

  const TFormRegistry& m_forms;
  TConnectionSetupSource m_setup;
  CQsmIIServer* m_edited = nullptr;
  std::string m_password;
  bool m_passwordChanged = false;
};
