// The UDP discovery exports. The discovery client itself is not part of the
// library yet: these accept their calls and do nothing.
#include "procapi/export_frame.h"
#include "procapi/exports/tavi_api.h"
#include "procapi/redundant_client.h"

extern "C" {

bool TaviAPI_GetServerList(TaviAPI_InfoCallback, void*, int32_t) { return RunExport([] {}); }

bool TaviAPI_StartWaitForInfoThread(TaviAPI_InfoCallback, TaviAPI_InfoCallback, void*) { return RunExport([] {}); }

bool TaviAPI_StopWaitForInfoThread(void) { return RunExport([] {}); }

bool TaviAPI_SendGetInfoString(int32_t, int32_t, int32_t) { return RunExport([] {}); }

bool TaviAPI_SetMasterServer(const char*, const char*, const char*, const char*, bool) { return RunExport([] {}); }

bool TaviAPI_DisconnectUser(const char*, const char*, const char*, const char*) { return RunExport([] {}); }

bool TaviAPI_StartTaviIOUDPThread(int32_t device_handle)
{
    return RunExport([&] { CHandleRef<TTaviRedundandClient> client(CLIENT_FAMILY_DEVICE, device_handle); });
}

bool TaviAPI_StopTaviIOUDPThread(void) { return RunExport([] {}); }

}  // extern "C"
