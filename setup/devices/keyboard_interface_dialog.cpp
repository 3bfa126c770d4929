#include "setup/devices/keyboard_interface_dialog.h"

#include <string>

#include "setup/devices/client_helpers.h"
#include "setup/devices/new_entry_dialog.h"
#include "setup/devices/port_page.h"
#include "setup/toolkit/browse/browse_functions.h"
#include "setup/toolkit/form_building.h"
#include "setup/toolkit/key_helpers.h"
#include "setupmodel/client_setup.h"

TTK_SO_DlgInterface::TTK_SO_DlgInterface(CKC0_SO_InterfaceComPort& iface)
    : TFormPresenter("TTK_SO_DlgInterface"), RightProfileID(BoundRightProfileID(iface)), m_iface(iface) {
  TFormState& f = Form();
  const CKC0_SO_Client* client = iface.GetClient();
  f.Caption = "Client " + (client ? client->GetName() : std::string()) + " / Interface " +
              InterfaceTypeName(iface.GetInterfaceType()) + ": " + iface.GetName();
  f.Border = TBorderStyle::Dialog;
  f.Position = TFormPosition::OwnerCenter;
  f.CancelButton = "BT_Cancel";

  AddCaptioned<TCheckBoxState>(f, "CB_Enabled", "", "Active:");
  AddCaptioned<TLabelState>(f, "Label7", "", "Description:").FocusControl = "E_Description";
  f.Add<TEditState>("E_Description");
  AddCaptioned<TLabelState>(f, "Label5", "", "Right profile:").FocusControl = "E_RightProfile";
  f.Add<TEditState>("E_RightProfile").ReadOnly = true;
  AddCaptioned<TButtonState>(f, "BT_RightProfile", "", "...");
  AddCaptioned<TGroupBoxState>(f, "GroupBoxPortParams", "", " Port parameters");
  AddPortControls(f, "GroupBoxPortParams", false);
  AddCaptioned<TButtonState>(f, "BT_Ok", "", "OK").ModalResult = ModalResult::Ok;
  AddCaptioned<TButtonState>(f, "BT_Cancel", "", "Cancel").ModalResult = ModalResult::Cancel;

  BindPortControls(*this, m_port, false);
  InstallDialogKeyHandlers(*this);
  On("BT_RightProfile", TEventKind::Click, [this](TFormEvent&) { BrowseRightProfileClick(); });
  On("BT_Ok", TEventKind::Click, [this](TFormEvent&) { Confirm(); });
}

void TTK_SO_DlgInterface::FormActivate() {
  TFormState& f = Form();
  f.Get<TEditState>("E_Description").Text = m_iface.GetDescription();
  f.Get<TCheckBoxState>("CB_Enabled").SetChecked(m_iface.IsEnabled());
  ShowRightProfileName();
  m_port.Load(m_iface.Port());
}

void TTK_SO_DlgInterface::ShowRightProfileName() {
  Form().Get<TEditState>("E_RightProfile").Text = RightProfileName(m_iface, RightProfileID);
}

void TTK_SO_DlgInterface::BrowseRightProfileClick() {
  if (BrowseRightProfile(this, RightProfileID)) ShowRightProfileName();
}

void TTK_SO_DlgInterface::Confirm() {
  if (!AcceptAnyItem(this, 0)) return KeepOpen();
  const TFormState& f = Form();
  const bool active = f.Get<TCheckBoxState>("CB_Enabled").Checked();
  const TPortInput input = CheckPortInput(m_port, m_iface, active);
  if (input != TPortInput::Valid) {
    ShowPortProblem(*this, m_port, input);
    return KeepOpen();
  }
  m_iface.SetEnabled(active);
  m_iface.SetDescription(f.Get<TEditState>("E_Description").Text);
  StoreRightProfile(m_iface, RightProfileID);
  m_port.Store(m_iface.Port());
}
