// TTaviOpcDlg ("Halcyra OPC"): the OPC server of the setup, its anonymous
// DCOM access and what clients without authorization may do; switching OPC
// on informs, granting full access asks first.
#pragma once

#include "dialogs/common/form_presenter.h"
#include "setup/connections/connection_setup.h"

inline constexpr char kOpcDialogName[] = "TTaviOpcDlg";

class TTaviOpcDlg : public TFormPresenter {
 public:
  explicit TTaviOpcDlg(TConnectionSetupSource setup);

 protected:
  void FormActivate() override;

 private:
  void OkClick();

  TConnectionSetupSource m_setup;
};
