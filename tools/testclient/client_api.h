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
  // TaviAPI_Database_SendMessage: an action or activity in binary form.
  virtual bool SendMessage(int32_t handle, const void* buffer, int32_t size) = 0;
  // TaviAPI_Database_SendToMessage: the same, to the client of that name.
  virtual bool SendToMessage(int32_t handle, const char* recipient, const void* buffer, int32_t size) = 0;
  // TaviAPI_Database_SendQuery: a query in binary form and its answer in a
  // block of the library (freed with FreeArray); time-out -1 is the
  // library's default.
  virtual bool SendQuery(int32_t handle, const void* buffer, int32_t size, void** answer, int32_t* answerSize,
                         int32_t timeout) = 0;
  // TaviAPI_FreeArray: frees a block the library handed out.
  virtual bool FreeArray(void* block) = 0;
};

class TProcTestClientApi : public ITestClientApi {
 public:
  bool ActivateServerPing(int32_t handle, int32_t interval) override;
  bool Disconnect(int32_t handle) override;
  bool Destroy(int32_t handle) override;
  bool SendMessage(int32_t handle, const void* buffer, int32_t size) override;
  bool SendToMessage(int32_t handle, const char* recipient, const void* buffer, int32_t size) override;
  bool SendQuery(int32_t handle, const void* buffer, int32_t size, void** answer, int32_t* answerSize,
                 int32_t timeout) override;
  bool FreeArray(void* block) override;
};
