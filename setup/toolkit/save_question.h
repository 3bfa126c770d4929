// TTQX_DlgSaveSO: the save question of a changed setup, with the choice
// between the server and a file.
#pragma once

#include "dialogs/common/form_presenter.h"

class TTQX_DlgSaveSO : public TFormPresenter {
 public:
  // connected: the radio group is enabled; it starts on "Server" only when
  // connected and the setup came from the server.
  TTQX_DlgSaveSO(bool connected, bool fromServer);

  // The choice of RG_SaveInto.
  static constexpr int kServer = 0;
  static constexpr int kFile = 1;
  bool ServerChosen() const;
};
