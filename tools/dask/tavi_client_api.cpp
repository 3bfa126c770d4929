#include "tools/dask/tavi_client_api.h"

#include "procapi/exports/tavi_api.h"

bool TTaviClientApi::EncodeString(char* destination, const char* text, int32_t size) {
  return TaviAPI_EncodeString(destination, text, size);
}

bool TTaviClientApi::Create(int32_t* handle, const char* alias, const char* address, const char* user,
                            const char* password, const char* secondUser, const char* secondPassword) {
  return TaviAPI_Database_Create(handle, alias, address, user, password, secondUser, secondPassword);
}

// No progress callback: the panel waits for the connect.
bool TTaviClientApi::Connect(int32_t handle, int32_t* result) {
  return TaviAPI_Database_Connect(handle, result, nullptr, nullptr);
}

bool TTaviClientApi::ActivateServerPing(int32_t handle, int32_t interval) {
  return TaviAPI_Database_ActivateServerPing(handle, interval);
}

bool TTaviClientApi::SendMessage(int32_t handle, const void* buffer, int32_t size) {
  return TaviAPI_Database_SendMessage(handle, buffer, size);
}

bool TTaviClientApi::Disconnect(int32_t handle) { return TaviAPI_Database_Disconnect(handle); }

bool TTaviClientApi::Destroy(int32_t handle) { return TaviAPI_Database_Destroy(handle); }
