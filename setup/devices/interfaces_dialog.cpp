/*
 * Edits several interfaces at once through the items selected in another dialog's list. Activation
 * counts the selected and the active interfaces for the check box and puts the unchanged mark into
 * the description; OK walks the selection again and writes only what no longer carries its mark.
 * The list and its selection must therefore stay in place while the dialog is open.
 */
#include "setup/devices/interfaces_dialog.h"

#include "setup/toolkit/form_building.h"
#include "setup/toolkit/key_helpers.h"
#include "setupmodel/interface_setup.h"

namespace {

// Every selected item that carries an interface, in list order.
template <class F>
void EachSelectedInterface(TListViewState& list, F&& visit) {
  for (TListItem* item = list.Selected(); item; item = list.NextSelected(item))
    if (item->Data) visit(*static_cast<CKC0_SO_Interface*>(item->Data));
}

}  // namespace

TQX_SO_DlgInterfaces::TQX_SO_DlgInterfaces(TListViewState* list, const std::string& clientName)
    : TFormPresenter("TQX_SO_DlgInterfaces"), m_list(list) {
  TFormState& f = Form();
  f.Caption = "Client " + clientName + " / Interfaces";
  f.Border = TBorderStyle::Dialog;
  f.Position = TFormPosition::OwnerCenter;
  f.KeyPreview = true;
  f.ClientWidth = 487;
  f.ClientHeight = 112;
  f.CancelButton = "BT_Cancel";

  f.Add<TPanelState>("Panel1");
  AddCaptioned<TLabelState>(f, "Label1", "Panel1", "Active:").FocusControl = "CB_Enabled";
  f.Add<TCheckBoxState>("CB_Enabled", "Panel1");
  AddCaptioned<TLabelState>(f, "Label7", "Panel1", "Description:").FocusControl = "E_Description";
  f.Add<TEditState>("E_Description", "Panel1");
  AddCaptioned<TButtonState>(f, "BT_Ok", "", "OK").ModalResult = ModalResult::Ok;
  AddCaptioned<TButtonState>(f, "BT_Cancel", "", "Cancel").ModalResult = ModalResult::Cancel;

  On("BT_Ok", TEventKind::Click, [this](TFormEvent&) { Confirm(); });
}

void TQX_SO_DlgInterfaces::FormActivate() {
  if (!m_list) return;
  TFormState& f = Form();
  f.Get<TEditState>("E_Description").Text = kUnchanged;
  int total = 0;
  int active = 0;
  EachSelectedInterface(*m_list, [&](CKC0_SO_Interface& iface) {
    ++total;
    if (iface.IsEnabled()) ++active;
  });
  // With three interfaces selected and one active, the box is set from 3 and 1, a mixed selection.
  SetCheckBoxGreyOnce(f.Get<TCheckBoxState>("CB_Enabled"), total, active);
}

void TQX_SO_DlgInterfaces::Confirm() {
  if (!m_list) return;
  const TFormState& f = Form();
  const TCheckBoxState& enabled = f.Get<TCheckBoxState>("CB_Enabled");
  const std::string& description = f.Get<TEditState>("E_Description").Text;
  EachSelectedInterface(*m_list, [&](CKC0_SO_Interface& iface) {
    if (enabled.State != TCheckState::Grayed) iface.SetEnabled(enabled.Checked());
    // Any other text counts as a new description, an empty one too, and goes to each selected
    // interface.
    if (description != kUnchanged) iface.SetDescription(description);
  });
}
