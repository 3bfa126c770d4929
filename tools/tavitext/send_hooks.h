// What the main window hands between the send dialog and the send run: the
// dialog's choices, and the run's values. The dialogs themselves plug in
// through ISendDialog and ISendProgress; without them the send command shows
// nothing.
#pragma once

#include <array>
#include <string>

#include "dialogs/common/form_types.h"

namespace tavitext {

class TServerConnection;

// The seven table boxes of the send dialog, in the order of the pages 0..5
// and then the special texts.
enum TSendBox : int {
  SendInputTexts = 0,
  SendAlarmTexts = 1,
  SendOutputTexts = 2,
  SendMacroTexts = 3,
  SendGroups = 4,
  SendPositions = 5,
  SendSpecialTexts = 6,
};
inline constexpr int kSendBoxes = 7;

// The send dialog's controls as the main window reads and sets them.
struct TSendDialogChoice {
  bool SendAll = true;  // "Send A&ll:" chosen, else "Send &Following:"
  std::array<bool, kSendBoxes> Boxes{};
  bool SetClock = false;  // "Set real time &clock"
  std::string PortName;   // the text of the port box
  TDateValue ClockDate;   // the date picker
  TTimeValue ClockTime;   // the time picker
  int SpeedIndex = -1;    // the index of the speed box
  bool HandshakeDisabled = false;
  TServerConnection* Connection = nullptr;  // the server connection it opened, if any
  std::string InterfaceName;                // the text of the server interface box
};

class ISendDialog {
 public:
  virtual ~ISendDialog() = default;
  virtual TSendDialogChoice& Choice() = 0;
  // Shows the dialog modally and answers its modal result.
  virtual int ShowModal() = 0;
  // Disconnects and releases the server connection it opened, if any.
  virtual void ReleaseConnection() = 0;
};

// What the send run gets.
struct TSendRequest {
  std::array<bool, kSendBoxes> Tables{};
  bool SetClock = false;
  std::string PortName;
  TDateValue ClockDate;  // the clock value: the picker's time on the picker's date
  TTimeValue ClockTime;
  int SpeedIndex = 0;  // 1 to 7, 0 for anything else
  bool HandshakeDisabled = false;
  TServerConnection* Connection = nullptr;
  std::string InterfaceName;
};

class ISendProgress {
 public:
  virtual ~ISendProgress() = default;
  // Shows the send progress dialog modally for the request.
  virtual void Run(const TSendRequest& request) = 0;
};

}  // namespace tavitext
