#include "setup/toolkit/com_port_controls.h"

#include <algorithm>
#include <stdexcept>

#include "setup/toolkit/combo_helpers.h"

namespace {

// Without the characters up to the blank at both ends.
std::string Trimmed(const std::string& text) {
  size_t start = 0, end = text.size();
  while (start < end && static_cast<unsigned char>(text[start]) <= ' ') ++start;
  while (end > start && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return text.substr(start, end - start);
}

}  // namespace

void CQX_ComPortControls::Bind(std::string_view serialRadio, std::string_view ipRadio, std::string_view ipHost,
                               std::string_view ipPort, std::string_view comPort, std::string_view baud,
                               std::string_view dataBits, std::string_view parity, std::string_view stopBits,
                               std::string_view handshake, std::string_view echo) {
  TFormState& f = m_form.Form();
  SerialRadio = &f.Get<TRadioButtonState>(serialRadio);
  IpRadio = &f.Get<TRadioButtonState>(ipRadio);
  IpHost = &f.Get<TEditState>(ipHost);
  IpPort = &f.Get<TSpinEditState>(ipPort);
  PortNumber = &f.Get<TSpinEditState>(comPort);
  Baud = &f.Get<TComboBoxState>(baud);
  DataBits = &f.Get<TComboBoxState>(dataBits);
  Parity = &f.Get<TComboBoxState>(parity);
  StopBits = &f.Get<TComboBoxState>(stopBits);
  Handshake = &f.Get<TComboBoxState>(handshake);
  Echo = echo.empty() ? nullptr : &f.Get<TCheckBoxState>(echo);
  FillBaudCombo(Baud, true, 0);
  FillDataBitsCombo(DataBits, 0);
  FillParityCombo(Parity, 0);
  FillStopBitsCombo(StopBits, 0);
  FillHandshakeCombo(Handshake, 0);
  for (auto* radio : {SerialRadio, IpRadio}) m_form.On(radio->Name, TEventKind::Click, [this](TFormEvent&) { UpdateEnabling(); });
}

void CQX_ComPortControls::Load(const TComPortParams& params) {
  if (!SerialRadio) throw std::logic_error("the port controls are not bound");
  m_form.Form().CheckRadio(params.ConnectionType != 0 ? IpRadio->Name : SerialRadio->Name);
  IpHost->Text = params.IpHost;
  IpHost->SelStart = static_cast<int>(IpHost->Text.size());
  IpPort->SetValue(params.IpPort);
  PortNumber->SetValue(params.PortNr);
  SelectBaud(Baud, params.Baud);
  SelectItemByValue(Handshake, params.Handshake);
  SelectItemByValue(DataBits, params.Databits);
  SelectItemByValue(Parity, params.Parity);
  SelectItemByValue(StopBits, params.Stopbits);
  if (Echo) Echo->SetChecked(params.Echo);
  UpdateEnabling();
}

void CQX_ComPortControls::Store(TComPortParams& params) const {
  if (!SerialRadio) throw std::logic_error("the port controls are not bound");
  params.ConnectionType = SerialMode() ? 0 : 1;
  params.IpHost = Trimmed(IpHost->Text);
  params.IpPort = IpPort->Value;
  params.PortNr = static_cast<uint8_t>(std::clamp(PortNumber->Value, 0, 255));
  params.Baud = GetBaud(Baud);
  params.Databits = static_cast<uint8_t>(GetSelectedValue(DataBits));
  params.Handshake = static_cast<int32_t>(GetSelectedValue(Handshake));
  params.Parity = static_cast<uint8_t>(GetSelectedValue(Parity));
  params.Stopbits = static_cast<uint8_t>(GetSelectedValue(StopBits));
  if (Echo) params.Echo = Echo->Checked();
}

bool CQX_ComPortControls::IsComplete() const {
  if (!PortNumber || PortNumber->Value <= 0 || IpPort->Value <= 0) return false;
  return !Trimmed(IpHost->Text).empty();
}

int CQX_ComPortControls::SerialPortNumber() const { return SerialMode() ? PortNumber->Value : 0; }

void CQX_ComPortControls::FocusFirst() {
  if (!SerialRadio) return;
  m_form.Focus(SerialMode() ? PortNumber->Name : IpHost->Name);
}

void CQX_ComPortControls::UpdateEnabling() {
  if (!SerialRadio) return;
  const bool serial = SerialMode();
  PortNumber->Enabled = serial;
  for (TComboBoxState* combo : {Baud, DataBits, Parity, StopBits, Handshake}) combo->Enabled = serial;
  IpHost->Enabled = !serial;
  IpPort->Enabled = !serial;
  for (TControlState* field : std::initializer_list<TControlState*>{IpHost, IpPort, PortNumber})
    field->Colour = field->Enabled ? TColour::Window : TColour::ButtonFace;
}
