// IDaskClientApi: the calls of the client library that the crossbar control
// panel makes. The program passes them to libTaviProcAPI.so (TTaviClientApi);
// the panel's tests record them.
#pragma once

#include <cstdint>

class IDaskClientApi {
 public:
  virtual ~IDaskClientApi() = default;
  // The 32-character MD5 digest text of text and a NUL into destination (size bytes).
  virtual bool EncodeString(char* destination, const char* text, int32_t size) = 0;
  // A user-port client; nothing is sent yet.
  virtual bool Create(int32_t* handle, const char* alias, const char* address, const char* user,
                      const char* password, const char* secondUser, const char* secondPassword) = 0;
  // Connects and logs on, blocking; result 0 means connected.
  virtual bool Connect(int32_t handle, int32_t* result) = 0;
  virtual bool ActivateServerPing(int32_t handle, int32_t interval) = 0;
  virtual bool SendMessage(int32_t handle, const void* buffer, int32_t size) = 0;
  virtual bool Disconnect(int32_t handle) = 0;
  virtual bool Destroy(int32_t handle) = 0;
};
