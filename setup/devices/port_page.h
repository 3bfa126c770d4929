// The port controls of a serial interface dialog (a COM port or a TCP/IP
// redirector with its line settings) and the port checks its OK runs before
// anything is written.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

#include "dialogs/common/form_presenter.h"
#include "setup/toolkit/com_port_controls.h"

class CKC0_SO_Interface;

// The highest baud rate the baud box takes while typing.
inline constexpr uint64_t kMaximumBaud = 256000;

// Adds the port controls to the container in their tab order: "COM port"
// (ticked) and "TCP/IP redirector", the port number 1 to 256, the host
// ("localhost") and IP port 1 to 65000 (10001) of the redirector, the baud
// (typed or chosen), data bits, parity, stop bits, handshake and, withEcho,
// the echo box.
void AddPortControls(TFormState& form, const char* parent, bool withEcho);
// Binds the controls AddPortControls made: the short baud list, the radio
// buttons' enabling, and the baud box's digit filter and its limit on key release.
void BindPortControls(TFormPresenter& form, CQX_ComPortControls& port, bool withEcho);

enum class TPortInput : uint8_t { Valid, Incomplete, InUse, BadBaud };

// What the port controls hold for the interface: complete, not taken by
// another enabled interface of the client (asked only while active and when
// the client checks its ports; a redirector never conflicts), and a baud rate
// from 110 to 256000.
TPortInput CheckPortInput(const CQX_ComPortControls& port, const CKC0_SO_Interface& iface, bool active);
// For refused input: focuses the baud box for a bad rate, else the port
// number or the host; a port in use is told with text 10300.
void ShowPortProblem(TFormPresenter& form, CQX_ComPortControls& port, TPortInput problem);

// OK's port checks on a dialog whose page control shows the port controls on
// portPage: a refusal turns to that page, shows the problem and keeps the
// dialog open.
bool AcceptPortInput(TFormPresenter& form, CQX_ComPortControls& port, const CKC0_SO_Interface& iface, bool active,
                     const std::string& pageControl, int portPage);
// Enter in each control closes the dialog with OK through confirm (which may
// keep it open); other typed characters pass filter when there is one.
void BindEnterConfirms(TFormPresenter& form, std::initializer_list<const char*> controls,
                       const std::function<void()>& confirm, void (*filter)(int& key) = nullptr);
// Enter in the baud, data bits, parity, stop bits and handshake boxes and, with
// withEcho, the echo box closes the dialog with OK through confirm (which may
// keep it open); the baud box keeps its digit filter.
void BindPortEnterConfirms(TFormPresenter& form, bool withEcho, const std::function<void()>& confirm);
