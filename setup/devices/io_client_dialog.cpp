/*
 * Shows one I/O client for editing and carries out the work on its interfaces. The constructor
 * only builds the controls and ties events to methods; each action asks for the current client
 * anew, so the form keeps no pointer to it. Activation copies the client's fields into the
 * controls, and Refresh fills the interface list and the four resource lists, whose items carry
 * plain pointers into the setup model. Adding, removing and activating interfaces change the model
 * at once, while the general fields wait for Confirm.
 */
#include "setup/devices/io_client_dialog.h"

#include <memory>
#include <string>

#include "dialogs/common/form_registry.h"
#include "setup/devices/client_helpers.h"
#include "setup/devices/interface_dialog.h"
#include "setup/devices/list_dialog_support.h"
#include "setup/devices/new_entry_dialog.h"
#include "setup/devices/resource_data_dialogs.h"
#include "setup/toolkit/current_setup.h"
#include "setup/toolkit/dialog_manager.h"
#include "setup/toolkit/key_helpers.h"
#include "setup/toolkit/list_view_and_buttons.h"
#include "setup/toolkit/message_dialogs.h"
#include "setup/toolkit/reference_checks.h"
#include "setup/toolkit/reference_removals.h"
#include "setupmodel/client_setup.h"
#include "setupmodel/device_interfaces.h"
#include "setupmodel/phoenix_interface.h"
#include "setupmodel/server_setup.h"

namespace {

constexpr const char* kInterfaceList = "TC_LV_InterfaceView";
constexpr const char* kResourceLabels[4] = {"Video input list:", "Video output list:", "Input contact list:",
                                            "Output contact list:"};
// The position is the resource kind k used throughout: it has to agree with the labels above, with
// kResourceLists and with the order of the setup's lists in Refresh.
constexpr const char* kDataDialogs[4] = {"TBrillax3InputDataDlg", "TBrillax3OutputDataDlg", "TPhoenixInputDataDlg",
                                         "TPhoenixOutputDataDlg"};
// The general fields in which Enter confirms the dialog.
constexpr const char* kConfirmingFields[] = {"TC_E_Description", "TC_CB_Enabled", "TC_CB_Synchronisation",
                                             "TC_CB_Virtual", "TC_E_ComPorts"};

// Used for filling a list and for updating a row after an edit, so it replaces the sub items
// instead of appending to them.
void ShowResource(TListItem& item, TRessource& resource) {
  item.Caption = std::to_string(resource.GetGlobalID());
  item.SubItems = {resource.GetName()};
  item.Data = &resource;
}

TListViewState& AddReportList(TFormState& f, const char* name, const char* parent, TBounds bounds) {
  auto& list = f.Add<TListViewState>(name, parent);
  list.Bounds = bounds;
  return list;
}

}  // namespace

// A type can be creatable and still have no dialog: INTERFACE_FRENZO and INTERFACE_BRILLAX2 end in
// the default case, and editing them then only refreshes the lists.
const char* InterfaceDialogName(int32_t type) {
  switch (type) {
    case INTERFACE_TAVICOM: return "TTaviComIfDlg";
    case INTERFACE_HVX: return "TTaviHVXIfDlg";
    case INTERFACE_TAVITEL: return "TTaviTelIfDlg";
    case INTERFACE_PHOENIX: return "TPhoenixIfDlg";
    case INTERFACE_RAW: return "TRAWIfDlg";
    case INTERFACE_BRILLAX3: return "TBrillax3IfDlg";
    case INTERFACE_QL40: return "TQL40IfDlg";
    case INTERFACE_QLT: return "TQLTIfDlg";
    default: return nullptr;
  }
}

TTaviIOClientConfigDlg::TTaviIOClientConfigDlg(const TFormRegistry* forms)
    : TFormPresenter("TTaviIOClientConfigDlg"), m_forms(forms) {
  TFormState& f = Form();
  f.Caption = "Client TaviIO";
  f.Border = TBorderStyle::Dialog;
  f.Position = TFormPosition::OwnerCenter;
  f.Layout = TLayout::Absolute;
  f.ClientWidth = 640;
  f.ClientHeight = 560;
  f.CancelButton = "TC_BT_Cancel";

  auto& general = f.Add<TGroupBoxState>("TC_GB_GeneralParameters");
  general.Caption = " Client ";
  general.Layout = TLayout::Absolute;
  general.Bounds = {8, 8, 624, 112};
  auto label = [&f](const char* name, const char* parent, const char* caption, TBounds bounds) -> TLabelState& {
    auto& l = f.Add<TLabelState>(name, parent);
    l.Caption = caption;
    l.Bounds = bounds;
    return l;
  };
  label("TC_L_Name", "TC_GB_GeneralParameters", "Name:", {12, 24, 80, 17}).FocusControl = "TC_E_Name";
  auto& name = f.Add<TEditState>("TC_E_Name", "TC_GB_GeneralParameters");
  name.ReadOnly = true;
  name.Bounds = {100, 20, 200, 24};
  label("TC_L_Description", "TC_GB_GeneralParameters", "Description:", {12, 52, 80, 17}).FocusControl =
      "TC_E_Description";
  f.Add<TEditState>("TC_E_Description", "TC_GB_GeneralParameters").Bounds = {100, 48, 200, 24};
  auto& enabled = f.Add<TCheckBoxState>("TC_CB_Enabled", "TC_GB_GeneralParameters");
  enabled.Caption = "Active";
  enabled.Bounds = {100, 78, 90, 22};
  auto& isVirtual = f.Add<TCheckBoxState>("TC_CB_Virtual", "TC_GB_GeneralParameters");
  isVirtual.Caption = "Virtual";
  isVirtual.Bounds = {200, 78, 90, 22};
  // The COM port count is shown nowhere and never written.
  label("TC_L_ComPorts", "TC_GB_GeneralParameters", "Maximum number of COM-ports:", {320, 24, 180, 17}).Visible =
      false;
  auto& ports = f.Add<TEditState>("TC_E_ComPorts", "TC_GB_GeneralParameters");
  ports.Bounds = {510, 20, 60, 24};
  ports.Visible = false;
  auto& portsUpDown = f.Add<TSpinEditState>("TC_UD_MaxNumComPorts", "TC_GB_GeneralParameters");
  portsUpDown.MinValue = 0;
  portsUpDown.MaxValue = 32;
  portsUpDown.Bounds = {572, 20, 40, 24};
  portsUpDown.Visible = false;
  auto& sync = f.Add<TCheckBoxState>("TC_CB_Synchronisation", "TC_GB_GeneralParameters");
  sync.Caption = "Synchronization:";
  sync.Bounds = {320, 50, 140, 22};
  label("TC_L_Intervall", "TC_GB_GeneralParameters", "Interval:", {320, 82, 60, 17}).FocusControl = "TC_SE_Intervall";
  auto& interval = f.Add<TSpinEditState>("TC_SE_Intervall", "TC_GB_GeneralParameters");
  interval.MinValue = 1;
  interval.MaxValue = 1000;
  interval.SetValue(24);
  interval.Bounds = {390, 78, 80, 24};
  label("TC_L_Hours", "TC_GB_GeneralParameters", "h", {476, 82, 20, 17});

  auto& interfaces = f.Add<TGroupBoxState>("GroupBox2");
  interfaces.Caption = "Interfaces:";
  interfaces.Layout = TLayout::Absolute;
  interfaces.Bounds = {8, 126, 624, 150};
  auto& ifList = AddReportList(f, kInterfaceList, "GroupBox2", {12, 20, 500, 120});
  ifList.Columns = {{"Name", 300}, {"Port-Nr", 150}};
  ifList.PopupMenu = "TC_PU_InterfaceList";
  const char* buttons[][2] = {{"TC_BT_Add", "Add ..."}, {"TC_BT_Remove", "Remove"}, {"TC_BT_Edit", "Edit ..."}};
  for (int i = 0; i < 3; ++i) {
    auto& b = f.Add<TButtonState>(buttons[i][0], "GroupBox2");
    b.Caption = buttons[i][1];
    b.Bounds = {524, 20 + i * 32, 88, 25};
  }
  f.Add<TPopupMenuState>("TC_PU_InterfaceList");
  const char* entries[][2] = {{"TC_PU_EditInterface", "&Edit ..."},
                              {"TC_PU_RemoveInterface", "&Remove"},
                              {"Activate1", "&Activate"},
                              {"Deactivate1", "&Deactivate"}};
  for (const auto& entry : entries) f.Add<TMenuItemState>(entry[0], "TC_PU_InterfaceList").Caption = entry[1];

  auto& resources = f.Add<TGroupBoxState>("GroupBox1");
  resources.Caption = "Global TaviIO resources";
  resources.Layout = TLayout::Absolute;
  resources.Bounds = {8, 282, 624, 236};
  for (int k = 0; k < 4; ++k) {
    // The four lists stand in two columns and two rows. Kind 3 gets left 12 + 306 = 318 and top 20
    // + 108 = 128.
    const int left = 12 + (k % 2) * 306;
    const int top = 20 + (k / 2) * 108;
    label((std::string("TC_L_") + std::to_string(k)).c_str(), "GroupBox1", kResourceLabels[k], {left, top, 200, 17})
        .FocusControl = kResourceLists[k];
    auto& list = AddReportList(f, kResourceLists[k], "GroupBox1", {left, top + 20, 294, 82});
    list.Columns = {{"Global ID", 80}, {"Name", 190}};
    // The list calls back into the dialog for each comparison, so a change of SortColumns or
    // SortAscending shows only after the next AlphaSort.
    list.Compare = [this, k](const TListItem& a, const TListItem& b) { return CompareResources(k, a, b); };
    On(kResourceLists[k], TEventKind::DoubleClick, [this, k](TFormEvent&) { OpenResource(k); });
    On(kResourceLists[k], TEventKind::ColumnClick, [this, k](TFormEvent& e) { SortResources(k, e.Index); });
    // Enter opens: the video input list takes it as a character, the others as a key.
    if (k == 0) {
      On(kResourceLists[k], TEventKind::KeyPress, [this](TFormEvent& e) {
        if (e.Key != KeyChar::Return) return;
        // Clearing the key marks Enter as used, so that it does not act a second time on the form.
        e.Key = 0;
        OpenResource(0);
      });
    } else {
      On(kResourceLists[k], TEventKind::KeyDown, [this, k](TFormEvent& e) {
        if (e.Key != VirtualKey::Return) return;
        e.Key = 0;
        OpenResource(k);
      });
    }
  }

  auto& ok = f.Add<TButtonState>("TC_BT_Ok");
  ok.Caption = "OK";
  ok.ModalResult = ModalResult::Ok;
  ok.Bounds = {472, 526, 75, 25};
  auto& cancel = f.Add<TButtonState>("TC_BT_Cancel");
  cancel.Caption = "Cancel";
  cancel.ModalResult = ModalResult::Cancel;
  cancel.Bounds = {557, 526, 75, 25};

  On("TC_BT_Add", TEventKind::Click, [this](TFormEvent&) { AddInterfaceClick(); });
  On("TC_BT_Edit", TEventKind::Click, [this](TFormEvent&) { EditInterfaceClick(); });
  On("TC_PU_EditInterface", TEventKind::Click, [this](TFormEvent&) { EditInterfaceClick(); });
  On("TC_BT_Remove", TEventKind::Click, [this](TFormEvent&) { RemoveInterfaceClick(); });
  On("TC_PU_RemoveInterface", TEventKind::Click, [this](TFormEvent&) { RemoveInterfaceClick(); });
  On("Activate1", TEventKind::Click, [this](TFormEvent&) { Activate(true); });
  On("Deactivate1", TEventKind::Click, [this](TFormEvent&) { Activate(false); });
  On("TC_BT_Ok", TEventKind::Click, [this](TFormEvent&) { Confirm(); });
  On("TC_CB_Synchronisation", TEventKind::Click, [this](TFormEvent&) { UpdateControls(); });
  On(kInterfaceList, TEventKind::SelectItem, [this](TFormEvent&) { UpdateControls(); });
  On(kInterfaceList, TEventKind::KeyDown, [this](TFormEvent& e) { InterfaceKeyDown(e); });
  On(kInterfaceList, TEventKind::DoubleClick, [this](TFormEvent& e) { InterfaceDoubleClick(e.Index); });
  for (const char* field : kConfirmingFields) {
    On(field, TEventKind::KeyPress, [this, field](TFormEvent& e) {
      if (e.Key != KeyChar::Return) {
        // Keys other than Enter pass unchanged in the other fields; only the port count goes
        // through the digit filter.
        if (std::string(field) == "TC_E_ComPorts") FilterDigitKey(e.Key);
        return;
      }
      e.Key = 0;
      // Set before Confirm runs, so that its KeepOpen, when the input is refused, comes after this
      // result and not before it. The OK button gets the same order from its own ModalResult and
      // Click handler.
      Form().ModalResult = ModalResult::Ok;
      Confirm();
    });
  }
  InstallDialogKeyHandlers(*this);
}

// Null both when there is no current client and when it is of another type, so one test in each
// caller covers the two cases.
CTIO_SO_Client* TTaviIOClientConfigDlg::Client() const { return dynamic_cast<CTIO_SO_Client*>(CurrentIOClient()); }

// Only the first selected item counts, and a null answer means nothing is selected. The pointer is
// borrowed from the list item; whoever may cause the interface to be removed has to hold a
// reference of its own.
CKC0_SO_Interface* TTaviIOClientConfigDlg::SelectedInterface() const {
  const TListItem* item = Form().Get<TListViewState>(kInterfaceList).Selected();
  return item ? static_cast<CKC0_SO_Interface*>(item->Data) : nullptr;
}

void TTaviIOClientConfigDlg::FormActivate() {
  CTIO_SO_Client* client = Client();
  if (!client) return;
  DialogServices().ProcessMessages();  // the form paints before the lists fill
  TFormState& f = Form();
  f.Get<TEditState>("TC_E_Name").Text = client->GetName();
  f.Get<TEditState>("TC_E_Description").Text = client->GetDescription();
  f.Get<TEditState>("TC_E_ComPorts").Text = std::to_string(client->MaxComPorts);
  f.Get<TSpinEditState>("TC_UD_MaxNumComPorts").SetValue(client->MaxComPorts);
  f.Get<TCheckBoxState>("TC_CB_Enabled").SetChecked(client->IsEnabled());
  f.Get<TCheckBoxState>("TC_CB_Virtual").SetChecked(client->IsVirtual());
  f.Get<TCheckBoxState>("TC_CB_Synchronisation").SetChecked(client->Synchronisation);
  f.Get<TSpinEditState>("TC_SE_Intervall").SetValue(client->Intervall);
  // Comes before the selection and focus below, which depend on whether the client has interfaces
  // at all.
  Refresh(nullptr);
  auto& list = f.Get<TListViewState>(kInterfaceList);
  if (list.Count() > 0) {
    list.SelectOnly(&list.Item(0));
    f.ActiveControl = kInterfaceList;
  } else {
    // Without interfaces there is nothing to select, so the focus starts in the general fields.
    f.ActiveControl = "TC_CB_Enabled";
  }
  // Runs last because it derives the enabled state of the controls from the synchronization box
  // and the selection, both set just before.
  UpdateControls();
}

// Rebuilds all five lists from the model. Items from before the call are gone afterwards, so
// callers pass the interface to select and must not keep a TListItem pointer across it.
void TTaviIOClientConfigDlg::Refresh(CKC0_SO_Interface* select) {
  CTIO_SO_Client* client = Client();
  if (!client) return;
  DialogServices().SetBusyCursor(true);
  TFormState& f = Form();
  auto& ifList = f.Get<TListViewState>(kInterfaceList);
  // Each BeginUpdate here has its EndUpdate at the end. A new early return between them would
  // leave the lists frozen and the busy cursor on.
  ifList.BeginUpdate();
  TListViewState* lists[4];
  for (int k = 0; k < 4; ++k) {
    lists[k] = &f.Get<TListViewState>(kResourceLists[k]);
    lists[k]->BeginUpdate();
    lists[k]->Clear();
  }
  ifList.Clear();
  TListItem* chosen = nullptr;
  CKC0_SO_InterfaceList& interfaces = client->Interfaces();
  // First and Next take no position, so the list itself keeps the place of the walk; the loop body
  // must not start another walk over the same list.
  for (CKC0_SO_Interface* iface = interfaces.First(); iface; iface = interfaces.Next()) {
    TListItem& item = ifList.Add();
    item.Caption = iface->GetName();
    item.SubItems = {iface->ConnectionText()};
    item.Data = iface;
    ShowItemEnabled(item, iface->IsEnabled());
    // Without a wish the first interface is chosen. If the wished one is no longer in the list,
    // chosen stays null and nothing is selected here.
    if (!chosen && (select == nullptr || iface == select)) chosen = &item;
  }
  if (chosen) {
    ifList.SelectOnly(chosen);
    ifList.MakeVisible(chosen);
  }
  // A client without a setup still shows its interfaces; only the resource lists stay empty.
  if (CServerSetupObject* setup = client->GetSetup()) {
    TRessourceList* globals[4] = {&setup->VideoInputs(), &setup->VideoOutputs(), &setup->InputContacts(),
                                  &setup->OutputContacts()};
    for (int k = 0; k < 4; ++k) {
      // Held for the whole walk over this one list and released before the next kind's list is
      // locked, so two resource locks are not held here together.
      TRessourceListLock lock(*globals[k]);
      for (int32_t i = globals[k]->First(); i >= 0; i = globals[k]->Next(i)) {
        TRessource* r = globals[k]->At(i);
        auto* owner = dynamic_cast<CKC0_SO_Interface*>(r->GetOwner());
        // The setup's lists hold the resources of all clients. One is shown only if its owner is
        // an interface and that interface belongs to this client; a resource with no owner or an
        // owner of another type is passed over.
        if (!owner || owner->GetClient() != client) continue;
        TListItem& item = lists[k]->Add();
        ShowResource(item, *r);
        ShowItemEnabled(item, r->IsEnabled());
      }
    }
  }
  for (TListViewState* list : lists) list->EndUpdate();
  ifList.EndUpdate();
  DialogServices().SetBusyCursor(false);
}

// Brings buttons, menu entries and the interval field into line with the current state. It changes
// no data and can be called at any time; the methods that rebuild the list call it after their
// Refresh.
void TTaviIOClientConfigDlg::UpdateControls() {
  TFormState& f = Form();
  // The interval keeps its value while the field is disabled, and Confirm still stores it.
  f.Get<TSpinEditState>("TC_SE_Intervall").Enabled = f.Get<TCheckBoxState>("TC_CB_Synchronisation").Checked();
  const bool selected = SelectedInterface() != nullptr;
  f.Get<TButtonState>("TC_BT_Remove").Enabled = selected;
  f.Get<TMenuItemState>("TC_PU_RemoveInterface").Enabled = selected;
  f.Get<TButtonState>("TC_BT_Edit").Enabled = selected;
  f.Get<TMenuItemState>("TC_PU_EditInterface").Enabled = selected;
}

void TTaviIOClientConfigDlg::AddInterfaceClick() {
  CTIO_SO_Client* client = Client();
  if (!client) return;
  CServerSetupObject* setup = client->GetSetup();
  auto dialog = std::make_unique<TTQX_DlgNewUser>(LastInterfaceType, true, DeviceText::NewInterface,
                                                  setup ? &setup->Users() : nullptr);
  OfferIOInterfaceTypes(dialog.get());
  // The reference is taken before the move below. Moving the pointer hands over ownership but
  // leaves the dialog where it is, so entry stays good while the manager holds the form.
  TTQX_DlgNewUser& entry = *dialog;
  CQX_DialogManager manager(std::move(dialog));
  if (manager.ShowModal() != ModalResult::Ok) return;
  // Remembered as soon as the dialog is confirmed, so the next new interface proposes this type
  // even if the steps below refuse this one.
  LastInterfaceType = entry.ChosenType;
  const int32_t type = entry.ChosenType;
  const std::string name = entry.EnteredName();
  // Type and name were copied out above because the form leaves the manager here; entry must not
  // be used after this line.
  manager.SetForm(nullptr);
  // Tested before the interface is created, so a refusal leaves nothing to release.
  if (type == INTERFACE_PHOENIX && HasPhoenixInterface(*client)) {
    InfoDialogById(0, DeviceText::OnePhoenixOnly, 0, ButtonsOK, 0);
    return;
  }
  CKC0_SO_Interface* iface = CreateNewIOInterface(*client, type, name, client->MaxComPorts);
  auto& list = Form().Get<TListViewState>(kInterfaceList);
  // A type that CreateNewIOInterface does not know adds nothing and gives no message; the
  // selection is only narrowed to its first item.
  if (!iface) {
    if (TListItem* focused = list.Selected()) list.SelectOnly(focused);
    Form().ActiveControl = kInterfaceList;
    return;
  }
  // Refresh gets the new interface so that its row ends up selected. When the list refuses it, the
  // only reference is still held here and has to be released.
  if (AddInterface(client->Interfaces(), iface)) {
    Refresh(iface);
  } else {
    InfoDialogById(0, DeviceText::InterfaceExists, 0, ButtonsOK, 0);
    iface->Release();
  }
  UpdateControls();
}

void TTaviIOClientConfigDlg::EditInterfaceClick() {
  CKC0_SO_Interface* iface = SelectedInterface();
  if (!iface) return;
  const char* name = InterfaceDialogName(iface->GetInterfaceType());
  TFormPresenter* form = name && m_forms ? m_forms->Find(name) : nullptr;
  // A cast from null gives null, so this one test covers a type without a dialog, a missing
  // registry, an unregistered name and a form that is not an interface dialog.
  if (auto* dialog = dynamic_cast<IInterfaceDialog*>(form)) {
    // The interface has to be handed over before the form is shown, since the form serves one
    // interface after another and would otherwise open with the previous one.
    dialog->SetInterface(iface);
    DialogServices().ShowModal(*form);
  }
  // Done whatever the dialog answered: dialogs such as TBrillax3IfDlg can add and remove resources
  // while they are open, so the resource lists may have changed even without OK.
  Refresh(iface);
  Form().ActiveControl = kInterfaceList;
  UpdateControls();
}

// Answers true only when the interface has been taken out of the setup; the caller deletes the row
// on that answer. The type decides which questions are asked first and how the interface's
// resources are taken along. The caller must hold a reference, because the removal may drop the
// setup's own.
bool TTaviIOClientConfigDlg::RemoveByType(CKC0_SO_Interface& iface) {
  CTIO_SO_Client* client = Client();
  CServerSetupObject* setup = client ? client->GetSetup() : nullptr;
  if (!setup) return false;
  // Cancel and No both keep the interface; any other answer lets the removal go on.
  const auto kept = [](int answer) { return answer == ModalResult::Cancel || answer == ModalResult::No; };
  int answer = ModalResult::Yes;
  switch (iface.GetInterfaceType()) {
    case INTERFACE_TAVICOM:
    case INTERFACE_HVX:
    case INTERFACE_RAW:
    case INTERFACE_QLT: {
      // The setup's users before the client's interfaces (setupmodel/lock_order.h).
      CAutoLock<CUserList> users(setup->Users());
      CAutoLock<CUserList> lock(client->Interfaces());
      // Taken out on the spot with both locks held and no further question, since these types have
      // no check of profiles here.
      TakeInterfaceOut(*setup, &iface);
      return true;
    }
    case INTERFACE_TAVITEL:
      DialogServices().SetBusyCursor(true);
      RemoveTaviTelInterface(*setup, dynamic_cast<CTaviTelInterface*>(&iface));
      DialogServices().SetBusyCursor(false);
      return true;
    case INTERFACE_PHOENIX: {
      auto* phoenix = dynamic_cast<CPhoenixInterface*>(&iface);
      if (kept(CheckPhoenixInterfaceInProfiles(*setup, phoenix))) return false;
      DialogServices().SetBusyCursor(true);
      RemovePhoenixInterface(*setup, phoenix);
      DialogServices().SetBusyCursor(false);
      return true;
    }
    case INTERFACE_BRILLAX3: {
      auto* brillax = dynamic_cast<CBrillaxIIIInterface*>(&iface);
      answer = CheckInterfaceInProfiles(*setup, brillax);
      if (kept(answer)) return false;
      // YesToAll to the profile check also answers the reference check, which is then skipped.
      // After a plain Yes it is asked, and a No there still keeps the interface.
      if (answer != ModalResult::YesToAll && kept(CheckInterfaceReferences(*setup, brillax))) return false;
      DialogServices().SetBusyCursor(true);
      RemoveInterfaceWithResources(*setup, brillax);
      DialogServices().SetBusyCursor(false);
      return true;
    }
    case INTERFACE_QL40: {
      auto* ql40 = dynamic_cast<CQL40Interface*>(&iface);
      if (kept(CheckQL40InterfaceInProfiles(*setup, ql40))) return false;
      DialogServices().SetBusyCursor(true);
      RemoveQL40Interface(*setup, ql40);
      DialogServices().SetBusyCursor(false);
      return true;
    }
    default:
      // Types without a removal of their own, INTERFACE_BRILLAX2 for example, get a message and
      // stay.
      MessageDialogById(TMessageType::None, 0, DeviceText::NotImplemented, 0, ButtonsOK, 0);
      return false;
  }
}

void TTaviIOClientConfigDlg::RemoveInterfaceClick() {
  CKC0_SO_Interface* iface = SelectedInterface();
  if (!iface) return;
  if (ConfirmDialogById(0, DeviceText::RemoveInterface, 0, ButtonsYesNo, 0) != ModalResult::Yes) return;
  auto& list = Form().Get<TListViewState>(kInterfaceList);
  TListItem* item = list.FindData(iface);
  // Keeps the object alive through RemoveByType, which may give up the setup's last reference
  // while still working with it. The matching Release follows once the row is gone.
  iface->AddRef();
  // The row has to go before SelectedInterface is asked below; otherwise it could answer with the
  // interface just removed and pass it to Refresh.
  if (RemoveByType(*iface) && item) list.Delete(*item);
  iface->Release();
  Form().ActiveControl = kInterfaceList;
  // If the removal was declined this is still the same interface. After a removal it is whatever
  // the list now has selected, and with null Refresh takes the first one.
  CKC0_SO_Interface* selected = SelectedInterface();
  Refresh(selected);
  UpdateControls();
}

void TTaviIOClientConfigDlg::Activate(bool active) {
  CKC0_SO_Interface* iface = SelectedInterface();
  if (!iface) return;
  TListItem* item = Form().Get<TListViewState>(kInterfaceList).FindData(iface);
  // Only switching on is checked, so an interface can be switched off whatever its port. Phoenix
  // interfaces are left out of the port test.
  if (active && iface->GetInterfaceType() != INTERFACE_PHOENIX && iface->IsComPortUsed(iface->ComPortNumber())) {
    InfoDialogById(0, DeviceText::PortInUse, 0, ButtonsOK, 0);
    return;
  }
  // Written to the interface directly and shown in its row, without waiting for OK.
  iface->SetEnabled(active);
  if (item) ShowItemEnabled(*item, active);
}

// Insert works without a selection. Delete and Enter with nothing selected return early and leave
// the key as it is, as do other keys, so the form can still handle them.
void TTaviIOClientConfigDlg::InterfaceKeyDown(TFormEvent& event) {
  const bool selected = SelectedInterface() != nullptr;
  switch (event.Key) {
    case VirtualKey::Insert: AddInterfaceClick(); break;
    case VirtualKey::Delete:
      if (!selected) return;
      RemoveInterfaceClick();
      break;
    case VirtualKey::Return:
      if (!selected) return;
      EditInterfaceClick();
      break;
    default: return;
  }
  event.Key = 0;
}

void TTaviIOClientConfigDlg::InterfaceDoubleClick(int index) {
  // A negative index means that no item was hit, and the double click then adds an interface.
  if (index < 0) return AddInterfaceClick();
  if (SelectedInterface()) EditInterfaceClick();
}

// Unlike EditInterfaceClick this does not rebuild the lists, so item stays usable after the dialog
// and only its row is rewritten.
void TTaviIOClientConfigDlg::OpenResource(int k) {
  auto& list = Form().Get<TListViewState>(kResourceLists[k]);
  TListItem* item = list.Selected();
  if (!item || !item->Data || !m_forms) return;
  auto* resource = static_cast<TRessource*>(item->Data);
  auto* dialog = m_forms->FindAs<TResourceDataDlg>(kDataDialogs[k]);
  if (!dialog) return;
  // The dialog gets the list as well as the resource, and both must be set before it is shown.
  dialog->Edit(resource, &list);
  if (DialogServices().ShowModal(*dialog) == ModalResult::Ok) ShowItemEnabled(*item, resource->IsEnabled());
  ShowResource(*item, *resource);
  // Goes back to sorting by global id, keeping the direction, since the edit may have changed the
  // id or name that the row was placed by.
  SortColumns[static_cast<size_t>(k)] = 0;
  list.AlphaSort();
}

void TTaviIOClientConfigDlg::SortResources(int k, int column) {
  SortColumns[static_cast<size_t>(k)] = column;
  // The direction turns with each click, even when the column changes. From ascending by id, a
  // click on the name column gives names in descending order, and a second click ascending.
  SortAscending[static_cast<size_t>(k)] = !SortAscending[static_cast<size_t>(k)];
  auto& list = Form().Get<TListViewState>(kResourceLists[k]);
  list.AlphaSort();
  if (TListItem* selected = list.Selected()) list.MakeVisible(selected);
}

int TTaviIOClientConfigDlg::CompareResources(int k, const TListItem& a, const TListItem& b) const {
  const int column = SortColumns[static_cast<size_t>(k)];
  int result = 0;
  if (column == 0) {
    // Ids are compared as numbers from the resource, not as caption text, which would put 10
    // before 9. An item without a resource counts as id 0.
    const auto* ra = static_cast<const TRessource*>(a.Data);
    const auto* rb = static_cast<const TRessource*>(b.Data);
    result = CQX_ListViewAndButtons::CompareInts(ra ? ra->GetGlobalID() : 0, rb ? rb->GetGlobalID() : 0);
  } else {
    const auto text = [column](const TListItem& item) {
      // Column 0 is the caption, so column 1 is SubItems[0]. A column beyond the sub items reads
      // as empty text instead of running past the end.
      const auto at = static_cast<size_t>(column - 1);
      return at < item.SubItems.size() ? item.SubItems[at] : std::string();
    };
    result = CQX_ListViewAndButtons::CompareTextsNoCase(text(a), text(b));
  }
  return SortAscending[static_cast<size_t>(k)] ? result : -result;
}

void TTaviIOClientConfigDlg::Confirm() {
  CTIO_SO_Client* client = Client();
  // Nothing is written until both tests have passed, so a refused OK leaves the client as it was
  // and the dialog open.
  if (!AcceptAnyItem(this, 0) || !client) return KeepOpen();
  const TFormState& f = Form();
  client->SetDescription(f.Get<TEditState>("TC_E_Description").Text);
  client->SetEnabled(f.Get<TCheckBoxState>("TC_CB_Enabled").Checked());
  client->SetVirtual(f.Get<TCheckBoxState>("TC_CB_Virtual").Checked());
  client->Synchronisation = f.Get<TCheckBoxState>("TC_CB_Synchronisation").Checked();
  client->Intervall = f.Get<TSpinEditState>("TC_SE_Intervall").Value;
  // Follows the writes above so that the checksum is taken from the new values; a field added to
  // this method has to be stored before this line.
  client->ComputeChecksum();
  client->Changed = true;
  client->SetModified(true);
}
