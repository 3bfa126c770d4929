#include "dialogs/mirrane/dialog/mrv_action_dialog.h"

#include "dialogs/common/dialog_services.h"
#include "dialogs/common/form_types.h"
#include "dialogs/common/host/library_application.h"
#include "dialogs/mirrane/model/name_strings.h"

namespace MrvPLC {

CMrvActionDialog::CMrvActionDialog(uintptr_t parent) {
  SetHostWindow(parent);
  form_ = std::make_unique<TMrvActionsDlg>();
  form_->Create();
}

CMrvActionDialog::~CMrvActionDialog() {
  form_->Model().closing = true;
  form_.reset();
}

MRVACTIONHANDLE CMrvActionDialog::Execute(MRVACTIONHANDLE matchAction) {
  TMrvActionsDlgModel& model = form_->Model();
  model.selectedAction = model.actionList.LoadFromMatchAction(matchAction);
  if (matchAction != nullptr) {
    const char16_t* description = nullptr;
    model.comment = MrvMatchAct_GetDescriptionW(matchAction, &description) ? CopyText(description) : std::u16string();
  }
  if (DialogServices().ShowModal(*form_) != ModalResult::Ok) return nullptr;
  if (model.selectedAction == nullptr) return nullptr;
  model.selectedAction->comment = model.comment;
  return model.selectedAction->CreateMatchAction();
}

}  // namespace MrvPLC
