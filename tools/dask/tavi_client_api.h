// TTaviClientApi: the panel's client calls passed to libTaviProcAPI.so.
#pragma once

#include "tools/dask/dask_client_api.h"

class TTaviClientApi final : public IDaskClientApi {
 public:
  bool EncodeString(char* destination, const char* text, int32_t size) override;
  bool Create(int32_t* handle, const char* alias, const char* address, const char* user, const char* password,
              const char* secondUser, const char* secondPassword) override;
  bool Connect(int32_t handle, int32_t* result) override;
  bool ActivateServerPing(int32_t handle, int32_t interval) override;
  bool SendMessage(int32_t handle, const void* buffer, int32_t size) override;
  bool Disconnect(int32_t handle) override;
  bool Destroy(int32_t handle) override;
};
