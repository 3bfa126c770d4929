#include "setup/logic/position_dialogs.h"

#include <charconv>

#include "setup/toolkit/form_building.h"
#include "setup/toolkit/key_helpers.h"

namespace {
constexpr char kPosition[] = "NP_SE_Position";
}

TAddPositionDlg::TAddPositionDlg() : TFormPresenter(kAddPositionDialogName) {
  TFormState& form = Form();
  form.Caption = "New Position";
  form.Position = TFormPosition::OwnerCenter;
  form.ClientWidth = 200;
  form.Add<TPanelState>("NP_P_Position").Layout = TLayout::Columns;
  AddCaptioned<TLabelState>(form, "NP_L_Position", "NP_P_Position", "Position:").FocusControl = kPosition;
  auto& position = form.Add<TSpinEditState>(kPosition, "NP_P_Position");
  position.MinValue = 0;
  position.MaxValue = kMaxPosition;
  position.SetValue(1);
  form.Add<TPanelState>("NP_P_Buttons").Layout = TLayout::Columns;
  AddCaptioned<TButtonState>(form, "NP_BT_Ok", "NP_P_Buttons", "OK").ModalResult = ModalResult::Ok;
  AddCaptioned<TButtonState>(form, "NP_BT_Cancel", "NP_P_Buttons", "Cancel").ModalResult = ModalResult::Cancel;
  form.DefaultButton = "NP_BT_Ok";
  form.CancelButton = "NP_BT_Cancel";
  InstallDialogKeyHandlers(*this);
  On("NP_BT_Ok", TEventKind::Click, [this](TFormEvent&) {
    if (!AcceptAnyItem(this, 0) || !Position()) KeepOpen();
  });
}

void TAddPositionDlg::FormActivate() {
  Form().Get<TSpinEditState>(kPosition).SetValue(1);
  Form().ActiveControl = kPosition;
}

std::optional<int> TAddPositionDlg::Position() const {
  const std::string& text = Form().Get<TSpinEditState>(kPosition).Text;
  int value = -1;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || p != end || value < 0 || value > kMaxPosition) return std::nullopt;
  return value;
}

TSingleEditDlg::TSingleEditDlg(const char* formName, const char* caption, const char* label)
    : TFormPresenter(formName) {
  TFormState& form = Form();
  form.Caption = caption;
  form.Position = TFormPosition::OwnerCenter;
  form.ClientWidth = 260;
  AddCaptioned<TLabelState>(form, "Label1", "", label).FocusControl = "Edit1";
  form.Add<TEditState>("Edit1");
  form.Add<TPanelState>("Panel1").Layout = TLayout::Columns;
  AddCaptioned<TButtonState>(form, "BT_Ok", "Panel1", "&OK").ModalResult = ModalResult::Ok;
  AddCaptioned<TButtonState>(form, "BT_Cancel", "Panel1", "&Cancel").ModalResult = ModalResult::Cancel;
  form.DefaultButton = "BT_Ok";
  form.CancelButton = "BT_Cancel";
}
