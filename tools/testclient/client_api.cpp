#include "tools/testclient/client_api.h"

#include "procapi/exports/tavi_api.h"

bool TProcTestClientApi::ActivateServerPing(int32_t handle, int32_t interval) {
  return TaviAPI_Database_ActivateServerPing(handle, interval);
}

bool TProcTestClientApi::Disconnect(int32_t handle) { return TaviAPI_Database_Disconnect(handle); }

bool TProcTestClientApi::Destroy(int32_t handle) { return TaviAPI_Database_Destroy(handle); }

bool TProcTestClientApi::SendMessage(int32_t handle, const void* buffer, int32_t size) {
  return TaviAPI_Database_SendMessage(handle, buffer, size);
}

bool TProcTestClientApi::SendToMessage(int32_t handle, const char* recipient, const void* buffer, int32_t size) {
  return TaviAPI_Database_SendToMessage(handle, recipient, buffer, size);
}

bool TProcTestClientApi::SendQuery(int32_t handle, const void* buffer, int32_t size, void** answer,
                                   int32_t* answerSize, int32_t timeout) {
  return TaviAPI_Database_SendQuery(handle, buffer, size, answer, answerSize, timeout);
}

bool TProcTestClientApi::FreeArray(void* block) { return TaviAPI_FreeArray(block); }
