#include "setup/connections/dialog_frame.h"

#include "dialogs/common/form_state.h"

void SetUpConnectionDialog(TFormState& f, const char* caption, int clientWidth, int clientHeight,
                           const std::string& okButton, const std::string& cancelButton) {
  f.Caption = caption;
  f.Border = TBorderStyle::Dialog;
  f.Position = TFormPosition::OwnerCenter;
  f.ClientWidth = clientWidth;
  f.ClientHeight = clientHeight;
  f.DefaultButton = okButton;
  f.CancelButton = cancelButton;
}

void AddOkCancelButtons(TFormState& f, const std::string& parent, const std::string& okButton, const char* okCaption,
                        const std::string& cancelButton, const char* cancelCaption) {
  auto& ok = f.Add<TButtonState>(okButton, parent);
  ok.Caption = okCaption;
  ok.ModalResult = ModalResult::Ok;
  auto& cancel = f.Add<TButtonState>(cancelButton, parent);
  cancel.Caption = cancelCaption;
  cancel.ModalResult = ModalResult::Cancel;
}
