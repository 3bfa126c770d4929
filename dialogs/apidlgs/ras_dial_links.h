// The dial-up links through the remote-access library (ras_binding.h): taking
// over a connected link of the entry or dialling one under the dial dialog,
// the library-wide open links (OpenDialUpLinks, shared by saved connections
// on one entry), hanging up, and the drop of a link reported on the library's
// thread, which reaches the saved connection on the GUI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "compat/outside/rasapi32/rasapi32.h"
#include "dialogs/apidlgs/dial_up_connection.h"

class TRasDialDlg;

// Every wait of a dial and a hang-up. The default one processes the
// program's messages until the time is over; tests compress it.
class IDialClock {
 public:
  virtual ~IDialClock() = default;
  virtual void Wait(uint32_t ms) = 0;
};
// Installs a clock (none: the real one) and answers the former one.
IDialClock* SetDialClock(IDialClock* clock);

// Runs a call on the GUI thread later; false when it cannot (then the caller
// runs it at once). The dialog library installs the application's queue.
using TGuiQueue = std::function<bool(std::function<void()>)>;
void SetGuiQueue(TGuiQueue queue);

// How long a hang-up waits for the link to close.
inline constexpr uint32_t kHangUpWaitMs = 10000;

class TRasDialLinks : public IDialUpLinks {
 public:
  bool Establish(TDialUpConnection& connection) override;
  void HangUp(TDialUpConnection& connection) override;
  void Forget(TDialUpConnection& connection) override;
  bool EditDialUpSettings(TDialUpSettings& settings) override;
};

// The links of the remote-access library (the default DialUpLinks()).
TRasDialLinks& RasDialLinks();

// The members of OpenDialUpLinks, oldest first.
std::vector<const TDialUpConnection*> OpenDialUpLinks();

// Takes over a connected link of the entry (true); a link of it in another
// state is hung up (false).
bool FindActiveLink(TDialUpConnection& connection, const std::string& entry);
// Dials the connection's entry under the dial dialog with its attempts and
// delay; true with the link in the connection.
bool ExecuteDialDlg(TDialUpConnection& connection);
// Hangs the link up and waits until the library answers that it is gone, at
// most kHangUpWaitMs.
void HangUpAndWait(RasConnectionHandle link);

// The library's notifier of every dial.
void RasDialNotify(RasConnectionHandle link, uint32_t message, uint32_t state, uint32_t error,
                   uint32_t extended_error);
