#include "setup/devices/brillax3_interface_dialog.h"

#include <string>
#include <vector>

#include "dialogs/common/dialog_services.h"
#include "dialogs/common/form_registry.h"
#include "dialogs/common/string_table.h"
#include "setup/devices/dialog_rows.h"
#include "setup/devices/port_page.h"
#include "setup/devices/resource_add_dialogs.h"
#include "setup/devices/resource_data_dialogs.h"
#include "setup/devices/tavitel_resource_dialogs.h"
#include "setup/toolkit/form_building.h"
#include "setup/toolkit/key_helpers.h"
#include "setup/toolkit/reference_checks.h"
#include "setup/toolkit/reference_removals.h"
#include "setup/toolkit/taviset_string.h"
#include "setupmodel/client_setup.h"
#include "setupmodel/device_interfaces.h"
#include "setupmodel/edit/resource_edit.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/tours_cycles.h"
#include "setupmodel/video_resource.h"

namespace {

constexpr int kPollingStep = 100;

// What each kind's page and operations use.
struct TKindShape {
  const char* Sheet;
  const char* Caption;
  const char* List;
  const char* Add;
  const char* Remove;
  const char* Edit;
  const char* NewDialog;
  uint32_t DefaultName;
  const char* DataDialog;
  uint32_t RemoveQuestion;
};
constexpr TKindShape kShapes[TBrillax3IfDlg::kKinds] = {
    {"TS_VideoInputs", "Video inputs", "B3_LV_VideoInput", "VI_BT_Add", "VI_BT_Remove", "VI_BT_Edit",
     "TNewVideoInputDlg", DeviceText::VideoInputKind, "TBrillax3InputDataDlg", DeviceText::RemoveVideoInput},
    {"TS_VideoOutputs", "Video outputs", "B3_LV_VideoOutput", "VO_BT_Add", "VO_BT_Remove", "VO_BT_Edit",
     "TNewVideoOutputDlg", DeviceText::VideoOutputKind, "TBrillax3OutputDataDlg", DeviceText::RemoveVideoOutput},
    {"TS_DigitalInputs", "Digital inputs", "PI_LV_Inputs", "PI_BT_Add", "PI_BT_Remove", "PI_BT_Edit",
     "TNewInputContactDlg", DeviceText::DigitalInputKind, "TPhoenixInputDataDlg", DeviceText::RemoveDigitalInput},
    {"TS_DigitalOutputs", "Digital outputs", "PI_LV_Outputs", "PO_BT_Add", "PO_BT_Remove", "PO_BT_Edit",
     "TNewOutputContactDlg", DeviceText::DigitalOutputKind, "TPhoenixOutputDataDlg", DeviceText::RemoveDigitalOutput},
};

const std::vector<TListColumn> kColumns[TBrillax3IfDlg::kKinds] = {
    {{"Local ID", 60}, {"Global ID", 70}, {"Name", 110}, {"Description", 110}, {"Default tour", 90},
     {"React. Rescan", 85}, {"React. Setup", 80}, {"Sync detection", 90}},
    {{"Local ID", 60}, {"Global ID", 70}, {"Name", 140}, {"Description", 140}, {"Default Cycle", 100}},
    {{"Local ID", 60}, {"Global ID", 70}, {"Name", 120}, {"Description", 120}, {"Operation type", 110},
     {"RR", 30}, {"RS", 30}},
    {{"Local ID", 60}, {"Global ID", 70}, {"Name", 150}, {"Description", 150}},
};

// The controls of the sync failure detection that its box enables.
constexpr const char* kSyncControls[] = {"B3_SE_SyncChannel", "Label2", "B3_SE_PollingIntervall", "Label5", "Label6"};

TLabelState& Label(TFormState& f, const char* name, const char* parent, const char* caption, const char* control) {
  auto& label = AddCaptioned<TLabelState>(f, name, parent, caption);
  if (control) label.FocusControl = control;
  return label;
}

std::string NameOf(TRessource* object) { return object ? object->GetName() : std::string(); }

}  // namespace

TBrillax3IfDlg::TBrillax3IfDlg(const TFormRegistry* forms) : TFormPresenter("TBrillax3IfDlg"), m_forms(forms) {
  TFormState& f = Form();
  f.Caption = "RK4/RK6 interface settings";
  f.Border = TBorderStyle::Dialog;
  f.Position = TFormPosition::OwnerCenter;
  f.ClientWidth = 640;
  f.CancelButton = "B3_BT_Cancel";

  AddInterfaceHeader(f, "B3_", "RK4/RK6 interface settings");
  const char* general = "TC_GB_GeneralParameters";
  AddCaptioned<TCheckBoxState>(f, "B3_CB_SyncDetection", general, "Sync failure detection");
  Label(f, "Label2", general, "Sync channel:", "B3_SE_SyncChannel");
  auto& channel = f.Add<TSpinEditState>("B3_SE_SyncChannel", general);
  channel.MinValue = 1;
  channel.MaxValue = kMaxSyncChannel;
  channel.SetValue(1);
  auto& polling = f.Add<TPanelState>("B3_PN_Polling", general);
  polling.Layout = TLayout::Columns;
  Label(f, "Label5", "B3_PN_Polling", "Polling interval:", "B3_SE_PollingIntervall");
  auto& interval = f.Add<TSpinEditState>("B3_SE_PollingIntervall", "B3_PN_Polling");
  interval.MinValue = kPollingStep;
  interval.MaxValue = kMaxGlobalID;
  interval.Increment = kPollingStep;
  interval.SetValue(kPollingStep);
  Label(f, "Label6", "B3_PN_Polling", "ms", nullptr);

  f.Add<TPageControlState>(kPages);
  for (int k = 0; k < kKinds; ++k) AddPage(k);
  AddCaptioned<TTabSheetState>(f, "TabSheet_ComPort", kPages, "Port parameters");
  AddPortControls(f, "TabSheet_ComPort", true);
  BindPortControls(*this, m_port, true);

  f.Add<TPopupMenuState>("LvPopup");
  const char* entries[][2] = {{"B3_PU_Edit", "&Edit ..."}, {"B3_PU_Remove", "&Remove"}, {"N1", "-"},
                              {"B3_PU_Activate", "&Activate"}, {"B3_PU_Deactivate", "&Deaktivate"}};
  for (const auto& entry : entries) AddCaptioned<TMenuItemState>(f, entry[0], "LvPopup", entry[1]);

  AddCaptioned<TButtonState>(f, "B3_BT_Ok", "", "OK").ModalResult = ModalResult::Ok;
  AddCaptioned<TButtonState>(f, "B3_BT_Cancel", "", "Cancel").ModalResult = ModalResult::Cancel;
  f.ActiveControl = "B3_BT_Ok";

  m_pages.BindPageChange();
  m_pages.BindPopup("LvPopup", "B3_PU_Edit", "B3_PU_Remove", "B3_PU_Activate", "B3_PU_Deactivate");
  On("B3_CB_SyncDetection", TEventKind::Click, [this](TFormEvent&) { SyncDetectionClick(); });
  On("B3_BT_Ok", TEventKind::Click, [this](TFormEvent&) { Confirm(); });
  auto confirm = [this] { Confirm(); };
  BindEnterConfirms(*this, {"B3_E_Description", "B3_CB_Enabled"}, confirm);
  BindPortEnterConfirms(*this, true, confirm);
  InstallDialogKeyHandlers(*this);
}

void TBrillax3IfDlg::AddPage(int k) {
  TFormState& f = Form();
  const TKindShape& shape = kShapes[k];
  AddCaptioned<TTabSheetState>(f, shape.Sheet, kPages, shape.Caption);
  auto& list = f.Add<TListViewState>(shape.List, shape.Sheet);
  list.Columns = kColumns[k];
  list.MultiSelect = true;
  list.PopupMenu = "LvPopup";
  AddCaptioned<TButtonState>(f, shape.Add, shape.Sheet, "Add ...");
  AddCaptioned<TButtonState>(f, shape.Remove, shape.Sheet, "Remove");
  AddCaptioned<TButtonState>(f, shape.Edit, shape.Sheet, "Edit ...");
  On(shape.Add, TEventKind::Click, [this, k](TFormEvent&) { AddResourceRange(k); });
  On(shape.Remove, TEventKind::Click, [this, k](TFormEvent&) { RemoveSelectedResources(k); });
  On(shape.Edit, TEventKind::Click, [this, k](TFormEvent&) { EditSelected(k); });
  m_pages.AddPage({shape.List, shape.Remove, shape.Edit, [this, k] { AddResourceRange(k); },
                   [this, k] { EditSelected(k); }, [this, k] { RemoveSelectedResources(k); }, {}});
}

void TBrillax3IfDlg::SetInterface(CKC0_SO_Interface* iface) { m_iface = dynamic_cast<CBrillaxIIIInterface*>(iface); }

TRessourceList& TBrillax3IfDlg::LocalList(int k) {
  switch (k) {
    case VideoInputs: return m_iface->VideoInputs;
    case VideoOutputs: return m_iface->VideoOutputs;
    case DigitalInputs: return m_iface->InputContacts;
    default: return m_iface->OutputContacts;
  }
}

TRessourceList* TBrillax3IfDlg::GlobalList(int k) { return m_iface ? LocalList(k).Parent() : nullptr; }

void TBrillax3IfDlg::FormActivate() {
  if (!m_iface) return;
  TBusyCursor busy;
  DialogServices().ProcessMessages();
  TFormState& f = Form();
  ShowInterfaceHeader(f, "B3_", *m_iface);
  const bool sync = m_iface->SyncOutputNumber != 0;
  f.Get<TCheckBoxState>("B3_CB_SyncDetection").SetChecked(sync);
  f.Get<TSpinEditState>("B3_SE_SyncChannel").SetValue(sync ? m_iface->SyncOutputNumber : 1);
  f.Get<TSpinEditState>("B3_SE_PollingIntervall").SetValue(sync ? m_iface->SyncTestTime : kPollingStep);
  SyncDetectionClick();
  for (int k = 0; k < kKinds; ++k) RefreshResourceList(k, nullptr);
  m_port.Load(m_iface->Port());
  f.Get<TPageControlState>(kPages).ActivePage = 0;
  m_pages.PageChange();
}

void TBrillax3IfDlg::FormClose() {
  for (const TKindShape& shape : kShapes) Form().Get<TListViewState>(shape.List).Clear();
}

void TBrillax3IfDlg::SyncDetectionClick() {
  TFormState& f = Form();
  const bool on = f.Get<TCheckBoxState>("B3_CB_SyncDetection").Checked();
  for (const char* name : kSyncControls) f.FindControl(name)->Enabled = on;
}

void TBrillax3IfDlg::FillResourceItem(TListItem& item, int k) {
  auto& resource = *static_cast<TRessource*>(item.Data);
  switch (k) {
    case VideoInputs: {
      auto& input = static_cast<TVideoInput&>(resource);
      CCameraTour* tour = nullptr;
      input.GetDefaultTour(tour);
      ShowResourceColumns(item, input);
      item.SubItems.insert(item.SubItems.end(), {NameOf(tour), FlagText(input.GetReactionRescann()),
                                                 FlagText(input.GetReactionSetup()), FlagText(input.GetSyncDetection())});
      break;
    }
    case VideoOutputs: {
      auto& output = static_cast<TVideoOutput&>(resource);
      CMonitorCycle* cycle = nullptr;
      output.GetDefaultCycle(cycle);
      ShowResourceColumns(item, output);
      item.SubItems.push_back(NameOf(cycle));
      break;
    }
    case DigitalInputs: ShowInputContact(item, static_cast<TInputContact&>(resource)); break;
    default: ShowOutputContact(item, static_cast<TOutputContact&>(resource)); break;
  }
}

void TBrillax3IfDlg::RefreshResourceList(int k, TRessource* select) {
  if (!m_iface) return;
  TListViewState& list = m_pages.List(k);
  TRessourceList& local = LocalList(k);
  std::vector<TRessource*> resources;
  {
    TRessourceListLock lock(local);
    for (int32_t i = local.First(); i >= 0; i = local.Next(i)) resources.push_back(local.At(i));
  }
  list.BeginUpdate();
  list.Clear();
  TListItem* chosen = nullptr;
  for (size_t n = 0; n < resources.size(); ++n) {
    // The program stays responsive while long lists fill.
    if (n % 100 == 0) DialogServices().ProcessMessages();
    TListItem& item = list.Add();
    item.Data = resources[n];
    FillResourceItem(item, k);
    if (!chosen && (select == nullptr || resources[n] == select)) chosen = &item;
  }
  if (chosen) list.SelectOnly(chosen);
  list.EndUpdate();
}

TRessource* TBrillax3IfDlg::NewResource(int k, int32_t localId, int32_t globalId, const std::string& name) {
  switch (k) {
    case VideoInputs: return new TVideoInput(m_iface, localId, globalId, name, name, true, true, 1, true, 0);
    case VideoOutputs: return new TVideoOutput(m_iface, localId, globalId, name, name, true);
    case DigitalInputs: return new TInputContact(m_iface, localId, globalId, name, name, true, true, true, 3);
    default: return new TOutputContact(m_iface, localId, globalId, name, name, true, 1000, 2000, 1);
  }
}

void TBrillax3IfDlg::AddResourceRange(int k) {
  TRessourceList* global = GlobalList(k);
  auto* dialog = m_forms ? m_forms->FindAs<TNewResourceDlg>(kShapes[k].NewDialog) : nullptr;
  if (!global || !dialog) return;
  dialog->Fill(1, 1, TRessourceListEdit::NextGlobalID(*global), TaviSetString(kShapes[k].DefaultName), "");
  if (DialogServices().ShowModal(*dialog) != ModalResult::Ok) return m_pages.FocusList(k);
  {
    TBusyCursor busy;
    DialogServices().ProcessMessages();
    const int count = dialog->Count();
    int64_t g = dialog->PGlobalID();
    const int from = dialog->From();
    const int top = dialog->Form().Get<TSpinEditState>("From").MaxValue;
    const std::string prefix = dialog->Name1();
    const std::string suffix = dialog->Name2();
    auto name = [&] { return prefix + std::to_string(g) + suffix; };
    TRessourceList& local = LocalList(k);
    TRessource* first = nullptr;
    for (int i = 0; i < count && from + i <= top; ++i) {
      while (g <= kMaxGlobalID && (!TRessourceListEdit::IsGlobalIDFree(*global, static_cast<int32_t>(g)) ||
                                   !TRessourceListEdit::IsNameFree(*global, name())))
        ++g;
      // No global id is left.
      if (g > kMaxGlobalID) break;
      if (local.FindByLocalID(m_iface->GetUserID(), from + i)) continue;
      TRessource* resource = NewResource(k, from + i, static_cast<int32_t>(g), name());
      if (!local.Add(resource)) {
        resource->Release();
      } else if (!first) {
        first = resource;
      }
      ++g;
    }
    RefreshResourceList(k, first);
  }
  m_pages.FocusList(k);
}

void TBrillax3IfDlg::EditSelected(int k) {
  TListViewState& list = m_pages.List(k);
  TListItem* first = list.Selected();
  auto* dialog = m_forms ? m_forms->FindAs<TResourceDataDlg>(kShapes[k].DataDialog) : nullptr;
  if (first && first->Data && dialog) {
    dialog->Edit(static_cast<TRessource*>(first->Data), &list);
    if (DialogServices().ShowModal(*dialog) == ModalResult::Ok) {
      for (TListItem* item : SelectedItems(list)) FillResourceItem(*item, k);
    }
  }
  m_pages.FocusList(k);
}

int TBrillax3IfDlg::CheckRemoval(int k, TRessource& resource) {
  CServerSetupObject& setup = *m_iface->GetSetup();
  int answer = ModalResult::Yes;
  switch (k) {
    case VideoInputs:
      answer = CheckVideoInputInRightProfiles(setup, &resource, nullptr, nullptr);
      if (answer == ModalResult::Yes) answer = CheckVideoInputReferences(setup, static_cast<TVideoInput*>(&resource));
      break;
    case VideoOutputs:
      answer = CheckVideoOutputInProfiles(setup, &resource, nullptr, nullptr);
      if (answer == ModalResult::Yes) answer = CheckVideoOutputReferences(setup, static_cast<TVideoOutput*>(&resource));
      break;
    case DigitalOutputs: answer = CheckOutputContactInProfiles(setup, &resource, nullptr, nullptr); break;
    default: break;
  }
  return answer;
}

void TBrillax3IfDlg::Remove(int k, TRessource& resource) {
  CServerSetupObject& setup = *m_iface->GetSetup();
  switch (k) {
    case VideoInputs: RemoveVideoInputReferences(setup, static_cast<TVideoInput*>(&resource)); break;
    case VideoOutputs: RemoveVideoOutputReferences(setup, static_cast<TVideoOutput*>(&resource)); break;
    case DigitalInputs: RemoveInputContact(setup, static_cast<TInputContact*>(&resource)); break;
    default: RemoveOutputContactReferences(setup, static_cast<TOutputContact*>(&resource)); break;
  }
}

void TBrillax3IfDlg::RemoveSelectedResources(int k) {
  if (!m_iface || !m_iface->GetSetup()) return;
  auto resource = [](TListItem& item) -> TRessource& { return *static_cast<TRessource*>(item.Data); };
  m_pages.RemoveSelected(
      k,
      [k, resource](TListItem& item) {
        TRessource& r = resource(item);
        return FormatText(TaviSetString(kShapes[k].RemoveQuestion), {r.GetName(), std::to_string(r.GetGlobalID())});
      },
      [this, k, resource](TListItem& item) { return CheckRemoval(k, resource(item)); },
      [this, k, resource](TListItem& item) { Remove(k, resource(item)); });
}

void TBrillax3IfDlg::Confirm() {
  if (!m_iface || !AcceptAnyItem(this, 0)) return KeepOpen();
  const TFormState& f = Form();
  const bool active = f.Get<TCheckBoxState>("B3_CB_Enabled").Checked();
  if (!AcceptPortInput(*this, m_port, *m_iface, active, kPages, kPortPage)) return;
  m_port.Store(m_iface->Port());
  m_iface->SyncOutputNumber =
      f.Get<TCheckBoxState>("B3_CB_SyncDetection").Checked() ? SpinValueOf(f, "B3_SE_SyncChannel") : 0;
  m_iface->SyncTestTime = SpinValueOf(f, "B3_SE_PollingIntervall");
  m_iface->SetEnabled(active);
  m_iface->SetDescription(f.Get<TEditState>("B3_E_Description").Text);
}
