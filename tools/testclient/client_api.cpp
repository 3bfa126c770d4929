#include "tools/testclient/client_api.h"

#include "procapi/exports/tavi_api.h"

bool TProcTestClientApi::EncodeString(char* destination, const char* source, int32_t size) {
  return TaviAPI_EncodeString(destination, source, size);
}

bool TProcTestClientApi::Create(int32_t* handle, const char* alias, const char* address, const char* user,
                                const char* password, const char* secondUser, const char* secondPassword) {
  return TaviAPI_Database_Create(handle, alias, address, user, password, secondUser, secondPassword);
}

bool TProcTestClientApi::Connect(int32_t handle, int32_t* result) {
  return TaviAPI_Database_Connect(handle, result, nullptr, nullptr);
}

bool TProcTestClientApi::SetCBNotification(int32_t handle, TTestClientNotificationCallback callback, void* userData) {
  return TaviAPI_Database_SetCBNotification(handle, callback, userData);
}

bool TProcTestClientApi::SendPing(int32_t handle) { return TaviAPI_Database_SendPing(handle); }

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
