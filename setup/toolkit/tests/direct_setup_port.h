// The setup port of the tests and drivers against a real server on
// 127.0.0.1: the client of libTaviProcAPI.so logged in as the administrator
// with the server's default password, no dialog.
#pragma once

#include <cstdint>

#include "procapi/exports/tavi_api.h"
#include "setup/toolkit/setup_port.h"

namespace shell_test {

inline constexpr char kSysadminDigest[] = "7f31c0e95b2d8a4617c3e0b9d5a28f14";  // the server's default

class TDirectSetupPort : public ISetupPort {
 public:
  bool Connect(const TaviAPIDlgs_ConnectParams& /*params*/, int32_t* handle) override {
    int32_t result = -1;
    if (!TaviAPI_SetupClient_Create(handle, "Local", "127.0.0.1", "Sysadmin", kSysadminDigest, "", "")) return false;
    if (TaviAPI_SetupClient_Connect(*handle, &result, nullptr, nullptr) && result == 0) return true;
    TaviAPI_SetupClient_Destroy(*handle);
    *handle = 0;
    return false;
  }
  bool Disconnect(int32_t* handle) override { return TaviAPI_SetupClient_Disconnect(*handle); }
  bool ReadSetup(int32_t handle, int fd) override { return TaviAPI_SetupClient_ReadSetup(handle, fd); }
  bool WriteSetup(int32_t handle, int fd) override { return TaviAPI_SetupClient_WriteSetup(handle, fd); }
};

}  // namespace shell_test
