// TTK_SO_DlgInterface: one keyboard interface's active flag, description,
// right profile and port; nothing is written before a valid OK.
#pragma once

#include <cstdint>

#include "dialogs/common/form_presenter.h"
#include "setup/toolkit/com_port_controls.h"

class CKC0_SO_InterfaceComPort;

class TTK_SO_DlgInterface : public TFormPresenter {
 public:
  explicit TTK_SO_DlgInterface(CKC0_SO_InterfaceComPort& iface);

  // The profile OK binds; the browser changes it.
  int32_t RightProfileID;

 protected:
  void FormActivate() override;

 private:
  void ShowRightProfileName();
  void BrowseRightProfileClick();
  void Confirm();

  CKC0_SO_InterfaceComPort& m_iface;
  CQX_ComPortControls m_port{*this};
};
