#include "setup/connections/plavik_connection_dialog.h"

namespace {

constexpr TConnectionDialogKind kPlavikKind = {"Plavik connection", "Plavik", 10570, PlavikEcho, PlavikRowValues};

}  // namespace

TPlavikConnectionDlg::TPlavikConnectionDlg() : TConnectionDlg(kPlavikConnectionDialogName, kPlavikKind, 300, 300) {
  AddButtons();
}
