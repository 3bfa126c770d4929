/*
 * Creates the port controls on a form, binds their key handling and checks their contents for OK.
 * AddPortControls has to run first, because the two binding functions refer to the controls by the
 * names it gives them, and one withEcho value belongs in all three calls. On OK a dialog calls
 * AcceptPortInput, which takes its verdict from CheckPortInput and passes a refusal to
 * ShowPortProblem. The interface is only read here; storing accepted input is left to the caller.
 */
#include "setup/devices/port_page.h"

#include <algorithm>

#include "setup/devices/io_client_dialog.h"
#include "setup/toolkit/combo_helpers.h"
#include "setup/toolkit/form_building.h"
#include "setup/toolkit/key_helpers.h"
#include "setup/toolkit/message_dialogs.h"
#include "setupmodel/client_setup.h"

namespace {

constexpr const char* kBaud = "SP_CB_Baud";

// The label gets the control's name before that control exists, so both use the one name argument.
// Returns the new control so that the caller can set it up further.
template <class T>
T& Labelled(TFormState& form, const char* label, const char* caption, const char* name, const char* parent) {
  AddCaptioned<TLabelState>(form, label, parent, caption).FocusControl = name;
  return form.Add<T>(name, parent);
}

// The limits go in before the value, so the start value is set with its range already in place.
TSpinEditState& Spin(TFormState& form, const char* label, const char* caption, const char* name, const char* parent,
                     int low, int high, int value) {
  auto& spin = Labelled<TSpinEditState>(form, label, caption, name, parent);
  spin.MinValue = low;
  spin.MaxValue = high;
  spin.SetValue(value);
  return spin;
}

}  // namespace

void AddPortControls(TFormState& form, const char* parent, bool withEcho) {
  AddCaptioned<TRadioButtonState>(form, "RbSerialCom", parent, "COM port").Checked = true;
  AddCaptioned<TRadioButtonState>(form, "RbSerialIp", parent, "TCP/IP redirector");
  Spin(form, "LB_SP_Portnummer", "Port number:", "SP_SE_PortNumber", parent, 1, 256, 1);
  Labelled<TEditState>(form, "Label13", "IP address:", "EdIpHost", parent).Text = "localhost";
  Spin(form, "Label14", "IP port:", "EdIpPort", parent, 1, 65000, 10001);
  Labelled<TComboBoxState>(form, "LB_SP_Baud", "Baud:", kBaud, parent).Style = TComboStyle::DropDown;
  Labelled<TComboBoxState>(form, "LB_SP_Databits", "Data bits:", "SP_CB_Databits", parent);
  Labelled<TComboBoxState>(form, "LB_SP_Parity", "Parity:", "SP_CB_Parity", parent);
  Labelled<TComboBoxState>(form, "LB_SP_Stopbits", "Stop bits:", "SP_CB_Stopbits", parent);
  Labelled<TComboBoxState>(form, "LB_SP_Handshake", "Handshake:", "SP_CB_Handshake", parent);
  if (withEcho) AddCaptioned<TCheckBoxState>(form, "SP_CB_Echo", parent, "Echo:");
}

void BindPortControls(TFormPresenter& form, CQX_ComPortControls& port, bool withEcho) {
  port.Bind("RbSerialCom", "RbSerialIp", "EdIpHost", "EdIpPort", "SP_SE_PortNumber", kBaud, "SP_CB_Databits",
            "SP_CB_Parity", "SP_CB_Stopbits", "SP_CB_Handshake", withEcho ? "SP_CB_Echo" : "");
  form.On(kBaud, TEventKind::KeyPress, [](TFormEvent& e) { FilterDigitKey(e.Key); });
  // The lambda holds a reference, so port must live as long as the form's handlers. On key release
  // the box's text already includes the typed digit.
  form.On(kBaud, TEventKind::KeyUp, [&port](TFormEvent&) { LimitComboToMaximum(port.Baud, kMaximumBaud); });
}

// The first problem found wins: incomplete input with a bad baud rate gives Incomplete. An
// interface without a client skips the port comparison.
TPortInput CheckPortInput(const CQX_ComPortControls& port, const CKC0_SO_Interface& iface, bool active) {
  if (!port.IsComplete()) return TPortInput::Incomplete;
  const CKC0_SO_Client* client = iface.GetClient();
  // The number as it is stored: a port byte.
  const auto number = static_cast<uint8_t>(std::clamp(port.SerialPortNumber(), 0, 255));
  if (active && client && client->ChecksComPorts() && iface.IsComPortUsed(number)) return TPortInput::InUse;
  return IsBaudValid(port.Baud) ? TPortInput::Valid : TPortInput::BadBaud;
}

void ShowPortProblem(TFormPresenter& form, CQX_ComPortControls& port, TPortInput problem) {
  switch (problem) {
    case TPortInput::Valid: return;
    case TPortInput::BadBaud: form.Focus(kBaud); return;
    case TPortInput::Incomplete: port.FocusFirst(); return;
    case TPortInput::InUse:
      port.FocusFirst();
      InfoDialogById(0, DeviceText::PortInUse, 0, ButtonsOK, 0);
      return;
  }
}

bool AcceptPortInput(TFormPresenter& form, CQX_ComPortControls& port, const CKC0_SO_Interface& iface, bool active,
                     const std::string& pageControl, int portPage) {
  const TPortInput input = CheckPortInput(port, iface, active);
  if (input == TPortInput::Valid) return true;
  // The page turns before ShowPortProblem focuses a control, so the focus lands on the page in
  // view.
  form.Form().Get<TPageControlState>(pageControl).ActivePage = portPage;
  ShowPortProblem(form, port, input);
  form.KeepOpen();
  return false;
}

// Every handler keeps its own copy of confirm but only a reference to form, so the form must
// outlive its handlers.
void BindEnterConfirms(TFormPresenter& form, std::initializer_list<const char*> controls,
                       const std::function<void()>& confirm, void (*filter)(int& key)) {
  for (const char* control : controls) {
    form.On(control, TEventKind::KeyPress, [&form, confirm, filter](TFormEvent& e) {
      if (e.Key != KeyChar::Return) {
        if (filter) filter(e.Key);
        return;
      }
      // Clearing the key marks Enter as used up.
      e.Key = 0;
      // Set before confirm runs, so that a KeepOpen inside confirm has the last word.
      form.Form().ModalResult = ModalResult::Ok;
      confirm();
    });
  }
}

void BindPortEnterConfirms(TFormPresenter& form, bool withEcho, const std::function<void()>& confirm) {
  BindEnterConfirms(form, {kBaud}, confirm, FilterDigitKey);
  BindEnterConfirms(form, {"SP_CB_Databits", "SP_CB_Parity", "SP_CB_Stopbits", "SP_CB_Handshake"}, confirm);
  if (withEcho) BindEnterConfirms(form, {"SP_CB_Echo"}, confirm);
}
