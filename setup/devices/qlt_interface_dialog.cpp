/*
 * Runs a form over one CQLTInterface: its crossbar, video output, signal norm and port, and a list
 * of threshold values by local video input id. The chosen crossbar is the shared state:
 * CrossbarChange keeps it in m_crossbar, and ShowValue and ShowVideoOutput need it to turn local
 * ids into names. Threshold values are added and removed in the setup at once, while the other
 * fields wait for Confirm. Each row points to its value through Data, so a row must not outlast
 * the value.
 */
#include "setup/devices/qlt_interface_dialog.h"

#include <charconv>
#include <vector>

#include "dialogs/common/form_registry.h"
#include "setup/devices/dialog_rows.h"
#include "setup/devices/list_dialog_support.h"
#include "setup/devices/qlt_choose_dialog.h"
#include "setup/devices/qlt_measure_dialogs.h"
#include "setup/devices/threshold_value_dialog.h"
#include "setup/toolkit/form_building.h"
#include "setup/toolkit/key_helpers.h"
#include "setup/toolkit/message_dialogs.h"
#include "setup/toolkit/setup_connection.h"
#include "setupmodel/client_setup.h"
#include "setupmodel/device_interfaces.h"
#include "setupmodel/setup_ressources.h"
#include "setupmodel/video_resource.h"

namespace {

constexpr const char* kList = TQLTIfDlg::kValueList;
constexpr const char* kCrossbar = "QM_CB_CrossSwitch";
constexpr const char* kOutput = "QM_SE_VideoOutput";
// The controls of the measurements, usable only while connected.
constexpr const char* kMeasuring[] = {"QM_BT_Default", "QM_BT_LiveMonitor", "SE_Adjust", "RB_Average",
                                      "RB_Minimal",    "Label9",            "Label10",   "Label11"};
constexpr int32_t kBrillaxIII = 9;

// Holds for rows filled by ShowValue, which puts the value's address into Data.
CThresholdValue* ValueOf(const TListItem& item) { return static_cast<CThresholdValue*>(item.Data); }

TPanelState& Row(TFormState& f, const char* name, const char* parent) {
  auto& row = f.Add<TPanelState>(name, parent);
  row.Layout = TLayout::Columns;
  row.FixedHeight = true;
  row.Bounds.Height = 32;
  return row;
}

TSpinEditState& Spin(TFormState& f, const char* name, const char* parent, int low, int high, int value) {
  auto& spin = f.Add<TSpinEditState>(name, parent);
  spin.MinValue = low;
  spin.MaxValue = high;
  spin.SetValue(value);
  return spin;
}

}  // namespace

TQLTIfDlg::TQLTIfDlg(const TFormRegistry* forms) : TSerialInterfaceDlg("TQLTIfDlg", "QM_PC_InputOutput"), m_forms(forms) {
  TFormState& f = Form();
  f.Caption = "QLT interface settings";
  f.ClientWidth = 600;
  f.ClientHeight = 680;
  AddClientFields("QM_E_ClientName", "QM_E_ClientDescription");
  AddGeneralGroup(f, {"QM_GB_GeneralParameters", "QLT interface settings", "QM_E_Name", "QM_E_Description",
                      "QM_CB_Enabled"});

  AddPages();
  Row(f, "QM_P_Crossbar", "TSGeneral");
  AddCaptioned<TLabelState>(f, "Label1", "QM_P_Crossbar", "Use crossbar:").FocusControl = kCrossbar;
  f.Add<TComboBoxState>(kCrossbar, "QM_P_Crossbar").Style = TComboStyle::DropDownList;
  Row(f, "QM_P_Output", "TSGeneral");
  AddCaptioned<TLabelState>(f, "Label2", "QM_P_Output", "Local video output:").FocusControl = kOutput;
  Spin(f, kOutput, "QM_P_Output", 1, 4096, 1);
  auto& outputName = f.Add<TEditState>("QM_E_VideoOutput", "QM_P_Output");
  outputName.ReadOnly = true;
  outputName.TabStop = false;
  Row(f, "QM_P_Threshold", "TSGeneral");
  AddCaptioned<TLabelState>(f, "Label8", "QM_P_Threshold", "Pre alarm threshold").FocusControl =
      "QM_SE_ThresholdValue";
  Spin(f, "QM_SE_ThresholdValue", "QM_P_Threshold", 0, 100, 0).Hint =
      "Pre alarm threshold value in percent over the usual threshold";
  AddCaptioned<TLabelState>(f, "Label10", "QM_P_Threshold", "%");
  auto& norm = AddCaptioned<TGroupBoxState>(f, "GroupBox1", "TSGeneral", "Video signal norm");
  norm.Layout = TLayout::Columns;
  norm.FixedHeight = true;
  norm.Bounds.Height = 56;
  AddCaptioned<TRadioButtonState>(f, "RbNormCCIR", "GroupBox1", "CCIR").Checked = true;
  AddCaptioned<TRadioButtonState>(f, "RbNormEIA", "GroupBox1", "EIA");
  AddCaptioned<TLabelState>(f, "Label3", "TSGeneral", "Threshold value list:").FocusControl = kList;
  auto& list = f.Add<TListViewState>(kList, "TSGeneral");
  list.Columns = {{"Local ID", 80}, {"Name", 250}, {"TV", 60}};
  list.MultiSelect = true;
  list.CheckBoxes = true;
  list.PopupMenu = "PopupMenu1";
  Row(f, "QM_P_Buttons", "TSGeneral");
  AddCaptioned<TButtonState>(f, "QM_BT_Add", "QM_P_Buttons", "&Add");
  AddCaptioned<TButtonState>(f, "QM_BT_Remove", "QM_P_Buttons", "&Remove");
  AddCaptioned<TButtonState>(f, "QM_BT_Edit", "QM_P_Buttons", "&Edit ...");
  Row(f, "QM_P_Measure", "TSGeneral");
  AddCaptioned<TButtonState>(f, "QM_BT_LiveMonitor", "QM_P_Measure", "&Live monitor");
  AddCaptioned<TButtonState>(f, "QM_BT_Default", "QM_P_Measure", "Auto &fetch").Hint =
      "Fetches automatically all threshold values for selected video channels";
  AddCaptioned<TLabelState>(f, "Label12", "QM_P_Measure", "using");
  Spin(f, "SE_Adjust", "QM_P_Measure", 0, 190, 80).Increment = 5;
  AddCaptioned<TLabelState>(f, "Label11", "QM_P_Measure", "%");
  AddCaptioned<TLabelState>(f, "Label9", "QM_P_Measure", "of");
  AddCaptioned<TRadioButtonState>(f, "RB_Average", "QM_P_Measure", "client average").Checked = true;
  AddCaptioned<TRadioButtonState>(f, "RB_Minimal", "QM_P_Measure", "client minimum");
  AddPortPage();
  f.Add<TPopupMenuState>("PopupMenu1");
  AddCaptioned<TMenuItemState>(f, "Edit1", "PopupMenu1", "&Edit");
  AddCaptioned<TMenuItemState>(f, "Remove1", "PopupMenu1", "&Remove");
  AddButtons("QM_BT_Ok", "QM_BT_Cancel");

  On(kCrossbar, TEventKind::Change, [this](TFormEvent&) { CrossbarChange(); });
  On(kOutput, TEventKind::KeyUp, [this](TFormEvent&) { ShowVideoOutput(); });
  // The event tells only the direction: Index 1 is up, everything else down. The handler moves the
  // value itself and then renews the name, which depends on it.
  On(kOutput, TEventKind::Click, [this](TFormEvent& e) {
    auto& spin = Form().Get<TSpinEditState>(kOutput);
    spin.SetValue(spin.Value + (e.Index == 1 ? 1 : -1));
    ShowVideoOutput();
  });
  On("QM_BT_Add", TEventKind::Click, [this](TFormEvent&) { AddClick(); });
  On("QM_BT_Remove", TEventKind::Click, [this](TFormEvent&) { RemoveClick(); });
  On("QM_BT_Edit", TEventKind::Click, [this](TFormEvent&) { EditClick(); });
  On("Edit1", TEventKind::Click, [this](TFormEvent&) { EditClick(); });
  On("Remove1", TEventKind::Click, [this](TFormEvent&) { RemoveClick(); });
  On("QM_BT_LiveMonitor", TEventKind::Click, [this](TFormEvent&) { LiveMonitorClick(); });
  On("QM_BT_Default", TEventKind::Click, [this](TFormEvent&) { AutoFetchClick(); });
  On("PopupMenu1", TEventKind::Popup, [this](TFormEvent&) {
    SelectFocused(List());
    const bool selected = List().Selected() != nullptr;
    Form().Get<TMenuItemState>("Edit1").Enabled = selected;
    Form().Get<TMenuItemState>("Remove1").Enabled = selected;
  });
  BindListEvents(*this, kList,
                 {[this] { AddClick(); }, [this] { EditClick(); }, [this] { RemoveClick(); }, [this] { UpdateButtons(); },
                  nullptr});
  On("QM_BT_Ok", TEventKind::Click, [this](TFormEvent&) { Confirm(); });
}

CQLTInterface* TQLTIfDlg::QLT() const { return dynamic_cast<CQLTInterface*>(Interface()); }

bool TQLTIfDlg::Connected() const {
  const CQX_Connection* connection = CurrentConnection();
  return connection != nullptr && connection->Connected;
}

// Looks the crossbar up by the text in the box, not by the id kept with the entry, and searches
// all interfaces of the client; with equal names the first one is returned. Null when nothing is
// chosen, there is no client or no name matches.
CKC0_SO_Interface* TQLTIfDlg::NamedCrossbar() const {
  CQLTInterface* qlt = QLT();
  CKC0_SO_Client* client = qlt ? qlt->GetClient() : nullptr;
  const auto& box = Form().Get<TComboBoxState>(kCrossbar);
  if (!client || box.ItemIndex < 0) return nullptr;
  CKC0_SO_InterfaceList& interfaces = client->Interfaces();
  CAutoLock<CUserList> lock(interfaces);
  for (int32_t i = 0; i < interfaces.Count(); ++i) {
    CKC0_SO_Interface* iface = interfaces.InterfaceAt(i);
    if (iface->GetName() == box.Text) return iface;
  }
  return nullptr;
}

// Answers 0 for no crossbar, unlike the choose dialog, which takes -1 for that; the two must not
// be mixed.
int64_t TQLTIfDlg::CrossbarID() const { return m_crossbar ? m_crossbar->GetUserID() : 0; }

// The order counts: the box must be filled before CrossbarChange reads it, and the names of the
// video output and of the values can only be found once m_crossbar is set.
void TQLTIfDlg::FormActivate() {
  CQLTInterface* qlt = QLT();
  if (!qlt) return;
  TBusyCursor busy;
  const bool connected = Connected();
  TFormState& f = Form();
  f.Get<TEditState>("QM_E_Name").Text = qlt->GetName();
  f.Get<TEditState>("QM_E_Description").Text = qlt->GetDescription();
  f.Get<TCheckBoxState>("QM_CB_Enabled").SetChecked(qlt->IsEnabled());
  auto& box = f.Get<TComboBoxState>(kCrossbar);
  box.Clear();
  if (CKC0_SO_Client* client = qlt->GetClient()) {
    CKC0_SO_InterfaceList& interfaces = client->Interfaces();
    CAutoLock<CUserList> lock(interfaces);
    for (int32_t i = 0; i < interfaces.Count(); ++i) {
      CKC0_SO_Interface* iface = interfaces.InterfaceAt(i);
      if (iface->GetInterfaceType() != kBrillaxIII) continue;
      box.AddItem(iface->GetName(), iface->GetUserID());
      // The entry just added is the last one, hence size - 1. If the stored crossbar is not among
      // the entries, the first is chosen below.
      if (iface->GetUserID() == qlt->CrossSwitchID) box.Select(static_cast<int>(box.Items.size()) - 1);
    }
  }
  if (!box.Items.empty() && box.ItemIndex < 0) box.Select(0);
  f.Get<TSpinEditState>(kOutput).SetValue(qlt->VideoOutputID);
  f.Get<TSpinEditState>("QM_SE_ThresholdValue").SetValue(qlt->ThresholdValue);
  CrossbarChange();
  // Norm 1 is EIA; every other value shows as CCIR, and Confirm writes that back as 0.
  f.Get<TRadioButtonState>("RbNormEIA").Checked = qlt->VideoSignalNorm == 1;
  f.Get<TRadioButtonState>("RbNormCCIR").Checked = qlt->VideoSignalNorm != 1;
  ShowVideoOutput();
  LoadFrame();
  // This sets the live monitor button by the connection alone; UpdateButtons has to follow, as it
  // also asks for exactly one selected row.
  for (const char* control : kMeasuring) f.FindControl(control)->Enabled = connected;
  UpdateButtons();
}

// The rows are rebuilt because their names are looked up under the crossbar: the same local id may
// now belong to another input.
void TQLTIfDlg::CrossbarChange() {
  m_crossbar = NamedCrossbar();
  FillValues(nullptr);
}

// A value knows only its local id, which identifies an input together with the crossbar's id.
// Without a setup, a crossbar or a matching input the name stays empty. EditClick uses this too,
// to refresh single rows.
void TQLTIfDlg::ShowValue(TListItem& item, CThresholdValue& value) {
  TRessource* input = nullptr;
  if (TSetupRessources* setup = SetupOf(value.GetOwner()); setup && m_crossbar)
    input = setup->VideoInputs().FindByLocalID(CrossbarID(), value.GetLocalID());
  item.Caption = std::to_string(value.GetLocalID());
  item.SubItems = {input ? input->GetName() : std::string(), std::to_string(value.GetThreshold())};
  ShowItemEnabled(item, value.IsEnabled());
  item.Data = &value;
}

// Rebuilds the rows and selects that of the given value, or the first when it is null or not in
// the list. The list also becomes the active control.
void TQLTIfDlg::FillValues(const CThresholdValue* select) {
  TListViewState& list = List();
  list.BeginUpdate();
  list.Clear();
  TListItem* chosen = nullptr;
  if (CQLTInterface* qlt = QLT()) {
    qlt->ThresholdValues.ForEach([&](CThresholdValue& value) {
      TListItem& item = list.Add();
      ShowValue(item, value);
      // The address is kept while more rows are added, so the list view must not move its rows.
      if (&value == select) chosen = &item;
    });
  }
  if (!chosen && list.Count() > 0) chosen = &list.Item(0);
  list.SelectOnly(chosen);
  list.EndUpdate();
  Form().ActiveControl = kList;
}

// Works on the text and not on the spin value, so the name follows while the user types. The whole
// text has to be a number that fits: "12" is looked up, while "12a", an empty field or a number
// beyond int32_t clears the name.
void TQLTIfDlg::ShowVideoOutput() {
  CQLTInterface* qlt = QLT();
  const std::string& typed = Form().Get<TSpinEditState>(kOutput).Text;
  int32_t local = 0;
  const char* end = typed.data() + typed.size();
  auto [ptr, ec] = std::from_chars(typed.data(), end, local);
  TRessource* output = nullptr;
  if (TSetupRessources* setup = qlt ? SetupOf(qlt) : nullptr; setup && m_crossbar && ec == std::errc() && ptr == end)
    output = setup->VideoOutputs().FindByLocalID(CrossbarID(), local);
  Form().Get<TEditState>("QM_E_VideoOutput").Text = output ? output->GetName() : std::string();
}

void TQLTIfDlg::UpdateButtons() {
  TFormState& f = Form();
  const TListViewState& list = List();
  const bool selected = list.Selected() != nullptr;
  f.Get<TButtonState>("QM_BT_Remove").Enabled = selected;
  f.Get<TButtonState>("QM_BT_Edit").Enabled = selected;
  // Live monitoring works on one value, so two selected rows turn the button off just as none
  // does.
  f.Get<TButtonState>("QM_BT_LiveMonitor").Enabled = Connected() && list.SelCount() == 1;
}

void TQLTIfDlg::FocusList() {
  FocusListOnFocusedItem(Form(), kList);
  UpdateButtons();
}

void TQLTIfDlg::AddClick() {
  CQLTInterface* qlt = QLT();
  auto* choose = m_forms ? m_forms->FindAs<TQLTChooseVIDlg>("TQLTChooseVIDlg") : nullptr;
  if (!qlt || !choose) return;
  CKC0_SO_Interface* crossbar = NamedCrossbar();
  // -1 tells the dialog that there is no crossbar, and it then offers no list.
  choose->SetUp(SetupOf(qlt), crossbar ? crossbar->GetUserID() : -1);
  if (DialogServices().ShowModal(*choose) == ModalResult::Ok) {
    CThresholdValue* last = nullptr;
    bool taken = false;
    {
      // The lock spans the whole series and ends with this block, before FillValues walks the list
      // again.
      TRessourceListLock lock(qlt->ThresholdValues);
      for (int32_t local : choose->LocalIDs()) {
        auto* value = new CThresholdValue(qlt, local, true, 0);
        taken = qlt->ThresholdValues.Add(value);
        // A local id the list holds already: the new value goes at once.
        if (!taken) value->Release();
        // Both variables describe the last id only. With 3, 4 and 5 chosen and 5 in the list
        // already, 3 and 4 are added, last is null and the first row gets selected.
        last = taken ? value : nullptr;
      }
    }
    FillValues(taken ? last : nullptr);
  }
  FocusList();
}

void TQLTIfDlg::EditClick() {
  TListViewState& list = List();
  auto* edit = m_forms ? m_forms->FindAs<TQLTThresholdValueDlg>("TQLTThresholdValueDlg") : nullptr;
  if (edit && list.Selected()) {
    edit->Edit(ValueOf(*list.Selected()), CrossbarID(), list.SelCount() > 1, &list);
    if (DialogServices().ShowModal(*edit) == ModalResult::Ok) {
      // Rewriting the selected rows in place keeps the selection, which a rebuild through
      // FillValues would reduce to one row.
      for (TListItem* item = list.Selected(); item; item = list.NextSelected(item)) ShowValue(*item, *ValueOf(*item));
    }
  }
  FocusList();
}

void TQLTIfDlg::RemoveClick() {
  CQLTInterface* qlt = QLT();
  TListViewState& list = List();
  if (!qlt) return;
  bool toAll = false;
  for (TListItem* item : SelectedItems(list)) {
    // This preset stands for the rows after a Yes to all, which are removed without asking again.
    int answer = ModalResult::YesToAll;
    if (!toAll)
      answer = ConfirmDialogById(0, DeviceText::RemoveThresholdValue, 0, ButtonsYesNoCancelAll, ModalResult::Yes);
    // Cancel ends the loop with earlier removals kept; No reaches the continue below and leaves
    // its row.
    if (answer == ModalResult::Cancel) break;
    if (answer == ModalResult::YesToAll) toAll = true;
    if (answer != ModalResult::Yes && answer != ModalResult::YesToAll) continue;
    // The pointer is read before Delete ends the row, and the row goes before Remove, after which
    // the value may no longer exist.
    CThresholdValue* value = ValueOf(*item);
    list.Delete(*item);
    qlt->ThresholdValues.Remove(value);
  }
  FocusList();
}

void TQLTIfDlg::LiveMonitorClick() {
  CQLTInterface* qlt = QLT();
  TListViewState& list = List();
  auto* monitor = m_forms ? m_forms->FindAs<TQLTMeasureSingleDlg>("TQLTMeasureSingleDlg") : nullptr;
  TListItem* item = list.Selected();
  if (!qlt || !monitor || !item) return;
  CThresholdValue* value = ValueOf(*item);
  // The first sub-item is the input's name as ShowValue wrote it; a row without sub-items passes
  // an empty one.
  monitor->SetUp(qlt->GetUserID(), value->GetLocalID(), item->SubItems.empty() ? std::string() : item->SubItems[0],
                 value->GetThreshold());
  DialogServices().ShowModal(*monitor);
  // The threshold is written however the dialog was closed, so what OldThreshold returns decides
  // whether anything changes. The rebuild then shows it and keeps this row selected.
  value->SetThreshold(monitor->OldThreshold());
  FillValues(value);
  FocusList();
}

void TQLTIfDlg::AutoFetchClick() {
  CQLTInterface* qlt = QLT();
  auto* fetch = m_forms ? m_forms->FindAs<TQLTMeasureMultipleDlg>("TQLTMeasureMultipleDlg") : nullptr;
  if (qlt && fetch) {
    const TFormState& f = Form();
    // The last argument is true for the client average and false for the client minimum, the only
    // other choice on the form.
    fetch->Run(qlt->GetUserID(), &List(), f.Get<TSpinEditState>("SE_Adjust").Value,
               f.Get<TRadioButtonState>("RB_Average").Checked);
  }
  Form().ActiveControl = kList;
}

// Checks first, then writes: StorePort and the assignments run only after AcceptAnyItem and
// AcceptPort have agreed. The enabled state is taken from the check box, because the interface
// still has its old one at that point.
void TQLTIfDlg::Confirm() {
  CQLTInterface* qlt = QLT();
  if (!qlt || !AcceptAnyItem(this, 0)) return KeepOpen();
  const TFormState& f = Form();
  const bool active = f.Get<TCheckBoxState>("QM_CB_Enabled").Checked();
  if (!AcceptPort(active)) return;
  StorePort();
  CKC0_SO_Interface* crossbar = NamedCrossbar();
  // 0 is stored for no crossbar, the same value CrossbarID answers.
  qlt->CrossSwitchID = crossbar ? crossbar->GetUserID() : 0;
  qlt->VideoOutputID = SpinValueOf(f, kOutput);
  // The cast loses nothing, as the spin edit's range is 0 to 100.
  qlt->ThresholdValue = static_cast<uint16_t>(SpinValueOf(f, "QM_SE_ThresholdValue"));
  qlt->VideoSignalNorm = f.Get<TRadioButtonState>("RbNormEIA").Checked ? 1 : 0;
  qlt->SetEnabled(active);
  qlt->SetDescription(f.Get<TEditState>("QM_E_Description").Text);
}
