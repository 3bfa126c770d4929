#include "dialogs/plavik/plx_actions_dialog.h"

#include "dialogs/common/dialog_services.h"
#include "dialogs/common/form_types.h"
#include "dialogs/common/host/library_application.h"
#include "dialogs/plavik/model/name_strings.h"

namespace PlxPLC {

TPlxActionsDialog::TPlxActionsDialog(uintptr_t parent) {
  SetHostWindow(parent);
  form_ = std::make_unique<TPlxActionsDlg>();
  form_->Create();
}

TPlxActionsDialog::~TPlxActionsDialog() {
  form_->Model().updating = true;
  form_.reset();
}

PlxAction* TPlxActionsDialog::Execute(PlxAction* matchAction) {
  TPlxActionsDlgModel& model = form_->Model();
  model.selectedAction = model.actionList.ReadMatchAction(matchAction);
  if (matchAction != nullptr) {
    // Every generic parameter, shown or not: one the template lacks is cleared.
    model.genericParameters.ReadMatchAction(matchAction);
    const char16_t* description = nullptr;
    model.comment =
        PlavikMatchAct_GetDescriptionW(matchAction, &description) ? CopyText(description) : std::u16string();
  }
  if (DialogServices().ShowModal(*form_) != ModalResult::Ok) return nullptr;
  if (model.selectedAction == nullptr) return nullptr;
  model.selectedAction->MatchDescription = model.comment;
  PlxAction* made = model.selectedAction->CreateMatchAction();
  if (made == nullptr) return nullptr;
  try {
    model.genericParameters.WriteMatchAction(made);
  } catch (...) {
    PlxAct_CloseHandle(made);
    throw;
  }
  return made;
}

}  // namespace PlxPLC
