/*
 * Fills a form's state record for the routing dialogs in separate steps, where the frame refers to
 * its OK and Cancel buttons by name alone, so those names must match the ones given to the buttons
 * added in the other step.
 */
#include "setup/routing/routing_forms.h"

#include "dialogs/common/form_state.h"

void SetUpRoutingDialog(TFormState& f, const char* caption, int clientWidth, int clientHeight) {
  f.Caption = caption;
  f.Border = TBorderStyle::Dialog;
  f.Position = TFormPosition::OwnerCenter;
  f.ClientWidth = clientWidth;
  f.ClientHeight = clientHeight;
  // Only names are stored, so the buttons can be added afterwards.
  f.DefaultButton = "BT_Ok";
  f.CancelButton = "BT_Cancel";
}

void AddOkCancel(TFormState& f, const std::string& parent) {
  auto& ok = f.Add<TButtonState>("BT_Ok", parent);
  ok.Caption = "OK";
  ok.ModalResult = ModalResult::Ok;
  auto& cancel = f.Add<TButtonState>("BT_Cancel", parent);
  cancel.Caption = "Cancel";
  cancel.ModalResult = ModalResult::Cancel;
}

void AddControlLabel(TFormState& f, const std::string& label, const char* caption, const std::string& control,
                     const std::string& parent) {
  auto& l = f.Add<TLabelState>(label, parent);
  l.Caption = caption;
  l.FocusControl = control;
}
