// ITestClientApi: the calls of the client library (libTaviProcAPI.so) that the
// test client makes for its user-port (database) client, one per export of
// the same name. TProcTestClientApi makes them; tests put a recording double
// in its place.
#pragma once

#include <cstdint>

class ITestClientApi {
 public:
  virtual ~ITestClientApi() = default;
  // TaviAPI_Database_ActivateServerPing: the servers ping the client every
  // interval ms; 0 switches the ping off.
  virtual bool ActivateServerPing(int32_t handle, int32_t interval) = 0;
  // TaviAPI_Database_Disconnect: closes the client's connections; the handle stays.
  virtual bool Disconnect(int32_t handle) = 0;
  // TaviAPI_Database_Destroy: releases the handle.
  virtual bool Destroy(int32_t handle) = 0;
};

class TProcTestClientApi : public ITestClientApi {
 public:
  bool ActivateServerPing(int32_t handle, int32_t interval) override;
  bool Disconnect(int32_t handle) override;
  bool Destroy(int32_t handle) override;
};
