// The text-port library's own exports: its start, the socket version check
// and the discovery exports that the text port does not offer.
#include "base/debug_out.h"
#include "procapi/export_frame.h"
#include "procapi/exports/tavi_api.h"

namespace {

constexpr int32_t kSocketVersion = 2;

__attribute__((constructor)) void LibraryStart()
{
    DebugOutLevelMask = -1;
    SetDebugOutputDestination(0, DEBUGOUT_DEST_DEBUGGER);
    SetLastErrorTraceTag("TAVIPROCAPITELNET");
    DebugOut("TaviProcAPITelnet initialized.\n");
}

bool NotYetImplemented()
{
    SetLastError(API_ERROR_NOT_IMPLEMENTED, "Not yet implemented!");
    return false;
}

}  // namespace

extern "C" {

bool TaviAPI_CheckSocketVersion(bool* ok, int32_t* required, int32_t* available, bool* missing)
{
    return RunExport([&] {
        if (ok == nullptr || required == nullptr || available == nullptr || missing == nullptr)
            throw EException("Invalid parameter: null pointer", 0, 0);
        *required = kSocketVersion;
        *available = kSocketVersion;
        *missing = false;
        *ok = *available == kSocketVersion;
    });
}

bool TaviAPI_GetServerList(TaviAPI_ServerListCallback, void*, int32_t) { return NotYetImplemented(); }
bool TaviAPI_StartWaitForInfoThread(TaviAPI_ServerInfoCallback, TaviAPI_ClientInfoCallback, void*)
{
    return NotYetImplemented();
}
bool TaviAPI_StopWaitForInfoThread(void) { return NotYetImplemented(); }
bool TaviAPI_SendGetInfoString(int32_t, int32_t, int32_t) { return NotYetImplemented(); }
bool TaviAPI_SetMasterServer(const char*, const char*, const char*, const char*, bool) { return NotYetImplemented(); }
bool TaviAPI_DisconnectUser(const char*, const char*, const char*, const char*) { return NotYetImplemented(); }
bool TaviAPI_StartTaviIOUDPThread(int32_t) { return NotYetImplemented(); }
bool TaviAPI_StopTaviIOUDPThread(void) { return NotYetImplemented(); }

}  // extern "C"
