/*
 * Builds the settings dialogs of two interface kinds from one class, told apart by name prefix,
 * title and whether timeout controls exist. FormActivate copies the interface into the controls
 * and RightProfileID, browsing works on that copy, and Confirm writes it back after the checks. An
 * interface must be set before activation, or the fields stay unfilled and OK is refused.
 */
#include "setup/devices/tavicom_dialogs.h"

#include "setup/devices/client_helpers.h"
#include "setup/toolkit/browse/browse_functions.h"
#include "setup/toolkit/form_building.h"
#include "setup/toolkit/key_helpers.h"
#include "setupmodel/device_interfaces.h"
#include "setupmodel/video_resource.h"

namespace {
// Above 0, because a stored interval of 0 stands for no timeout.
constexpr int kTimeoutMinimum = 100;
constexpr int kTimeoutMaximum = 2000000000;
}  // namespace

// The base gets its page control name, such as "TC_PC_InputOutput", from prefix before prefix is
// moved into m_prefix; bases are initialised first, so the order holds.
TTaviSerialIfDlg::TTaviSerialIfDlg(const char* formName, std::string prefix, const char* title, bool withTimeout)
    : TSerialInterfaceDlg(formName, prefix + "_PC_InputOutput"), m_prefix(std::move(prefix)), m_withTimeout(withTimeout) {
  TFormState& f = Form();
  f.Caption = title;
  AddClientFields(Named("_E_ClientName").c_str(), Named("_E_ClientDescription").c_str());

  const std::string group = Named("_GB_GeneralParameters");
  AddCaptioned<TGroupBoxState>(f, group.c_str(), "", title);
  AddCaptioned<TCheckBoxState>(f, Named("_CB_Enabled").c_str(), group.c_str(), "Active");
  AddCaptioned<TLabelState>(f, Named("_L_Name").c_str(), group.c_str(), "Name:").FocusControl = Named("_E_Name");
  auto& name = f.Add<TEditState>(Named("_E_Name"), group);
  name.ReadOnly = true;
  AddCaptioned<TLabelState>(f, Named("_L_Description").c_str(), group.c_str(), "Description:").FocusControl =
      Named("_E_Description");
  f.Add<TEditState>(Named("_E_Description"), group);

  AddPages();
  // These controls have fixed names and exist only with m_withTimeout, so code that reaches for
  // them has to depend on that flag.
  if (m_withTimeout) {
    AddCaptioned<TCheckBoxState>(f, "TC_CB_Timeout", "TSGeneral", "Timeout");
    auto& row = f.Add<TPanelState>("TC_P_Timeout", "TSGeneral");
    row.Layout = TLayout::Columns;
    row.FixedHeight = true;
    row.Bounds.Height = 44;
    AddCaptioned<TLabelState>(f, "TC_LB_TimeoutInterval", "TC_P_Timeout", "Timeout interval:").FocusControl =
        "TC_SE_TimeoutInterval";
    auto& interval = f.Add<TSpinEditState>("TC_SE_TimeoutInterval", "TC_P_Timeout");
    interval.MinValue = kTimeoutMinimum;
    interval.MaxValue = kTimeoutMaximum;
    interval.Increment = 100;
    interval.SetValue(kTimeoutMinimum);
    AddCaptioned<TLabelState>(f, "TC_LB_ms", "TC_P_Timeout", "ms");
    On("TC_CB_Timeout", TEventKind::Click, [this](TFormEvent&) { UpdateTimeoutControls(); });
  }
  AddCaptioned<TLabelState>(f, Named("_L_RightProfile").c_str(), "TSGeneral", "Right profile:").FocusControl =
      Named("_E_RightProfile");
  f.Add<TEditState>(Named("_E_RightProfile"), "TSGeneral").ReadOnly = true;
  AddCaptioned<TButtonState>(f, Named("_BT_RightProfile").c_str(), "TSGeneral", "...");
  AddPortPage();
  AddButtons(Named("_BT_Ok").c_str(), Named("_BT_Cancel").c_str());

  On(Named("_BT_RightProfile"), TEventKind::Click, [this](TFormEvent&) { BrowseRightProfileClick(); });
  On(Named("_BT_Ok"), TEventKind::Click, [this](TFormEvent&) { Confirm(); });
}

std::string TTaviSerialIfDlg::GeneralFocus() const {
  return m_withTimeout ? "TC_CB_Timeout" : Named("_BT_RightProfile");
}

void TTaviSerialIfDlg::FormActivate() {
  CKC0_SO_InterfaceComPort* iface = Interface();
  if (!iface) return;
  TFormState& f = Form();
  f.Get<TEditState>(Named("_E_Name")).Text = iface->GetName();
  f.Get<TEditState>(Named("_E_Description")).Text = iface->GetDescription();
  f.Get<TCheckBoxState>(Named("_CB_Enabled")).SetChecked(iface->IsEnabled());
  if (auto* tavicom = dynamic_cast<CTaviComInterface*>(iface); tavicom && m_withTimeout) {
    f.Get<TSpinEditState>("TC_SE_TimeoutInterval").SetValue(tavicom->TimeoutInterval);
    // An interval of 0 loads as an unticked box with the interval controls disabled; 500 loads as
    // ticked with the controls enabled.
    f.Get<TCheckBoxState>("TC_CB_Timeout").SetChecked(tavicom->TimeoutInterval != 0);
    UpdateTimeoutControls();
  }
  RightProfileID = BoundRightProfileID(*iface);
  f.Get<TEditState>(Named("_E_RightProfile")).Text = RightProfileName(*iface, RightProfileID);
  LoadFrame();
}

void TTaviSerialIfDlg::UpdateTimeoutControls() {
  TFormState& f = Form();
  const bool on = f.Get<TCheckBoxState>("TC_CB_Timeout").Checked();
  for (const char* name : {"TC_LB_TimeoutInterval", "TC_SE_TimeoutInterval", "TC_LB_ms"})
    f.FindControl(name)->Enabled = on;
}

void TTaviSerialIfDlg::BrowseRightProfileClick() {
  CKC0_SO_InterfaceComPort* iface = Interface();
  // A browse that returns false leaves the shown name as it is. A new choice is bound to the
  // interface in Confirm, not here.
  if (!iface || !BrowseRightProfile(this, RightProfileID)) return;
  Form().Get<TEditState>(Named("_E_RightProfile")).Text = RightProfileName(*iface, RightProfileID);
}

// The checks come before the first store, so a refusal returns with nothing written here. The OK
// button carries a modal result, hence KeepOpen on the first refusal; AcceptPort keeps the dialog
// open itself, so its refusal just returns.
void TTaviSerialIfDlg::Confirm() {
  CKC0_SO_InterfaceComPort* iface = Interface();
  if (!iface || !AcceptAnyItem(this, 0)) return KeepOpen();
  const TFormState& f = Form();
  const bool active = f.Get<TCheckBoxState>(Named("_CB_Enabled")).Checked();
  // Takes the state of the box, because the interface still has its old one until SetEnabled
  // below.
  if (!AcceptPort(active)) return;
  StorePort();
  iface->SetEnabled(active);
  iface->SetDescription(f.Get<TEditState>(Named("_E_Description")).Text);
  StoreRightProfile(*iface, RightProfileID);
  if (auto* tavicom = dynamic_cast<CTaviComInterface*>(iface); tavicom && m_withTimeout) {
    const bool on = f.Get<TCheckBoxState>("TC_CB_Timeout").Checked();
    // With the box off the number in the field is dropped: 500 is saved as 0.
    tavicom->TimeoutInterval = on ? f.Get<TSpinEditState>("TC_SE_TimeoutInterval").Value : 0;
  }
}

TTaviComIfDlg::TTaviComIfDlg() : TTaviSerialIfDlg("TTaviComIfDlg", "TC", "TaviCom interface settings", true) {}

// Without the timeout controls, the general page starts on the right profile button.
TTaviHVXIfDlg::TTaviHVXIfDlg() : TTaviSerialIfDlg("TTaviHVXIfDlg", "TH", "TaviHVX interface settings", false) {}
