/*
 * Builds the dialog that asks whether a changed setup is to be saved and where. The constructor
 * lays out a question panel above a row of buttons. The caller reads the answer from the modal
 * result and then, for Yes, the target from ServerChosen.
 */
#include "setup/toolkit/save_question.h"

#include "setup/toolkit/shell_text.h"
#include "setup/toolkit/taviset_string.h"

namespace {

constexpr int kWidth = 320;

// The button closes the dialog with the given result; no click handler is needed. The left edges
// 68, 151 and 234 leave 8 between buttons of width 75.
TButtonState& AddButton(TFormState& form, const char* name, const char* caption, int left, int result) {
  auto& button = form.Add<TButtonState>(name, "PanelButtons");
  button.Caption = caption;
  button.ModalResult = result;
  button.Bounds = {left, 8, 75, 25};
  return button;
}

}  // namespace

TTQX_DlgSaveSO::TTQX_DlgSaveSO(bool connected, bool fromServer) : TFormPresenter("TTQX_DlgSaveSO") {
  TFormState& form = Form();
  form.Caption = TaviSetString(ShellText::Caption);
  form.Position = TFormPosition::OwnerCenter;
  form.ClientWidth = kWidth;

  auto& top = form.Add<TPanelState>("PanelQuestion");
  top.Layout = TLayout::Absolute;
  top.Bounds = {0, 0, kWidth, 100};
  auto& icon = form.Add<TImageState>("Image1", "PanelQuestion");
  icon.Icon = TStandardIcon::Question;
  icon.Bounds = {12, 12, 32, 32};
  auto& changed = form.Add<TLabelState>("Label1", "PanelQuestion");
  changed.Caption = TaviSetString(ShellText::SetupWasChanged);
  changed.Bounds = {56, 12, 252, 17};
  auto& save = form.Add<TLabelState>("Label2", "PanelQuestion");
  save.Caption = TaviSetString(ShellText::SaveIt);
  save.Bounds = {56, 32, 252, 17};
  auto& into = form.Add<TLabelState>("Label3", "PanelQuestion");
  into.Caption = "Save into:";
  into.Bounds = {56, 62, 70, 17};
  auto& choice = form.Add<TRadioGroupState>("RG_SaveInto", "PanelQuestion");
  // The order has to match kServer (0) and kFile (1), since the choice is read back by index.
  choice.Items = {"Server", "File"};
  choice.Columns = 2;
  choice.Enabled = connected;
  // Without a connection the group is disabled and shows "File", even for a setup that came from
  // the server.
  choice.ItemIndex = connected && fromServer ? kServer : kFile;
  choice.Bounds = {130, 52, 178, 40};

  auto& buttons = form.Add<TPanelState>("PanelButtons");
  buttons.Layout = TLayout::Absolute;
  buttons.Bounds = {0, 100, kWidth, 41};
  AddButton(form, "BT_Yes", "&Yes", 68, ModalResult::Yes);
  AddButton(form, "BT_No", "&No", 151, ModalResult::No);
  AddButton(form, "BT_Cancel", "Cancel", 234, ModalResult::Cancel);
  form.DefaultButton = "BT_Yes";
  form.CancelButton = "BT_Cancel";
}

bool TTQX_DlgSaveSO::ServerChosen() const {
  const auto& choice = Form().Get<TRadioGroupState>("RG_SaveInto");
  // A disabled group never counts as a choice of the server, whatever its index says.
  return choice.Enabled && choice.ItemIndex == kServer;
}
