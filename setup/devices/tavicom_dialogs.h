// TTaviComIfDlg and TTaviHVXIfDlg: the twin dialogs of the plain serial
// interfaces of an I/O client, TaviCom (with its time-out) and HVX: active
// flag, description, right profile and port. The interface keeps everything,
// its right profile too, until a valid OK.
#pragma once

#include <cstdint>
#include <string>

#include "setup/devices/serial_interface_dialog.h"

class TTaviSerialIfDlg : public TSerialInterfaceDlg {
 public:
  // The right profile OK binds; the browser changes it.
  int32_t RightProfileID = 0;

 protected:
  // prefix: "TC" or "TH"; title: the form's and the group's caption.
  TTaviSerialIfDlg(const char* formName, std::string prefix, const char* title, bool withTimeout);

  void FormActivate() override;
  std::string GeneralFocus() const override;

 private:
  std::string Named(const char* suffix) const { return m_prefix + suffix; }
  void UpdateTimeoutControls();
  void BrowseRightProfileClick();
  void Confirm();

  std::string m_prefix;
  bool m_withTimeout;
};

class TTaviComIfDlg : public TTaviSerialIfDlg {
 public:
  TTaviComIfDlg();
};

class TTaviHVXIfDlg : public TTaviSerialIfDlg {
 public:
  TTaviHVXIfDlg();
};
