#include "tools/testclient/client_api.h"

#include "procapi/exports/tavi_api.h"

bool TProcTestClientApi::ActivateServerPing(int32_t handle, int32_t interval) {
  return TaviAPI_Database_ActivateServerPing(handle, interval);
}

bool TProcTestClientApi::Disconnect(int32_t handle) { return TaviAPI_Database_Disconnect(handle); }

bool TProcTestClientApi::Destroy(int32_t handle) { return TaviAPI_Database_Destroy(handle); }
