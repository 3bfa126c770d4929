/*
 * Builds and runs a form over one CQL40Interface and keeps its sensor rows in step with the setup.
 * FormActivate loads the controls, and FillSensors gives each sensor a row whose Data points back
 * to it, which is how the row commands find their sensor. Adding, removing and activating change
 * the setup straight away, so Cancel does not undo them, while model, enabled state, description
 * and port wait for Confirm. UpdateButtons depends on focus and selection and therefore runs after
 * both are settled. LinkSensorAsked stands outside the class and asks before a video input loses
 * another sensor.
 */
#include "setup/devices/ql40_interface_dialog.h"

#include <algorithm>
#include <vector>

#include "dialogs/common/form_registry.h"
#include "setup/devices/list_dialog_support.h"
#include "setup/devices/ql40_data_dialog.h"
#include "setup/devices/resource_add_dialogs.h"
#include "setup/toolkit/form_building.h"
#include "setup/toolkit/key_helpers.h"
#include "setup/toolkit/message_dialogs.h"
#include "setup/toolkit/reference_checks.h"
#include "setup/toolkit/reference_removals.h"
#include "setup/toolkit/taviset_string.h"
#include "setupmodel/device_interfaces.h"
#include "setupmodel/resource_link.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/video_resource.h"

namespace {

constexpr const char* kList = TQL40IfDlg::kSensorList;
constexpr const char* kPopup = "QL_PU_Sensor";
constexpr const char* kPopupEntries[] = {"QL_PU_Edit", "QL_PU_Remove", "QL_PU_Activate", "QL_PU_Deactivate"};
// The fields in which Enter confirms the dialog.
constexpr const char* kConfirmingFields[] = {"QL_E_Description", "QL_CB_Enabled",   "SP_CB_Handshake",
                                             "SP_CB_Echo",       "SP_CB_Stopbits",  "SP_CB_Parity",
                                             "SP_CB_Databits",   "SP_CB_Baud"};
constexpr int kInputsPerMultiplex = 4;

TVideoSensor* SensorOf(const TListItem& item) { return static_cast<TVideoSensor*>(item.Data); }

// A local id packs VMD number and input into one value, VMD * 10 + input: 123 shows as VMD 12,
// input 3. The texts must follow the order of the columns set up in the constructor, with the VMD
// as the caption.
void ShowSensor(TListItem& item, TVideoSensor& sensor) {
  const TVideoInput* input = sensor.GetVideoInput();
  item.Caption = std::to_string(sensor.GetLocalID() / 10);
  item.SubItems = {std::to_string(sensor.GetLocalID() % 10), std::to_string(sensor.GetGlobalID()),
                   input ? input->GetName() : std::string(), input ? input->GetDescription() : std::string()};
  // The checks are appended, so they have to come after the assignment to SubItems, which replaces
  // the whole row of texts.
  AddCheckSubItem(item, sensor.GetReactionRescann());
  AddCheckSubItem(item, sensor.GetReactionSetup());
  AddCheckSubItem(item, sensor.GetMulti());
  ShowItemEnabled(item, sensor.IsEnabled());
  item.Data = &sensor;
}

// The pattern's first "%s" takes the text, then its first "%d" the number.
std::string RemoveQuestion(const std::string& name, int32_t globalId) {
  std::string text = TaviSetString(DeviceText::RemoveVideoSensor);
  if (const size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, name);
  if (const size_t at = text.find("%d"); at != std::string::npos) text.replace(at, 2, std::to_string(globalId));
  return text;
}

}  // namespace

int AskToBreakSensorLink(TMessageButtons buttons) {
  return WarningDialogById(0, DeviceText::BreakSensorLink, 0, buttons, 0);
}

int LinkSensorAsked(TVideoSensor& sensor, TVideoInput& input, TMessageButtons buttons) {
  TVideoSensor* other = nullptr;
  // Yes is the preset, so an input without a sensor, or one that already has this very sensor, is
  // linked without a question. Any answer but Yes or Yes to all skips the link.
  int answer = ModalResult::Yes;
  if (input.GetSensor(other) && other != &sensor) answer = AskToBreakSensorLink(buttons);
  if (answer == ModalResult::Yes || answer == ModalResult::YesToAll) sensor.AttachTo(&input);
  return answer;
}

TQL40IfDlg::TQL40IfDlg(const TFormRegistry* forms)
    : TSerialInterfaceDlg("TQL40IfDlg", "QL_PC_InputOutput"), m_forms(forms) {
  TFormState& f = Form();
  f.Caption = "QL-30 / QL-40 settings";
  f.ClientWidth = 640;
  f.ClientHeight = 500;
  AddClientFields("QL_E_ClientName", "QL_E_ClientDescription");

  const char* group = "TC_GB_GeneralParameters";
  AddGeneralGroup(f, {group, "QL-30 / QL-40 settings", "QL_E_Name", "QL_E_Description", "QL_CB_Enabled"});
  auto& model = f.Add<TPanelState>("Panel1", group);
  model.Layout = TLayout::Columns;
  model.FixedHeight = true;
  model.Bounds.Height = 28;
  AddCaptioned<TRadioButtonState>(f, "RbQL30", "Panel1", "QL-30");
  AddCaptioned<TRadioButtonState>(f, "RbQL40", "Panel1", "QL-40").Checked = true;

  AddPages("Video sensors");
  auto& list = f.Add<TListViewState>(kList, "TSGeneral");
  list.Columns = {{"VMD", 45},          {"Input", 45},        {"Global ID", 70},    {"Name", 110},
                  {"Description", 120}, {"React. rescan", 85}, {"React. setup", 80}, {"Multi", 45}};
  list.MultiSelect = true;
  list.CheckBoxes = true;
  list.PopupMenu = kPopup;
  auto& buttons = f.Add<TPanelState>("QL_P_Buttons", "TSGeneral");
  buttons.Layout = TLayout::Columns;
  buttons.FixedHeight = true;
  buttons.Bounds.Height = 34;
  AddCaptioned<TButtonState>(f, "QL_BT_Add", "QL_P_Buttons", "Add ...");
  AddCaptioned<TButtonState>(f, "QL_BT_Remove", "QL_P_Buttons", "Remove");
  AddCaptioned<TButtonState>(f, "QL_BT_Edit", "QL_P_Buttons", "Edit ...");
  AddPortPage();

  f.Add<TPopupMenuState>(kPopup);
  AddCaptioned<TMenuItemState>(f, "QL_PU_Edit", kPopup, "&Edit ...");
  AddCaptioned<TMenuItemState>(f, "QL_PU_Remove", kPopup, "&Remove");
  AddCaptioned<TMenuItemState>(f, "N1", kPopup, "-");
  AddCaptioned<TMenuItemState>(f, "QL_PU_Activate", kPopup, "&Activate");
  AddCaptioned<TMenuItemState>(f, "QL_PU_Deactivate", kPopup, "&Deactivate");
  AddButtons("QL_BT_Ok", "QL_BT_Cancel");

  On("RbQL30", TEventKind::Click, [this](TFormEvent&) { ModelChange(); });
  On("RbQL40", TEventKind::Click, [this](TFormEvent&) { ModelChange(); });
  On("QL_BT_Add", TEventKind::Click, [this](TFormEvent&) { AddClick(); });
  On("QL_BT_Edit", TEventKind::Click, [this](TFormEvent&) { EditClick(); });
  On("QL_BT_Remove", TEventKind::Click, [this](TFormEvent&) { RemoveClick(); });
  On("QL_PU_Edit", TEventKind::Click, [this](TFormEvent&) { EditClick(); });
  On("QL_PU_Remove", TEventKind::Click, [this](TFormEvent&) { RemoveClick(); });
  On("QL_PU_Activate", TEventKind::Click, [this](TFormEvent&) { SetSelectedEnabled(true); });
  On("QL_PU_Deactivate", TEventKind::Click, [this](TFormEvent&) { SetSelectedEnabled(false); });
  On(kPopup, TEventKind::Popup, [this](TFormEvent&) { PopupOpens(); });
  BindListEvents(*this, kList,
                 {[this] { AddClick(); }, [this] { EditClick(); }, [this] { RemoveClick(); }, [this] { UpdateButtons(); },
                  [this] { UpdateButtons(); }});
  On("QL_BT_Ok", TEventKind::Click, [this](TFormEvent&) { Confirm(); });
  for (const char* field : kConfirmingFields) {
    const bool baud = std::string_view(field) == "SP_CB_Baud";
    On(field, TEventKind::KeyPress, [this, baud](TFormEvent& e) {
      if (e.Key != KeyChar::Return) {
        if (baud) FilterDigitKey(e.Key);
        return;
      }
      // The key is cleared so that nothing handles Return a second time. ModalResult is set before
      // Confirm because Confirm may refuse with KeepOpen, which must have the last word.
      e.Key = 0;
      Form().ModalResult = ModalResult::Ok;
      Confirm();
    });
  }
}

// Null when no interface is set or when it is of another type; the callers test for that.
CQL40Interface* TQL40IfDlg::QL40() const { return dynamic_cast<CQL40Interface*>(Interface()); }

void TQL40IfDlg::FormActivate() {
  CQL40Interface* ql = QL40();
  if (!ql) return;
  TBusyCursor busy;
  TFormState& f = Form();
  f.Get<TEditState>("QL_E_Name").Text = ql->GetName();
  f.Get<TEditState>("QL_E_Description").Text = ql->GetDescription();
  f.Get<TCheckBoxState>("QL_CB_Enabled").SetChecked(ql->IsEnabled());
  f.Get<TRadioButtonState>("RbQL40").Checked = ql->SensorMode != 0;
  f.Get<TRadioButtonState>("RbQL30").Checked = ql->SensorMode == 0;
  FillSensors(nullptr);
  LoadFrame();
  UpdateButtons();
}

// The rows hold bare sensor pointers, so they are dropped with the form and not kept until the
// next activation, when a sensor may be gone.
void TQL40IfDlg::FormClose() { List().Clear(); }

void TQL40IfDlg::FillSensors(const TVideoSensor* select) {
  TListViewState& list = List();
  list.BeginUpdate();
  list.Clear();
  TListItem* chosen = nullptr;
  if (CQL40Interface* ql = QL40()) {
    CAutoLock<TLocalRessourceLinkList> lock(ql->Sensors);
    for (int32_t i = 0; i < ql->Sensors.Count(); ++i) {
      auto* sensor = static_cast<TVideoSensor*>(ql->Sensors.Get(i));
      TListItem& item = list.Add();
      ShowSensor(item, *sensor);
      // With no sensor given the first row is chosen, otherwise the row of that sensor. The
      // pointer is kept while more rows are added, so rows must not move in memory.
      if (!chosen && (!select || sensor == select)) chosen = &item;
    }
  }
  if (!chosen && list.Count() > 0) chosen = &list.Item(0);
  list.SelectOnly(chosen);
  list.EndUpdate();
}

void TQL40IfDlg::PageChange() {
  TFormState& f = Form();
  // This focus holds for the port page and for an empty list; with rows on the general page the
  // list takes it instead. UpdateButtons comes last because it reads ActiveControl.
  f.ActiveControl = "QL_CB_Enabled";
  TListViewState& list = List();
  if (f.Get<TPageControlState>("QL_PC_InputOutput").ActivePage == kGeneralPage && list.Count() > 0) {
    f.ActiveControl = kList;
    TListItem* focused = FocusedItem(list);
    list.SelectOnly(focused ? focused : &list.Item(0));
  }
  UpdateButtons();
}

void TQL40IfDlg::UpdateButtons() {
  TFormState& f = Form();
  // Edit and Remove need the focus on the list as well as a selected row, so a selection alone
  // leaves them off.
  const bool on = f.ActiveControl == kList && List().Selected() != nullptr;
  f.Get<TButtonState>("QL_BT_Add").Enabled = true;
  f.Get<TButtonState>("QL_BT_Remove").Enabled = on;
  f.Get<TButtonState>("QL_BT_Edit").Enabled = on;
}

void TQL40IfDlg::FocusList() {
  FocusListOnFocusedItem(Form(), kList);
  UpdateButtons();
}

// Swaps the usual rate of one model for that of the other, 9600 for the QL-40 and 19200 for the
// QL-30. A rate outside this pair, such as 4800, stays.
void TQL40IfDlg::ModelChange() {
  TComboBoxState& baud = Form().Get<TComboBoxState>("SP_CB_Baud");
  const bool ql30 = QL30();
  if (ql30 && baud.Text == "9600") {
    baud.Text = "19200";
  } else if (!ql30 && baud.Text == "19200") {
    baud.Text = "9600";
  } else {
    return;
  }
  // The index has to follow the new text; it stays -1 when the list of rates lacks it.
  baud.ItemIndex = -1;
  for (size_t i = 0; i < baud.Items.size(); ++i)
    if (baud.Items[i].Text == baud.Text) baud.ItemIndex = static_cast<int>(i);
}

void TQL40IfDlg::AddClick() {
  CQL40Interface* ql = QL40();
  auto* add = m_forms ? m_forms->FindAs<TAddVideoSensorDlg>("TAddVideoSensorDlg") : nullptr;
  if (!ql || !add) return;
  // The VMD after that of the last sensor in the list is proposed: a last local id of 124 gives
  // 124 / 10 + 1 = 13. An empty list proposes 1.
  int proposed = 1;
  {
    CAutoLock<TLocalRessourceLinkList> lock(ql->Sensors);
    if (const int32_t n = ql->Sensors.Count(); n > 0) proposed = ql->Sensors.Get(n - 1)->GetLocalID() / 10 + 1;
  }
  TFormState& a = add->Form();
  a.Get<TSpinEditState>("NV_SE_VMDNr").SetValue(std::min(proposed, kLastVMD));
  auto& kind = a.Get<TComboBoxState>("NV_CB_Version");
  kind.Enabled = !QL30();
  if (QL30()) kind.Select(0);
  if (DialogServices().ShowModal(*add) != ModalResult::Ok) return FocusList();

  TVideoSensor* first = nullptr;
  {
    TBusyCursor busy;
    const bool multi = add->Multiplex();
    const int perVMD = multi ? kInputsPerMultiplex : 1;
    const int v = add->VMDNr();
    const int n = add->Count();
    int32_t g = add->GlobalID();
    TSetupRessources* setup = SetupOf(ql);
    // i counts VMDs, not sensors, and the ones in use are not made up for: with v = 5, n = 3 and
    // VMD 6 in use, sensors go to VMD 5 and 7 only.
    for (int i = 0; i < n && v + i <= kLastVMD; ++i) {
      // A VMD whose input 1 exists is in use; it counts all the same.
      while (i < 1000 && ql->Sensors.FindByLocalID((v + i) * 10 + 1)) {
        ++i;
        // 1000 is a stop mark: it ends the search, and the check below then leaves the outer loop.
        if (v + i > kLastVMD) i = 1000;
      }
      if (i >= 1000) break;
      // i is tested again because the search may have moved it to n or beyond; then nothing is
      // added.
      for (int j = 1; j <= perVMD && i < n; ++j) {
        auto* sensor = new TVideoSensor(ql, (v + i) * 10 + j, g, true);
        sensor->SetMulti(multi);
        // A sensor the list refuses is still held here and has to be released; the next input is
        // tried.
        if (!ql->Sensors.AddLink(sensor)) {
          sensor->Release();
          continue;
        }
        // Only a sensor the list took may take a video input over.
        if (TVideoInput* input = setup ? setup->VideoInputs().Find(g) : nullptr)
          LinkSensorAsked(*sensor, *input, ButtonsYesNo);
        if (!first) first = sensor;
        // Only a sensor the list took uses up a global id: starting at 20, with input 2 refused,
        // input 1 gets 20 and input 3 gets 21. A No to the link question does not matter here, as
        // the sensor stays in the list.
        ++g;
      }
    }
  }
  FillSensors(first);
  FocusList();
}

void TQL40IfDlg::EditClick() {
  TListViewState& list = List();
  auto* data = m_forms ? m_forms->FindAs<TQL40DataDlg>("TQL40DataDlg") : nullptr;
  TListItem* first = list.Selected();
  if (data && first) {
    data->Form().Get<TCheckBoxState>("QL_CB_Multi").Enabled = !QL30();
    TVideoSensor* sensor = SensorOf(*first);
    data->Edit(sensor, &list, list.SelCount() > 1);
    if (DialogServices().ShowModal(*data) == ModalResult::Ok) {
      // The rows are rebuilt from the sensors, so an edit of several ends with only the first
      // one's row selected.
      FillSensors(sensor);
      if (TListItem* selected = list.Selected()) list.MakeVisible(selected);
    }
  }
  FocusList();
}

void TQL40IfDlg::RemoveClick() {
  CQL40Interface* ql = QL40();
  CServerSetupObject* setup = ql ? ql->GetSetup() : nullptr;
  TListViewState& list = List();
  if (!setup || !list.Selected()) return;
  {
    TBusyCursor busy;
    bool toAll = false;
    for (TListItem* item : SelectedItems(list)) {
      TVideoSensor* sensor = SensorOf(*item);
      // After a Yes to all the remaining rows keep this preset and pass without question or
      // profile check. After a plain Yes the result of the check replaces the answer.
      int answer = ModalResult::YesToAll;
      if (!toAll) {
        const TVideoInput* input = sensor->GetVideoInput();
        answer = ShowMessageDialog(TMessageType::Confirmation, "Confirm",
                                   RemoveQuestion(input ? input->GetName() : std::string(), sensor->GetGlobalID()), "",
                                   ButtonsYesNoCancelAll, ModalResult::Yes);
        if (answer == ModalResult::Yes) answer = CheckVideoSensorInProfiles(*setup, sensor, nullptr, nullptr);
      }
      if (answer == ModalResult::YesToAll) toAll = true;
      if (answer == ModalResult::Yes || answer == ModalResult::YesToAll) {
        // The row goes before the references do, so that no row is left pointing at a sensor that
        // may be destroyed.
        list.Delete(*item);
        RemoveVideoSensorReferences(*setup, sensor);
      } else if (answer == ModalResult::Cancel) {
        // Cancel ends the run, but sensors removed before it stay removed; No merely goes on to
        // the next row.
        break;
      }
    }
  }
  FocusList();
}

void TQL40IfDlg::SetSelectedEnabled(bool enabled) {
  TListViewState& list = List();
  for (TListItem* item : SelectedItems(list)) {
    SensorOf(*item)->SetEnabled(enabled);
    ShowItemEnabled(*item, enabled);
  }
  FocusList();
}

void TQL40IfDlg::PopupOpens() {
  TListViewState& list = List();
  // This comes first, since the entries are enabled by the selection it may make.
  SelectFocused(list);
  const bool selected = list.Selected() != nullptr;
  for (const char* entry : kPopupEntries) Form().Get<TMenuItemState>(entry).Enabled = selected;
}

void TQL40IfDlg::Confirm() {
  CQL40Interface* ql = QL40();
  if (!ql || !AcceptAnyItem(this, 0)) return KeepOpen();
  const TFormState& f = Form();
  const bool active = f.Get<TCheckBoxState>("QL_CB_Enabled").Checked();
  if (!AcceptPort(active)) return;
  // The fields are stored only after both checks have passed. The enabled state comes from the
  // check box, as the interface still holds its old one.
  StorePort();
  ql->SensorMode = QL30() ? 0 : 1;
  ql->SetEnabled(active);
  ql->SetDescription(f.Get<TEditState>("QL_E_Description").Text);
}
