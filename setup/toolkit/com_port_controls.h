// CQX_ComPortControls: the port controls of a serial interface dialog bound to
// a TComPortParams record: the two radio buttons "COM port" and "TCP/IP
// redirector", the host edit and IP port spin of the redirector, the COM port
// spin, the baud, data bits, parity, stop bits and handshake combos and an
// optional echo check box. Controls are named as the dialog names them.
#pragma once

#include <string_view>

#include "dialogs/common/form_presenter.h"
#include "setupmodel/interface_setup.h"

class CQX_ComPortControls {
 public:
  explicit CQX_ComPortControls(TFormPresenter& form) : m_form(form) {}

  // Fills the baud combo with the short list and the other four combos,
  // nothing selected; both radio buttons' clicks run UpdateEnabling. An empty
  // echo name: the dialog has no echo box.
  void Bind(std::string_view serialRadio, std::string_view ipRadio, std::string_view ipHost, std::string_view ipPort,
            std::string_view comPort, std::string_view baud, std::string_view dataBits, std::string_view parity,
            std::string_view stopBits, std::string_view handshake, std::string_view echo = {});
  void Load(const TComPortParams& params);
  // The host is stored without blanks around it.
  void Store(TComPortParams& params) const;
  // False when the COM port number or the IP port is 0 or less; otherwise
  // whether the host is not empty (the same in both modes).
  bool IsComplete() const;
  // The COM port number in serial mode, 0 in IP mode.
  int SerialPortNumber() const;
  void FocusFirst();
  // Serial mode enables the COM port spin and the combos, IP mode the host
  // edit and IP port spin; the host edit and both spins show the window colour
  // when enabled and the button face when not.
  void UpdateEnabling();

  TSpinEditState* PortNumber = nullptr;
  TComboBoxState* Baud = nullptr;
  TComboBoxState* DataBits = nullptr;
  TComboBoxState* Parity = nullptr;
  TComboBoxState* StopBits = nullptr;
  TComboBoxState* Handshake = nullptr;
  TCheckBoxState* Echo = nullptr;
  TRadioButtonState* SerialRadio = nullptr;
  TRadioButtonState* IpRadio = nullptr;
  TEditState* IpHost = nullptr;
  TSpinEditState* IpPort = nullptr;

 private:
  bool SerialMode() const { return SerialRadio && SerialRadio->Checked; }

  TFormPresenter& m_form;
};
