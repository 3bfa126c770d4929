#pragma once

#include "compat/com/com.h"
#include "opc/include/taviopc.h"

namespace opc {

// Turns one item write into a call of the server's callbacks: a text for the
// command item, a 32-bit number for the seven writable codes. The value is
// converted in place. Runs without any lock of the library held.
HRESULT SendCommand(const OPCUserId& user, const TTaviOPCServerMatchMask& key, VARIANT* value);

// Copies each non-null callback into its slot.
void SetServerCallbacks(const OPCServerCallbacks& callbacks);

}  // namespace opc
