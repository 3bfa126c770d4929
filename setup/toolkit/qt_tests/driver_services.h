// The Qt message boxes and cursor for the offscreen drivers' dialogs while a
// driver runs.
#pragma once

#include "dialogs/common/dialog_services.h"
#include "dialogs/common/host/qt_dialog_services.h"

namespace driver_test {

struct TInstalledServices {
  TQtDialogServices Services;
  IDialogServices* Former = SetDialogServices(&Services);
  ~TInstalledServices() { SetDialogServices(Former); }
};

}  // namespace driver_test
