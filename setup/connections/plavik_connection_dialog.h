// TPlavikConnectionDlg ("Plavik connection"): one connection to a server of
// the newer platform, for its connection list.
#pragma once

#include "setup/connections/connection_dialog.h"

inline constexpr char kPlavikConnectionDialogName[] = "TPlavikConnectionDlg";

// The values of a row of the platform's connection list, after its caption.
enum TPlavikRowValue : int {
  PlavikHost = ConnectionHost,
  PlavikUser = ConnectionUser,
  PlavikPassword = ConnectionPassword,
  PlavikLiveCheck = ConnectionLiveCheck,
  PlavikEcho,
  PlavikRowValues
};

class TPlavikConnectionDlg : public TConnectionDlg {
 public:
  TPlavikConnectionDlg();
};
