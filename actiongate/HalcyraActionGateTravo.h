#pragma once

#include "compat/com/com.h"

// The action gate's interface and exports. The text action server loads the
// library, binds the three exports by name, registers its gate callback,
// creates the gate and starts it; every action text it distributes goes to
// Send, every text a gate client sends arrives in the callback.

// {3E6B0F29-A4D7-4C18-8B53-D2907EAF4C61}
inline constexpr IID IID_IHalcyraActionGateTravo = {
    0x3E6B0F29, 0xA4D7, 0x4C18, {0x8B, 0x53, 0xD2, 0x90, 0x7E, 0xAF, 0x4C, 0x61}};

struct IHalcyraActionGateTravo : IUnknown {
  // Starts the gate's server on the configured port.
  virtual HRESULT Start() = 0;
  // Stops the PLC thread, the listening and the connections.
  virtual HRESULT Stop() = 0;
  // Hands a copy of the text to every gate session; the caller frees it.
  virtual HRESULT Send(BSTR text) = 0;

 protected:
  ~IHalcyraActionGateTravo() = default;
};

// Receives every action text a gate client sends. The text belongs to the
// gate and is valid during the call only.
typedef void (*HalcyraActionGateTravoCallback)(BSTR text);

extern "C" {
typedef void (*HalcyraActionGateTravo_InitializeFn)(HalcyraActionGateTravoCallback callback);
typedef void (*HalcyraActionGateTravo_DeinitializeFn)();
typedef void (*HalcyraActionGateTravo_CreateFn)(IHalcyraActionGateTravo** out);
// The library's own addition: whether Send would do anything with a text now
// (a session is open, or its "Send" line passes the debug level). A caller
// that finds it false may leave the text unmade and the call out.
typedef bool (*halcyra_gate_takes_texts_fn)();
}
