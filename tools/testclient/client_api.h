// ITestClientApi: the calls of the client library (libTaviProcAPI.so) that the
// test client makes for its user-port (database) client, one per export of
// the same name. TProcTestClientApi makes them; tests put a recording double
// in its place.
#pragma once

#include <cstdint>

// The notification callback of the client library: user data, kind, and for
// kind 12 a TaviAPI_MessageRecord* in value.
using TTestClientNotificationCallback = void (*)(void* userData, int32_t kind, intptr_t value);

class ITestClientApi {
 public:
  virtual ~ITestClientApi() = default;
  // TaviAPI_EncodeString: the MD5 digest of source in lower-case hex, NUL
  // ended, into destination (size bytes).
  virtual bool EncodeString(char* destination, const char* source, int32_t size) = 0;
  // TaviAPI_Database_Create: a client for the server at address; the second
  // user and password may both be null.
  virtual bool Create(int32_t* handle, const char* alias, const char* address, const char* user, const char* password,
                      const char* secondUser, const char* secondPassword) = 0;
  // TaviAPI_Database_Connect without progress callback: result 0 is a login.
  virtual bool Connect(int32_t handle, int32_t* result) = 0;
  // TaviAPI_Database_SetCBNotification: called on a thread of the library.
  virtual bool SetCBNotification(int32_t handle, TTestClientNotificationCallback callback, void* userData) = 0;
  // TaviAPI_Database_SendPing: false when the server does not answer.
  virtual bool SendPing(int32_t handle) = 0;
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
  bool EncodeString(char* destination, const char* source, int32_t size) override;
  bool Create(int32_t* handle, const char* alias, const char* address, const char* user, const char* password,
              const char* secondUser, const char* secondPassword) override;
  bool Connect(int32_t handle, int32_t* result) override;
  bool SetCBNotification(int32_t handle, TTestClientNotificationCallback callback, void* userData) override;
  bool SendPing(int32_t handle) override;
  bool ActivateServerPing(int32_t handle, int32_t interval) override;
  bool Disconnect(int32_t handle) override;
  bool Destroy(int32_t handle) override;
  bool SendMessage(int32_t handle, const void* buffer, int32_t size) override;
  bool SendToMessage(int32_t handle, const char* recipient, const void* buffer, int32_t size) override;
  bool SendQuery(int32_t handle, const void* buffer, int32_t size, void** answer, int32_t* answerSize,
                 int32_t timeout) override;
  bool FreeArray(void* block) override;
};
