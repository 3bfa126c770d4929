#pragma once

#include "actiongate/HalcyraActionGateTravo.h"

// The gate object behind IHalcyraActionGateTravo. It has no data of its own:
// the server, the sessions and the PLC thread are process-wide.

namespace actiongate {

class HalcyraActionGateTravo : public IHalcyraActionGateTravo {
 public:
  HalcyraActionGateTravo();
  virtual ~HalcyraActionGateTravo();

  // Starts the PLC thread, reads the port (an event log entry when it is not
  // the default) and starts the gate's server on it.
  HRESULT Start() override;
  // Stops the PLC thread and the server's listening and connections.
  HRESULT Stop() override;
  HRESULT Send(BSTR text) override;
};

// A new gate object, made the singleton (the earlier one is released); the
// caller gets a reference of its own through `out` when that is not null.
void CreateGate(IHalcyraActionGateTravo** out);
// Whether Send would do anything with a text now: a session is open, or the
// "Send" line passes the debug level.
bool TakesTexts();
// The singleton with a reference of the caller's own, or null.
IHalcyraActionGateTravo* CurrentGate();
// Drops the singleton's reference (library unload).
void ReleaseGate();
// Set once the library's objects are gone: calls that arrive later (from a
// host's own unload) do nothing and write nothing.
bool GateUnloaded();
void MarkGateUnloaded();

}  // namespace actiongate
