#include "setup/connections/qsm_server_list_dialog.h"

#include <array>
#include <string>
#include <utility>

#include "dialogs/common/dialog_services.h"
#include "dialogs/common/form_registry.h"
#include "setup/connections/dialog_frame.h"
#include "setup/connections/qsm_event_dialog.h"
#include "setup/connections/qsm_server_dialog.h"
#include "setup/logic/confirmed_remove.h"
#include "setup/toolkit/list_view_and_buttons.h"
#include "setupmodel/qsm_servers.h"
#include "setupmodel/server_setup.h"

namespace {

constexpr char kServerList[] = "M2_LV_Server";
constexpr char kEventList[] = "M2_LV_EventTypes";

// One group with its list, buttons and pop-up menu; actions are
// {Add, Edit, Remove, activate, deactivate} with their captions.
void AddGroup(TFormState& f, const char* parent, const char* box, const char* caption, const char* list, const char* menu,
              const std::array<std::pair<const char*, const char*>, 5>& actions,
              const std::array<const char*, 3>& buttons) {
  f.Add<TGroupBoxState>(box, parent).Caption = caption;
  auto& view = f.Add<TListViewState>(list, box);
  view.Columns = {{"Name", 100}, {"Description", 150}};
  view.MultiSelect = true;
  view.ReadOnly = true;
  view.PopupMenu = menu;
  const std::string panel = std::string(box) + "_Buttons";
  f.Add<TPanelState>(panel, box).Layout = TLayout::Columns;
  for (size_t i = 0; i < actions.size(); ++i) f.Add<TActionState>(actions[i].first).Caption = actions[i].second;
  for (size_t i = 0; i < buttons.size(); ++i) {
    auto& button = f.Add<TButtonState>(buttons[i], panel);
    button.Caption = actions[i].second;
    button.Action = actions[i].first;
  }
  f.Add<TPopupMenuState>(menu);
  const char* shortCuts[] = {"Ins", "", "Del"};
  for (size_t i = 0; i < actions.size(); ++i) {
    if (i == 3) f.Add<TMenuItemState>(std::string(menu) + "_N1", menu).Caption = "-";
    auto& item = f.Add<TMenuItemState>(std::string(menu) + "_" + std::to_string(i), menu);
    item.Action = actions[i].first;
    if (i < 3) item.ShortCut = shortCuts[i];
  }
}

template <class T>
T* RecordOf(const TListItem* row) {
  return row != nullptr ? static_cast<T*>(row->Data) : nullptr;
}

void SelectAndShow(TListViewState& list, const void* record) {
  TListItem* row = record != nullptr ? list.FindData(record) : nullptr;
  if (row == nullptr && list.Count() > 0) row = &list.Item(0);
  if (row == nullptr) return;
  list.SelectOnly(row);
  list.MakeVisible(row);
}

}  // namespace

TQsmIIServerListDlg::TQsmIIServerListDlg(const TFormRegistry& forms, TConnectionSetupSource setup)
    : TFormPresenter(kQsmServerListDialogName), m_forms(forms), m_setup(std::move(setup)) {
  TFormState& f = Form();
  SetUpConnectionDialog(f, "QUASMERE connections", 560, 300, "", "M2_BT_Cancel");
  f.Layout = TLayout::Rows;
  f.Add<TPanelState>("M2_P_Lists").Layout = TLayout::Columns;
  AddGroup(f, "M2_P_Lists", "M2_GB_Server", "QUASMERE server", kServerList, "M2_PU_Server",
           {{{"Act_Server_Add", "Add"},
             {"Act_Server_Edit", "Edit"},
             {"Act_Server_Remove", "Remove"},
             {"Act_Server_Active", "Active"},
             {"Act_Server_Deactive", "Deactive"}}},
           {"M2_BT_AddServer", "M2_BT_EditServer", "M2_BT_RemoveServer"});
  AddGroup(f, "M2_P_Lists", "M2_GB_EventTypes", "QUASMERE event types", kEventList, "M2_PU_EventTypes",
           {{{"Act_Event_Add", "Add"},
             {"Act_Event_Edit", "Edit"},
             {"Act_Event_Remove", "Remove"},
             {"Act_Event_Activate", "Activate"},
             {"Act_Event_Deactivate", "Deactivate"}}},
           {"M2_BT_AddEventType", "M2_BT_EditEventType", "M2_BT_RemoveEventType"});
  f.Add<TPanelState>("M2_P_Buttons").Layout = TLayout::Columns;
  AddOkCancelButtons(f, "M2_P_Buttons", "M2_BT_Ok", "OK", "M2_BT_Cancel", "Cancel");

  m_servers = std::make_unique<CQX_ListViewAndButtons>(*this, kServerList, true, true, "M2_BT_AddServer",
                                                       "M2_BT_EditServer", "M2_BT_RemoveServer",
                                                       "Act_Server_Active", "Act_Server_Deactive");
  m_eventTypes = std::make_unique<CQX_ListViewAndButtons>(*this, kEventList, true, true, "M2_BT_AddEventType",
                                                          "M2_BT_EditEventType", "M2_BT_RemoveEventType",
                                                          "Act_Event_Activate", "Act_Event_Deactivate");

  On("Act_Server_Add", TEventKind::Execute, [this](TFormEvent&) { AddServer(); });
  On("Act_Server_Edit", TEventKind::Execute, [this](TFormEvent&) { EditServers(); });
  On("Act_Server_Remove", TEventKind::Execute, [this](TFormEvent&) { RemoveServers(); });
  On("Act_Server_Active", TEventKind::Execute, [this](TFormEvent&) { SetServersActive(true); });
  On("Act_Server_Deactive", TEventKind::Execute, [this](TFormEvent&) { SetServersActive(false); });
  On("Act_Event_Add", TEventKind::Execute, [this](TFormEvent&) { AddEventType(); });
  On("Act_Event_Edit", TEventKind::Execute, [this](TFormEvent&) { EditEventTypes(); });
  On("Act_Event_Remove", TEventKind::Execute, [this](TFormEvent&) { RemoveEventTypes(); });
  On("Act_Event_Activate", TEventKind::Execute, [this](TFormEvent&) { SetEventTypesActive(true); });
  On("Act_Event_Deactivate", TEventKind::Execute, [this](TFormEvent&) { SetEventTypesActive(false); });

  On(kServerList, TEventKind::KeyDown,
     [this](TFormEvent& e) { ListKey(e, "Act_Server_Add", "Act_Server_Edit", "Act_Server_Remove"); });
  On(kEventList, TEventKind::KeyDown,
     [this](TFormEvent& e) { ListKey(e, "Act_Event_Add", "Act_Event_Edit", "Act_Event_Remove"); });
  On(kServerList, TEventKind::DoubleClick, [this](TFormEvent&) {
    Execute(Servers().Selected() != nullptr ? "Act_Server_Edit" : "Act_Server_Add");
  });
  On(kEventList, TEventKind::DoubleClick, [this](TFormEvent&) {
    Execute(EventTypes().Selected() != nullptr ? "Act_Event_Edit" : "Act_Event_Add");
  });
  On(kServerList, TEventKind::Click, [this](TFormEvent&) { SelectFocusedRow(Servers()); });
  On(kEventList, TEventKind::Click, [this](TFormEvent&) { SelectFocusedRow(EventTypes()); });
  On(kServerList, TEventKind::SelectItem, [this](TFormEvent&) {
    m_servers->UpdateButtons(true);
    ShowQsmIIEventTypes(nullptr);
  });
  On(kEventList, TEventKind::SelectItem, [this](TFormEvent&) { m_eventTypes->UpdateButtons(true); });
}

TQsmIIServerListDlg::~TQsmIIServerListDlg() = default;

TListViewState& TQsmIIServerListDlg::Servers() { return *m_servers->ListView; }
TListViewState& TQsmIIServerListDlg::EventTypes() { return *m_eventTypes->ListView; }

CQsmIIServer* TQsmIIServerListDlg::FirstServer() { return RecordOf<CQsmIIServer>(Servers().Selected()); }

void TQsmIIServerListDlg::ListKey(TFormEvent& event, const char* add, const char* edit, const char* remove) {
  const char* action = nullptr;
  switch (event.Key) {
    case VirtualKey::Return: action = edit; break;
    case VirtualKey::Insert: action = add; break;
    case VirtualKey::Delete: action = remove; break;
    default: return;
  }
  event.Key = 0;
  Execute(action);
}

void TQsmIIServerListDlg::FormActivate() { ShowQsmIIServers(nullptr); }

void TQsmIIServerListDlg::ShowQsmIIServerItem(TListItem& item, CQsmIIServer& server) {
  item.Caption = server.GetName();
  item.SubItems = {server.GetDescription()};
  item.Checked = server.IsEnabled();
  item.StateIndex = server.IsEnabled() ? 0 : -1;
  item.Data = &server;
}

void TQsmIIServerListDlg::ShowQsmIIEventTypeItem(TListItem& item, CQsmIIEventTyp& type) {
  item.Caption = type.GetEventName();
  item.SubItems = {type.GetDescription()};
  item.Checked = type.IsEnabled();
  item.StateIndex = type.IsEnabled() ? 0 : -1;
  item.Data = &type;
}

void TQsmIIServerListDlg::ShowQsmIIServers(const CQsmIIServer* select) {
  TListViewState& list = Servers();
  list.BeginUpdate();
  list.Clear();
  if (CServerSetupObject* setup = m_setup ? m_setup() : nullptr)
    setup->QsmIIServers.ForEach([&list](CQsmIIServer& server) { ShowQsmIIServerItem(list.Add(), server); });
  m_servers->Sort();
  list.EndUpdate();
  SelectAndShow(list, select);
  m_servers->SetEnabled(true);
  ShowQsmIIEventTypes(nullptr);
  Form().ActiveControl = kServerList;
}

void TQsmIIServerListDlg::ShowQsmIIEventTypes(const CQsmIIEventTyp* select) {
  TListViewState& list = EventTypes();
  list.BeginUpdate();
  list.Clear();
  CQsmIIServer* server = Servers().SelCount() == 1 ? FirstServer() : nullptr;
  if (server != nullptr)
    server->EventTypes().ForEach([&list](CQsmIIEventTyp& type) { ShowQsmIIEventTypeItem(list.Add(), type); });
  m_eventTypes->Sort();
  list.EndUpdate();
  if (server != nullptr) SelectAndShow(list, select);
  m_eventTypes->SetEnabled(server != nullptr);
}

void TQsmIIServerListDlg::AddServer() {
  auto* dialog = m_forms.FindAs<TQsmIIServerDlg>(kQsmServerDialogName);
  if (dialog == nullptr || !Form().Get<TActionState>("Act_Server_Add").Enabled) return;
  dialog->Mode = TQsmEditMode::New;
  dialog->ListView = &Servers();
  if (DialogServices().ShowModal(*dialog) == ModalResult::Ok) ShowQsmIIServers(dialog->NewServer);
}

void TQsmIIServerListDlg::AddEventType() {
  auto* dialog = m_forms.FindAs<TQsmIIEventDlg>(kQsmEventDialogName);
  CQsmIIServer* server = FirstServer();
  if (dialog == nullptr || server == nullptr) return;
  dialog->Mode = TQsmEditMode::New;
  dialog->ListView = &EventTypes();
  dialog->Server = server;
  if (DialogServices().ShowModal(*dialog) == ModalResult::Ok) ShowQsmIIEventTypes(dialog->NewEventType);
}

void TQsmIIServerListDlg::EditServers() {
  auto* dialog = m_forms.FindAs<TQsmIIServerDlg>(kQsmServerDialogName);
  TListViewState& list = Servers();
  if (dialog == nullptr || list.Selected() == nullptr) return;
  dialog->Mode = list.SelCount() == 1 ? TQsmEditMode::One : TQsmEditMode::Several;
  dialog->ListView = &list;
  if (DialogServices().ShowModal(*dialog) == ModalResult::Ok) {
    for (TListItem* row = list.Selected(); row != nullptr; row = list.NextSelected(row))
      if (auto* server = RecordOf<CQsmIIServer>(row)) ShowQsmIIServerItem(*row, *server);
    SelectFocusedRow(list);
  }
  ShowQsmIIEventTypes(nullptr);
  Form().ActiveControl = kServerList;
}

void TQsmIIServerListDlg::EditEventTypes() {
  auto* dialog = m_forms.FindAs<TQsmIIEventDlg>(kQsmEventDialogName);
  TListViewState& list = EventTypes();
  CQsmIIServer* server = FirstServer();
  if (dialog == nullptr || server == nullptr || list.Selected() == nullptr) return;
  dialog->Mode = list.SelCount() == 1 ? TQsmEditMode::One : TQsmEditMode::Several;
  dialog->ListView = &list;
  dialog->Server = server;
  if (DialogServices().ShowModal(*dialog) == ModalResult::Ok) {
    for (TListItem* row = list.Selected(); row != nullptr; row = list.NextSelected(row))
      if (auto* type = RecordOf<CQsmIIEventTyp>(row)) ShowQsmIIEventTypeItem(*row, *type);
    SelectFocusedRow(list);
  }
  Form().ActiveControl = kEventList;
}

void TQsmIIServerListDlg::RemoveServers() {
  CServerSetupObject* setup = m_setup ? m_setup() : nullptr;
  if (setup == nullptr || Servers().Selected() == nullptr) return;
  const bool removed = m_servers->RemoveSelected(
      [setup](TFormPresenter*, TListItem& row) {
        auto* server = RecordOf<CQsmIIServer>(&row);
        row.Data = nullptr;
        if (server != nullptr) setup->QsmIIServers.Remove(server);
        return true;
      },
      this);
  if (removed) ShowQsmIIServers(nullptr);
}

void TQsmIIServerListDlg::RemoveEventTypes() {
  CServerSetupObject* setup = m_setup ? m_setup() : nullptr;
  CQsmIIServer* server = FirstServer();
  if (setup == nullptr || server == nullptr || EventTypes().Selected() == nullptr) return;
  const bool removed = m_eventTypes->RemoveSelected(
      [setup, server](TFormPresenter*, TListItem& row) {
        auto* type = RecordOf<CQsmIIEventTyp>(&row);
        row.Data = nullptr;
        if (type != nullptr) {
          type->AddRef();
          server->EventTypes().Remove(type);
          setup->QsmIIEventTypes.Remove(type);
          type->Release();
        }
        return true;
      },
      this);
  if (removed) ShowQsmIIEventTypes(nullptr);
}

void TQsmIIServerListDlg::SetServersActive(bool active) {
  TListViewState& list = Servers();
  for (TListItem* row = list.Selected(); row != nullptr; row = list.NextSelected(row))
    if (auto* server = RecordOf<CQsmIIServer>(row)) {
      server->SetEnabled(active);
      ShowQsmIIServerItem(*row, *server);
    }
}

void TQsmIIServerListDlg::SetEventTypesActive(bool active) {
  TListViewState& list = EventTypes();
  for (TListItem* row = list.Selected(); row != nullptr; row = list.NextSelected(row))
    if (auto* type = RecordOf<CQsmIIEventTyp>(row)) {
      type->SetEnabled(active);
      ShowQsmIIEventTypeItem(*row, *type);
    }
}
