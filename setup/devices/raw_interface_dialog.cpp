/*
 * Builds the form for a RAW serial interface, loads the interface's values into it when it is
 * activated and writes them back on OK. The general fields and the framing fields are handled
 * here, while the client fields, the pages, the port and the buttons come from the serial base
 * class. Data moves from the interface to the form in FormActivate and back in Confirm, which
 * stores nothing until the common check and the port check have both passed.
 */
#include "setup/devices/raw_interface_dialog.h"

#include "setup/toolkit/form_building.h"
#include "setup/toolkit/key_helpers.h"
#include "setupmodel/device_interfaces.h"
#include "setupmodel/video_resource.h"

namespace {

// Adds a caption and ties it to its input field by name. The field can be added after its label
// because only the name is kept here.
void Labelled(TFormState& f, const char* label, const char* parent, const char* caption, const char* control) {
  AddCaptioned<TLabelState>(f, label, parent, caption).FocusControl = control;
}

}  // namespace

TRAWIfDlg::TRAWIfDlg() : TSerialInterfaceDlg("TRAWIfDlg", "RD_PC_InputOutput") {
  TFormState& f = Form();
  f.Caption = "RAW Device interface settings";
  AddClientFields("RD_E_ClientName", "RD_E_ClientDescription");

  AddCaptioned<TGroupBoxState>(f, "TC_GB_GeneralParameters", "", "RAW Device interface settings");
  Labelled(f, "RD_L_Name", "TC_GB_GeneralParameters", "Name:", "RD_E_Name");
  auto& name = f.Add<TEditState>("RD_E_Name", "TC_GB_GeneralParameters");
  // The name is shown for information: it cannot be edited, the Tab key skips it and Confirm does
  // not write it back.
  name.ReadOnly = true;
  name.TabStop = false;
  Labelled(f, "RD_L_Description", "TC_GB_GeneralParameters", "Description:", "RD_E_Description");
  f.Add<TEditState>("RD_E_Description", "TC_GB_GeneralParameters");
  AddCaptioned<TCheckBoxState>(f, "RD_CB_Enabled", "TC_GB_GeneralParameters", "Active");

  // The framing rows below name TSGeneral as their parent, so the pages are added before them.
  AddPages();
  Labelled(f, "RD_L_Preamble", "TSGeneral", "Preamble:", "RD_E_Preamble");
  f.Add<TEditState>("RD_E_Preamble", "TSGeneral").MaxLength = kFramingLength;
  Labelled(f, "RD_L_Postamble", "TSGeneral", "Postamble:", "RD_E_Postamble");
  f.Add<TEditState>("RD_E_Postamble", "TSGeneral").MaxLength = kFramingLength;
  AddCaptioned<TCheckBoxState>(f, "RD_CB_Checksum", "TSGeneral", "Checksum");
  AddPortPage();
  AddButtons("RD_BT_Ok", "RD_BT_Cancel");

  On("RD_BT_Ok", TEventKind::Click, [this](TFormEvent&) { Confirm(); });
}

// Copies the interface into the form. If the current interface is missing or of another type, the
// cast gives null and the form stays as it was.
void TRAWIfDlg::FormActivate() {
  auto* raw = dynamic_cast<CRAWDeviceInterface*>(Interface());
  if (!raw) return;
  TFormState& f = Form();
  f.Get<TEditState>("RD_E_Name").Text = raw->GetName();
  f.Get<TEditState>("RD_E_Description").Text = raw->GetDescription();
  f.Get<TCheckBoxState>("RD_CB_Enabled").SetChecked(raw->IsEnabled());
  f.Get<TEditState>("RD_E_Preamble").Text = raw->Preamble;
  f.Get<TEditState>("RD_E_Postamble").Text = raw->Postamble;
  f.Get<TCheckBoxState>("RD_CB_Checksum").SetChecked(raw->Checksum);
  LoadFrame();
}

void TRAWIfDlg::Confirm() {
  auto* raw = dynamic_cast<CRAWDeviceInterface*>(Interface());
  // Without a RAW interface there is nothing to store, so the dialog stays open, just as when the
  // common check fails.
  if (!raw || !AcceptAnyItem(this, 0)) return KeepOpen();
  const TFormState& f = Form();
  const bool active = f.Get<TCheckBoxState>("RD_CB_Enabled").Checked();
  // The port check is told whether the interface is to be active. It runs before the first write,
  // so a refused port leaves the framing, the flag and the description unchanged.
  if (!AcceptPort(active)) return;
  StorePort();
  raw->Preamble = f.Get<TEditState>("RD_E_Preamble").Text;
  raw->Postamble = f.Get<TEditState>("RD_E_Postamble").Text;
  raw->Checksum = f.Get<TCheckBoxState>("RD_CB_Checksum").Checked();
  raw->SetEnabled(active);
  raw->SetDescription(f.Get<TEditState>("RD_E_Description").Text);
}
