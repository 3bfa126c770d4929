// The setup changes of the administration pipe, each made on a private copy of
// the setup (see ApplySetupChange). Each returns false when it changed nothing.
#pragma once

#include <string>

#include "server/pipe/pipe_records.h"

class CServerServerSetup;

namespace pipe_wire {

// The first recording server connection's "User" and "Password" (stored form).
bool SetMrvCredentials(CServerServerSetup& setup, const std::string& user, const std::string& stored_password);
// The port settings of every "MDask" keyboard interface.
bool SetKeyboardConnection(CServerServerSetup& setup, const TKeyboardBlock& block);
// Monitor cycles 1 to 5: dwell, cameras and held monitors; each step logged.
bool SetMonitorCycles(CServerServerSetup& setup, const TCyclesBlock& block);

}  // namespace pipe_wire
