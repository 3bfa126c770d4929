// TTaviUserClient: one user-port client of the client library, connected
// through the connection dialog of the client API dialogs library, as the send
// dialog opens it for the server mode of the send run. IUserClientApi is the
// calls it makes of the two libraries; TProcUserClientApi makes them.
//
// CheckProcAPIVersion and StartDialogs are the program's start-up steps that
// bind the two libraries.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "dialogs/apidlgs/tavi_api_dlgs.h"
#include "procapi/exports/tavi_api.h"
#include "tools/tavitext/server_connection.h"

namespace TaviAPI_Namespace {
class CTaviMessage;
}

namespace tavitext {

class IUserClientApi {
 public:
  virtual ~IUserClientApi() = default;
  virtual int32_t InterfaceVersion() = 0;
  // TaviAPIDlgs_Database_Connect and _Disconnect.
  virtual bool DialogConnect(const TaviAPIDlgs_ConnectParams& params, int32_t* handle) = 0;
  virtual bool DialogDisconnect(int32_t* handle) = 0;
  // TaviAPI_Database_...
  virtual bool Connected(int32_t handle, bool* connected) = 0;
  virtual bool SetCBNotification(int32_t handle, TaviAPI_NotificationCallback callback, void* userData) = 0;
  virtual bool GetAliasname(int32_t handle, const char** alias) = 0;
  virtual bool GetAddress(int32_t handle, const char** address) = 0;
  virtual bool GetUsername(int32_t handle, const char** user, const char** secondUser) = 0;
  virtual bool GetPassword(int32_t handle, const char** password, const char** secondPassword) = 0;
  virtual bool SendToMessage(int32_t handle, const char* recipient, const void* buffer, int32_t size) = 0;
  virtual bool SendQuery(int32_t handle, const void* buffer, int32_t size, void** answer, int32_t* answerSize,
                         int32_t timeout) = 0;
  virtual bool Destroy(int32_t handle) = 0;
  // TaviAPI_FreeArray, TaviAPI_EncodeString, TaviAPI_GetLastError (the code).
  virtual bool FreeArray(void* block) = 0;
  virtual bool EncodeString(char* destination, const char* source, int32_t size) = 0;
  virtual int32_t LastErrorCode() = 0;
};

class TProcUserClientApi : public IUserClientApi {
 public:
  int32_t InterfaceVersion() override;
  bool DialogConnect(const TaviAPIDlgs_ConnectParams& params, int32_t* handle) override;
  bool DialogDisconnect(int32_t* handle) override;
  bool Connected(int32_t handle, bool* connected) override;
  bool SetCBNotification(int32_t handle, TaviAPI_NotificationCallback callback, void* userData) override;
  bool GetAliasname(int32_t handle, const char** alias) override;
  bool GetAddress(int32_t handle, const char** address) override;
  bool GetUsername(int32_t handle, const char** user, const char** secondUser) override;
  bool GetPassword(int32_t handle, const char** password, const char** secondPassword) override;
  bool SendToMessage(int32_t handle, const char* recipient, const void* buffer, int32_t size) override;
  bool SendQuery(int32_t handle, const void* buffer, int32_t size, void** answer, int32_t* answerSize,
                 int32_t timeout) override;
  bool Destroy(int32_t handle) override;
  bool FreeArray(void* block) override;
  bool EncodeString(char* destination, const char* source, int32_t size) override;
  int32_t LastErrorCode() override;
};

// The library's calls of the process (TProcUserClientApi unless a test set others).
IUserClientApi& UserClientApi();
IUserClientApi* SetUserClientApi(IUserClientApi* api);

// The record of the connection dialog: zeroed, Size 136, the owner window cut
// to 32 bits (the library does not read it), at most 127 caption characters.
TaviAPIDlgs_ConnectParams MakeConnectParams(uintptr_t ownerWindow, const std::string& caption);

class TTaviUserClient : public TServerConnection {
 public:
  // Connects through the dialog; the object exists either way.
  TTaviUserClient(uintptr_t ownerWindow, const std::string& caption);
  ~TTaviUserClient() override;
  TTaviUserClient(const TTaviUserClient&) = delete;
  TTaviUserClient& operator=(const TTaviUserClient&) = delete;

  std::string Address;
  std::string AliasName;
  std::string UserName;
  std::string Password;
  std::string UserName2;
  std::string Password2;
  int32_t Handle = 0;
  // The notification events; none set.
  std::function<void()> OnSetupModified;
  std::function<void()> OnDisconnected;
  std::function<void(int32_t, int32_t)> OnServerShutdown;
  std::function<void(TaviAPI_Namespace::CTaviMessage&)> OnMessage;

  virtual bool DoConnectProgress(int32_t, int32_t) { return true; }
  virtual void DoDisconnected() {}
  virtual void DoServerShutdown(int32_t, int32_t) {}
  virtual void DoSetupModified() {}
  virtual void DoMessage(TaviAPI_Namespace::CTaviMessage&) {}

  // Connected, and then the notification callback registered.
  bool Open();
  bool Connected();
  bool Disconnect();
  // The action in binary form to the recipient; false when there is none, it
  // does not fit 2048 bytes or the library refuses it.
  bool SendToMessage(const std::string& recipient, TaviAPI_Namespace::CTaviMessage* action);
  // The state answer to the query, or none (the caller releases it).
  TaviAPI_Namespace::CTaviMessage* SendQuery(TaviAPI_Namespace::CTaviMessage* query, int32_t timeoutMs);
  // None clears the password; a text becomes its digest.
  void SetPassword(const char* text);
  void SetPassword2(const char* text);

  bool SendRawData(const std::string& recipient, int64_t parameter, const std::string& first,
                   const std::string& second) override;
  int32_t LastError() const override { return m_lastError; }

  // The library's notification callback (user data: the object).
  static void UserClientNotify(void* userData, int32_t kind, intptr_t value);

 private:
  int32_t m_lastError = 0;
};

// Before any form: a client library of another interface version shows the
// error box captioned with the program's path and ends the program with 1
// (through exitProgram); true when the version fits.
bool CheckProcAPIVersion(const std::function<void(int)>& exitProgram);
// After the application exists: the dialogs library's windows belong to the
// main window.
void StartDialogs(uintptr_t mainWindow);

}  // namespace tavitext
