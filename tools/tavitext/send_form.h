// TSendForm ("Send"): what a send run transfers (all tables or the chosen
// ones), whether it sets the matrix's real-time clock and to which moment, and
// the way to the matrix: a serial port with its speed and handshake, or, after
// a login to the server, one of the server's matrix interface clients.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "compat/clock.h"
#include "dialogs/common/form_presenter.h"
#include "tools/tavitext/send_hooks.h"

namespace tavitext {

class TTaviUserClient;

class TSendForm : public TFormPresenter, public ISendDialog {
 public:
  TSendForm();
  ~TSendForm() override;

  // The seven table boxes, in the order of TSendBox.
  static const std::array<const char*, kSendBoxes> kBoxes;

  // The server connection of server mode, or none.
  TTaviUserClient* Connection() const { return m_connection.get(); }
  void CloseConnection();
  // Lists the server's matrix interface clients; whether there is any.
  bool FillInterfaces();

  // The window that owns the connection dialog.
  uintptr_t OwnerWindow = 0;
  // The present moment the pickers propose.
  std::function<compat::CalendarTime()> Clock = [] { return compat::LocalTime(); };

  // ISendDialog: the choices go into the controls before the showing and
  // come back from them after it.
  TSendDialogChoice& Choice() override { return m_choice; }
  int ShowModal() override;
  void ReleaseConnection() override { CloseConnection(); }

 protected:
  void FormCreate() override;
  void FormShow() override;

 private:
  void SetRTCCheckClick();
  void UpdateTimerTimer();
  void TimePickerChange();
  void SendAllClick();
  void HalcyraButtonClick();
  void ShowSerialMode();

  std::unique_ptr<TTaviUserClient> m_connection;
  TSendDialogChoice m_choice;
};

}  // namespace tavitext
