#include "setup/devices/keyboard_client_dialog.h"

#include <memory>
#include <string>
#include <utility>

#include "setup/devices/client_helpers.h"
#include "setup/devices/interfaces_dialog.h"
#include "setup/devices/io_client_dialog.h"
#include "setup/devices/keyboard_interface_dialog.h"
#include "setup/devices/list_dialog_support.h"
#include "setup/devices/new_entry_dialog.h"
#include "setup/toolkit/dialog_manager.h"
#include "setup/toolkit/form_building.h"
#include "setup/toolkit/message_dialogs.h"
#include "setup/toolkit/reference_removals.h"
#include "setupmodel/client_setup.h"
#include "setupmodel/server_setup.h"

namespace {

constexpr const char* kList = "LV_Interface";
constexpr const char* kCaption = "Client TaviKey: ";

CKC0_SO_Interface* InterfaceOf(const TListItem* item) {
  return item ? static_cast<CKC0_SO_Interface*>(item->Data) : nullptr;
}

}  // namespace

CTK_SO_DlgClientListViewObj::CTK_SO_DlgClientListViewObj(TFormPresenter& form, CTK_SO_Client& client)
    : CQX_ListViewAndButtons(form, kList, true, false, "BT_Interface_Add", "BT_Interface_Edit", "BT_Interface_Remove",
                             "Act_Interface_Activate", "Act_Interface_Deactivate"),
      m_client(client) {}

std::string CTK_SO_DlgClientListViewObj::GetItemText(const TListItem& item) {
  const CKC0_SO_Interface* iface = InterfaceOf(&item);
  return iface ? iface->GetName() : std::string();
}

int CTK_SO_DlgClientListViewObj::CompareItems(const TListItem* item1, const TListItem* item2, int column) {
  const CKC0_SO_Interface* a = InterfaceOf(item1);
  const CKC0_SO_Interface* b = InterfaceOf(item2);
  if (!a || !b) return 0;
  switch (column) {
    case 0: return CompareTextsNoCase(item1->Caption, item2->Caption);
    case 1: return CompareTextsNoCase(a->GetName(), b->GetName());
    case 2: return CompareInts(a->ComPortNumber(), b->ComPortNumber());
    case 3: return CompareTextsNoCase(a->GetDescription(), b->GetDescription());
    default: return 0;
  }
}

TCTK_SO_DlgClient::TCTK_SO_DlgClient(CTK_SO_Client& client)
    : TFormPresenter("TCTK_SO_DlgClient"), LastNewInterfaceType(INTERFACE_KEY_KDT), m_client(client) {
  TFormState& f = Form();
  f.Caption = kCaption;
  f.Border = TBorderStyle::Dialog;
  f.Position = TFormPosition::OwnerCenter;
  f.KeyPreview = true;
  f.ClientWidth = 696;
  f.ClientHeight = 482;
  f.CancelButton = "BT_Cancel";

  AddCaptioned<TLabelState>(f, "Label2", "", "Active:").FocusControl = "CB_Enabled";
  f.Add<TCheckBoxState>("CB_Enabled");
  AddCaptioned<TLabelState>(f, "Label7", "", "Description:").FocusControl = "E_Description";
  f.Add<TEditState>("E_Description");

  AddCaptioned<TGroupBoxState>(f, "GroupBox2", "", "Interfaces:");
  auto& list = f.Add<TListViewState>(kList, "GroupBox2");
  list.Columns = {{"Type", 100}, {"Name", 150}, {"Port-Nr", 60, TAlignment::Center}, {"Description", 345}};
  list.MultiSelect = true;
  list.ReadOnly = true;
  list.PopupMenu = "PopupMenu";
  const char* buttons[][2] = {{"BT_Interface_Add", "Act_Interface_Add"},
                              {"BT_Interface_Edit", "Act_Interface_Edit"},
                              {"BT_Interface_Remove", "Act_Interface_Remove"}};
  for (const auto& button : buttons) f.Add<TButtonState>(button[0], "GroupBox2").Action = button[1];

  auto& ok = AddCaptioned<TButtonState>(f, "BT_Ok", "", "OK");
  ok.ModalResult = ModalResult::Ok;
  AddCaptioned<TButtonState>(f, "BT_Cancel", "", "Cancel").ModalResult = ModalResult::Cancel;

  f.Add<TPopupMenuState>("PopupMenu");
  const char* entries[][2] = {{"PU_Remove", "Act_Interface_Remove"},
                              {"PU_Edit", "Act_Interface_Edit"},
                              {"N1", ""},
                              {"PU_Activate", "Act_Interface_Activate"},
                              {"PU_Deactivate", "Act_Interface_Deactivate"}};
  for (const auto& entry : entries) {
    auto& item = f.Add<TMenuItemState>(entry[0], "PopupMenu");
    if (*entry[1] == 0) item.Caption = "-";
    item.Action = entry[1];
  }
  const char* actions[][3] = {{"Act_Interface_Add", "Add", "Ins"},
                              {"Act_Interface_Edit", "Edit", ""},
                              {"Act_Interface_Remove", "Remove", "Del"},
                              {"Act_Interface_Activate", "Activate", ""},
                              {"Act_Interface_Deactivate", "Deactivate", ""}};
  for (const auto& action : actions) AddCaptioned<TActionState>(f, action[0], "", action[1]).ShortCut = action[2];

  m_list = std::make_unique<CTK_SO_DlgClientListViewObj>(*this, client);
  m_list->BindColumnSort();

  On("Act_Interface_Add", TEventKind::Execute, [this](TFormEvent&) { AddInterface(); });
  On("Act_Interface_Edit", TEventKind::Execute, [this](TFormEvent&) { EditInterfaces(); });
  On("Act_Interface_Remove", TEventKind::Execute, [this](TFormEvent&) { RemoveInterfaces(); });
  On("Act_Interface_Activate", TEventKind::Execute, [this](TFormEvent&) { SetSelectedInterfacesActive(true); });
  On("Act_Interface_Deactivate", TEventKind::Execute, [this](TFormEvent&) { SetSelectedInterfacesActive(false); });
  // A double click on empty space leaves nothing selected: it adds.
  On(kList, TEventKind::DoubleClick, [this](TFormEvent& e) {
    if (e.Index >= 0 && m_list->ListView->Selected()) EditInterfaces();
    else AddInterface();
  });
  On(kList, TEventKind::KeyPress, [this](TFormEvent& e) {
    if (e.Key != KeyChar::Return || !m_list->ListView->Selected()) return;
    e.Key = 0;
    EditInterfaces();
  });
  On(kList, TEventKind::SelectItem, [this](TFormEvent&) { m_list->SetEnabled(true); });
  On("BT_Ok", TEventKind::Click, [this](TFormEvent&) { Confirm(); });
}

TCTK_SO_DlgClient::~TCTK_SO_DlgClient() = default;

CKC0_SO_Interface* TCTK_SO_DlgClient::SelectedInterface() const { return InterfaceOf(m_list->ListView->Selected()); }

void TCTK_SO_DlgClient::FormActivate() {
  TFormState& f = Form();
  f.Caption = kCaption + m_client.GetName();
  f.Get<TEditState>("E_Description").Text = m_client.GetDescription();
  f.Get<TCheckBoxState>("CB_Enabled").SetChecked(m_client.IsEnabled());
  RefreshInterfaceList(nullptr, false);
  if (m_list->ListView->Count() > 0) f.ActiveControl = kList;
}

void TCTK_SO_DlgClient::RefreshInterfaceList(const CKC0_SO_Interface* select, bool keepItems) {
  TListViewState& list = *m_list->ListView;
  if (!keepItems) {
    list.BeginUpdate();
    list.Clear();
  }
  TListItem* chosen = nullptr;
  CKC0_SO_InterfaceList& interfaces = m_client.Interfaces();
  for (CKC0_SO_Interface* iface = interfaces.First(); iface; iface = interfaces.Next()) {
    TListItem& item = list.Add();
    item.Caption = InterfaceTypeName(iface->GetInterfaceType());
    const int port = iface->ComPortNumber();
    item.SubItems = {iface->GetName(), port == 0 ? std::string() : std::to_string(port), iface->GetDescription()};
    item.Data = iface;
    ShowItemEnabled(item, iface->IsEnabled());
    if (!chosen && (select == nullptr || iface == select)) chosen = &item;
  }
  if (chosen) {
    list.SelectOnly(chosen);
    list.MakeVisible(chosen);
  }
  if (!keepItems) list.EndUpdate();
  m_list->Sort();
  m_list->SetEnabled(true);
}

void TCTK_SO_DlgClient::AddInterface() {
  CServerSetupObject* setup = m_client.GetSetup();
  auto dialog = std::make_unique<TTQX_DlgNewUser>(LastNewInterfaceType, true, DeviceText::NewInterface,
                                                  setup ? &setup->Users() : nullptr);
  OfferKeyboardInterfaceTypes(dialog.get());
  TTQX_DlgNewUser& entry = *dialog;
  CQX_DialogManager manager(std::move(dialog));
  if (manager.ShowModal() != ModalResult::Ok) return;
  LastNewInterfaceType = entry.ChosenType;
  const std::string name = entry.EnteredName();
  manager.SetForm(nullptr);
  CKC0_SO_Interface* iface = CreateNewKeyboardInterface(m_client, LastNewInterfaceType, name);
  if (!iface) return;
  if (!::AddInterface(m_client.Interfaces(), iface)) {
    InfoDialogById(0, DeviceText::InterfaceExists, 0, ButtonsOK, 0);
    iface->Release();
    return;
  }
  RefreshInterfaceList(iface, false);
}

void TCTK_SO_DlgClient::EditInterfaces() {
  TListViewState& list = *m_list->ListView;
  CKC0_SO_Interface* iface = SelectedInterface();
  if (!iface) return;
  CQX_DialogManager manager;
  if (list.SelCount() == 1) {
    auto* serial = dynamic_cast<CKC0_SO_InterfaceComPort*>(iface);
    if (!serial) return;
    manager.SetForm(std::make_unique<TTK_SO_DlgInterface>(*serial));
  } else {
    CKC0_SO_Client* owner = iface->GetClient();
    manager.SetForm(std::make_unique<TQX_SO_DlgInterfaces>(&list, owner ? owner->GetName() : std::string()));
  }
  if (manager.ShowModal() == ModalResult::None) return;
  RefreshInterfaceList(iface, false);
  Form().ActiveControl = kList;
}

bool TCTK_SO_DlgClient::RemoveInterfaceFromClient(TListItem& item) {
  CKC0_SO_Interface* iface = InterfaceOf(&item);
  if (!iface) return false;
  if (CServerSetupObject* setup = m_client.GetSetup()) {
    TakeInterfaceOut(*setup, iface);
  } else {
    iface->ReleaseReferences();
    m_client.Interfaces().RemoveUser(iface);
  }
  return true;
}

void TCTK_SO_DlgClient::RemoveInterfaces() {
  m_list->RemoveSelected([this](TFormPresenter*, TListItem& item) { return RemoveInterfaceFromClient(item); }, this);
  m_list->SetEnabled(true);
}

void TCTK_SO_DlgClient::SetSelectedInterfacesActive(bool active) {
  m_list->ForEachSelected(
      [active](TFormPresenter*, TListItem& item) {
        InterfaceOf(&item)->SetEnabled(active);
        ShowItemEnabled(item, active);
      },
      this, true);
}

void TCTK_SO_DlgClient::Confirm() {
  const TFormState& f = Form();
  m_client.SetDescription(f.Get<TEditState>("E_Description").Text);
  m_client.SetEnabled(f.Get<TCheckBoxState>("CB_Enabled").Checked());
  m_client.ComputeChecksum();
  m_client.Changed = true;
  m_client.SetModified(true);
}
