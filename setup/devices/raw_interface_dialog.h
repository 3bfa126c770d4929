// TRAWIfDlg: an I/O client's RAW device interface: active flag, description,
// the framing of its data (preamble, postamble, checksum) and its port.
#pragma once

#include <string>

#include "setup/devices/serial_interface_dialog.h"

class TRAWIfDlg : public TSerialInterfaceDlg {
 public:
  static constexpr int kFramingLength = 16;

  TRAWIfDlg();

 protected:
  void FormActivate() override;
  std::string GeneralFocus() const override { return "RD_E_Preamble"; }

 private:
  void Confirm();
};
