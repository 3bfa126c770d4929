#include "setup/app/dialog_port/taviapidlgs_setup_port.h"

bool TTaviApiDlgsSetupPort::Connect(const TaviAPIDlgs_ConnectParams& params, int32_t* handle) {
  return TaviAPIDlgs_SetupPort_Connect(params, handle);
}

bool TTaviApiDlgsSetupPort::Disconnect(int32_t* handle) { return TaviAPIDlgs_SetupPort_Disconnect(handle); }

bool TTaviApiDlgsSetupPort::ReadSetup(int32_t handle, int fd) { return TaviAPIDlgs_SetupPort_ReadSetup(handle, fd); }

bool TTaviApiDlgsSetupPort::WriteSetup(int32_t handle, int fd) { return TaviAPIDlgs_SetupPort_WriteSetup(handle, fd); }

ISetupPort& TaviApiDlgsSetupPort() {
  static TTaviApiDlgsSetupPort port;
  return port;
}
