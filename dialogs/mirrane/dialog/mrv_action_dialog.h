// The dialog behind the exports: the action selection form run for a match
// action of MrvActions, and the user's choice made a new match action.
#pragma once

#include <cstdint>
#include <memory>

#include "dialogs/mirrane/dialog/mrv_actions_dlg.h"
#include "mrv_actions.h"

namespace MrvPLC {

class CMrvActionDialog {
 public:
  // The program's window (0 for none) becomes the dialogs' owner and stays
  // so; then the form and its catalogue are made.
  explicit CMrvActionDialog(uintptr_t parent);
  // The form goes without running a handler.
  ~CMrvActionDialog();
  CMrvActionDialog(const CMrvActionDialog&) = delete;
  CMrvActionDialog& operator=(const CMrvActionDialog&) = delete;

  // Shows the form modally on the match action (null: the last choice): its
  // action preselected, its values and description loaded. A new match action
  // (the caller's) of the chosen action, or null after Cancel, without a
  // chosen action or when MrvActions refuses it.
  MRVACTIONHANDLE Execute(MRVACTIONHANDLE matchAction);

  TMrvActionsDlg& Form() { return *form_; }

 private:
  std::unique_ptr<TMrvActionsDlg> form_;
};

}  // namespace MrvPLC
