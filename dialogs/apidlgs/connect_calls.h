// What the connect and disconnect exports of libTaviAPIDlgs.so do, over a
// list of saved connections (the process's SavedConnections() in the library).
#pragma once

#include <cstdint>

#include "dialogs/apidlgs/tavi_api_dlgs.h"

class TRemoteConnectionList;

// The connection list dialog for the client kind, modally, captioned with the
// parameters' caption when it holds a character; whether a Connect in it
// worked (the handle then holds the connected client).
bool ShowConnectDialog(const TaviAPIDlgs_ConnectParams& params, int32_t& handle, int32_t kind,
                       TRemoteConnectionList& list);
// Unloads the list (the next dialog reads the registry again), then the
// client API's disconnect of the kind for the handle, whatever it answers.
// The client stays: the caller destroys it.
bool DisconnectClient(int32_t handle, int32_t kind, TRemoteConnectionList& list);
