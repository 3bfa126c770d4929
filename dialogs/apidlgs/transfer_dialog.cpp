#include "dialogs/apidlgs/transfer_dialog.h"

#include "dialogs/apidlgs/apidlgs_text.h"
#include "dialogs/apidlgs/client_api.h"
#include "dialogs/common/dialog_services.h"

namespace {

constexpr int kWidth = 287;
constexpr int kHeight = 89;

bool TransferWithDialog(TTransferDirection direction, IClientApi& api, int32_t handle, int fd) {
  TTransferDlg dialog;
  DialogServices().ShowForm(dialog);
  dialog.SetDirection(direction);
  DialogServices().ProcessMessages();
  const bool result = direction == TTransferDirection::Read ? api.ReadSetup(handle, fd) : api.WriteSetup(handle, fd);
  dialog.Close();
  return result;
}

}  // namespace

TTransferDlg::TTransferDlg() : TFormPresenter("TTransferDlg") {
  TFormState& f = Form();
  f.Caption = ApiDlgsString(ApiDlgsText::TransferCaption);
  f.Border = TBorderStyle::Dialog;
  f.BorderIcons = 0;
  f.Position = TFormPosition::OwnerCenter;
  f.ClientWidth = kWidth;
  f.ClientHeight = kHeight;
  f.Layout = TLayout::Absolute;
  // Stopped until SetDirection; a range of 0 to 0 makes it a busy indicator.
  auto& animation = f.Add<TProgressBarState>("Animate");
  animation.Bounds = {8, 8, kWidth - 16, 40};
  auto& from = f.Add<TLabelState>("FromLabel");
  from.Caption = ApiDlgsString(ApiDlgsText::Server);
  from.Bounds = {8, 60, 120, 20};
  auto& to = f.Add<TLabelState>("ToLabel");
  to.Caption = ApiDlgsString(ApiDlgsText::Client);
  to.Alignment = TAlignment::Right;
  to.Bounds = {kWidth - 128, 60, 120, 20};
}

void TTransferDlg::SetDirection(TTransferDirection direction) {
  const bool reading = direction == TTransferDirection::Read;
  Form().Get<TLabelState>("FromLabel").Caption = ApiDlgsString(reading ? ApiDlgsText::Server : ApiDlgsText::Client);
  Form().Get<TLabelState>("ToLabel").Caption = ApiDlgsString(reading ? ApiDlgsText::Client : ApiDlgsText::Server);
  auto& animation = Form().Get<TProgressBarState>("Animate");
  animation.Min = 0;
  animation.Max = 0;
  Refresh();
}

bool ReadSetupWithDialog(IClientApi& api, int32_t handle, int fd) {
  return TransferWithDialog(TTransferDirection::Read, api, handle, fd);
}

bool WriteSetupWithDialog(IClientApi& api, int32_t handle, int fd) {
  return TransferWithDialog(TTransferDirection::Write, api, handle, fd);
}
