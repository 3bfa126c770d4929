// TTRAVODlg ("TRAVO settings"): the setup's TCP text action server: port,
// reply, distribution, connection limit, terminator, formats and filters,
// all but the enable box usable only while the port is enabled.
#pragma once

#include "dialogs/common/form_presenter.h"
#include "setup/connections/connection_setup.h"

inline constexpr char kTravoDialogName[] = "TTRAVODlg";

class TTRAVODlg : public TFormPresenter {
 public:
  explicit TTRAVODlg(TConnectionSetupSource setup);

  // The spin edit's number within its range; text that is no number gives the minimum.
  static int SpinNumber(const TSpinEditState& spin);

 protected:
  void FormActivate() override;

 private:
  void EnableRule();
  void OkClick();

  TConnectionSetupSource m_setup;
};
