// ISetupPort: the calls the setup connection makes. The four calls of the
// connection dialog library are abstract: the program binds them to
// libTaviAPIDlgs.so (TTaviApiDlgsSetupPort, setup/app/dialog_port/), tests to
// a setup client of their own. The setup client's calls default to
// libTaviProcAPI.so.
#pragma once

#include <cstdint>
#include <string>

#include "dialogs/apidlgs/tavi_api_dlgs.h"
#include "procapi/exports/tavi_api.h"

class ISetupPort {
 public:
  virtual ~ISetupPort() = default;

  // TaviAPIDlgs_SetupPort_Connect: true when a setup client was created,
  // connected and its handle stored.
  virtual bool Connect(const TaviAPIDlgs_ConnectParams& params, int32_t* handle) = 0;
  // TaviAPIDlgs_SetupPort_Disconnect: disconnects the client (not destroyed).
  virtual bool Disconnect(int32_t* handle) = 0;
  // TaviAPIDlgs_SetupPort_ReadSetup and _WriteSetup: the server's setup into
  // the open descriptor, the descriptor's whole content to the server.
  virtual bool ReadSetup(int32_t handle, int fd) = 0;
  virtual bool WriteSetup(int32_t handle, int fd) = 0;

  // TaviAPI_SetupClient_GetUsername (the first text), _GetAddress,
  // _SetCBNotification, _ActivateServerPing and _Destroy.
  virtual bool GetUsername(int32_t handle, std::string& user);
  virtual bool GetAddress(int32_t handle, std::string& address);
  virtual bool SetNotification(int32_t handle, TaviAPI_NotificationCallback callback, void* instance);
  virtual bool ActivateServerPing(int32_t handle, int32_t interval);
  virtual bool Destroy(int32_t handle);
  // The text of TaviAPI_GetLastError on this thread; empty when none is recorded.
  virtual std::string LastErrorText();
};
