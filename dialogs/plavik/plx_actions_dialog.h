// The dialog behind the exports: the platform action selection form run for a
// match action of PlxActions, and the user's choice made a new match action.
#pragma once

#include <cstdint>
#include <memory>

#include "dialogs/plavik/form/plx_actions_dlg.h"
#include "platform/actions/include/plx_actions.h"

namespace PlxPLC {

class TPlxActionsDialog {
 public:
  // The program's window (0 for none) becomes the dialogs' owner and stays
  // so; then the form and its catalogue are made.
  explicit TPlxActionsDialog(uintptr_t parent);
  // The form goes without running a handler.
  ~TPlxActionsDialog();
  TPlxActionsDialog(const TPlxActionsDialog&) = delete;
  TPlxActionsDialog& operator=(const TPlxActionsDialog&) = delete;

  // Shows the form modally on the match action (null: the last choice): its
  // action preselected with its values, every generic parameter and the
  // description loaded from it. A new match action (the caller's) of the
  // chosen action with the comment, its assigned parameters and the assigned
  // generic ones; null after Cancel, without a chosen action or when
  // PlxActions makes none.
  PlxAction* Execute(PlxAction* matchAction);

  TPlxActionsDlg& Form() { return *form_; }

 private:
  std::unique_ptr<TPlxActionsDlg> form_;
};

}  // namespace PlxPLC
