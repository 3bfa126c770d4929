// The setup port of the program: the connection dialog library's calls go to
// libTaviAPIDlgs.so.
#pragma once

#include "setup/toolkit/setup_port.h"

class TTaviApiDlgsSetupPort : public ISetupPort {
 public:
  bool Connect(const TaviAPIDlgs_ConnectParams& params, int32_t* handle) override;
  bool Disconnect(int32_t* handle) override;
  bool ReadSetup(int32_t handle, int fd) override;
  bool WriteSetup(int32_t handle, int fd) override;
};

// The process's binding.
ISetupPort& TaviApiDlgsSetupPort();
