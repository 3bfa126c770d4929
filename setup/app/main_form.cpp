#include "setup/app/main_form.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "base/debug_out.h"
#include "dialogs/common/form_registry.h"
#include "halcyra_version.h"
#include "setup/app/event_log_handler.h"
#include "setup/app/options_dialog.h"
#include "setup/toolkit/message_dialogs.h"
#include "setup/toolkit/registry/registry_editor.h"
#include "setup/toolkit/shell_text.h"
#include "setup/toolkit/taviset_string.h"
#include "setupmodel/server_setup.h"

namespace {

namespace Text {
constexpr uint32_t ConnectionLost = 10058;
constexpr uint32_t ShutsDown = 10060;
constexpr uint32_t RemoveTimeRange = 10590;
constexpr uint32_t TimeRanges = 10786;
constexpr uint32_t UnknownNotification = 10968;
}  // namespace Text

constexpr int kWidth = 560;
// The tool bar holds two rows of buttons: its buttons wrap at the form's width.
constexpr int kToolBarHeight = 52;
constexpr int kBelowToolBar = kToolBarHeight + 6;

// The actions of the main form: name, caption, hint (empty: the caption),
// short cut, the form a setup dialog action shows, and its picture on the
// tool bar and in the menu (one of its own for each).
struct TMainAction {
  const char* Name;
  const char* Caption;
  const char* Hint;
  const char* ShortCut;
  const char* Dialog;
  TStandardIcon Icon;
};

constexpr TMainAction kActions[] = {
    {"MF_AL_Connect", "Halcyra server connections", "", "Ctrl+M", nullptr, TStandardIcon::NetworkConnect},
    {"MF_AL_SetupToServer", "Setup to server", "", "Ctrl+S", nullptr, TStandardIcon::Upload},
    {"MF_AL_Disconnect", "Disconnect server connection", "", "", nullptr, TStandardIcon::NetworkDisconnect},
    {"MF_AL_New", "New setup", "", "", nullptr, TStandardIcon::NewDocument},
    {"MF_AL_Import", "Import setup from file", "", "", nullptr, TStandardIcon::Import},
    {"MF_AL_Export", "Export setup to file", "", "", nullptr, TStandardIcon::Export},
    {"MF_AL_RightProfile", "&Right profiles", "", "", "TRightProfileListDlg", TStandardIcon::UserWithLock},
    {"MF_AL_TimeRanges", "&Time ranges", "", "", nullptr, TStandardIcon::CalendarWeek},
    {"MF_AL_Timers", "&Timer", "", "", "TTimerListDlg", TStandardIcon::Stopwatch},
    {"MF_AL_NamedActions", "Named actions", "", "", "TNamedActionListDlg", TStandardIcon::Tag},
    {"MF_AL_Logging", "Logging", "", "", "TLoggingListDlg", TStandardIcon::LogViewer},
    {"MF_AL_Mapping", "Action mappings", "", "", "TMappingListDlg", TStandardIcon::ConnectedNodes},
    {"MF_AL_ReportTexts", "Report texts", "", "", "TReportTextListDlg", TStandardIcon::InsertText},
    {"MF_AL_Events", "&Events", "", "", "TEventListDlg", TStandardIcon::Notification},
    {"MF_AL_EventRelations", "Event relations", "", "", "TEventRelationDlg", TStandardIcon::Link},
    {"MF_AL_SpecialConditions", "Special conditions", "", "", "TSpecialConditionsDlg", TStandardIcon::Important},
    {"MF_AL_MonitorGroups", "&Monitor groups", "", "", "TMonitorGroupListDlg", TStandardIcon::Display},
    {"MF_AL_Alarms", "&Alarms", "", "", "TAlarmListDlg", TStandardIcon::Bell},
    {"MF_AL_Videorouting", "Video routing", "", "", nullptr, TStandardIcon::VideoMixer},
    {"MF_AL_CameraCycles", "Camera cycles", "", "", "TCycleListDlg", TStandardIcon::Repeat},
    {"MF_AL_CameraTours", "Camera tours", "", "", "TTourListDlg", TStandardIcon::Webcam},
    {"MF_AL_StateProfiles", "State profiles", "", "", "TStateProfileListDlg", TStandardIcon::TaskDone},
    {"MF_AL_QsmII", "QUASMERE connections", "", "", "TQsmIIServerListDlg", TStandardIcon::DatabaseServer},
    {"MF_AL_Mirrane", "Mirrane connections", "", "", "TMrvServerList", TStandardIcon::HardDisk},
    {"MF_AL_Plavik", "Plavik connections", "", "", "TPlavikServerListDlg", TStandardIcon::Workgroup},
    {"MF_AL_VirtualPtz", "Virtual PTZ", "Settings for virtual Mirrane/Plavik channels", "", "TMirraneVirtualPtzDlg",
     TStandardIcon::Move},
    {"MF_AL_OPC", "Halcyra OPC", "", "", "TTaviOpcDlg", TStandardIcon::Engineering},
    {"MF_AL_TRAVO", "TRAVO", "TRAVO interface", "", "TTRAVODlg", TStandardIcon::Terminal},
    {"MF_AL_Redundancy", "Redundancy", "Redundancy settings", "", "TTaviRedundancyDlg", TStandardIcon::Sync},
    {"MF_AL_AddClient", "&Add", "", "", nullptr, TStandardIcon::None},
    {"MF_AL_ConfigureClient", "Configure", "", "", nullptr, TStandardIcon::None},
    {"MF_AL_RemoveClient", "&Remove", "", "", nullptr, TStandardIcon::None},
    {"MF_AL_AddUser", "&Add", "", "", nullptr, TStandardIcon::None},
    {"MF_AL_ConfigureUser", "Configure", "", "", nullptr, TStandardIcon::None},
    {"MF_AL_RemoveUser", "&Remove", "", "", nullptr, TStandardIcon::None},
    // The hidden menu entries work by these short cuts.
    {"MF_AC_SpecialCondition", "SpecialCondition", "", "Ctrl+Alt+S", nullptr, TStandardIcon::None},
    {"MF_AC_RegistryEditor", "RegistryEditor", "", "Ctrl+Alt+E", nullptr, TStandardIcon::None},
};

// The setup dialog actions in menu order; "-" separates groups.
constexpr const char* kServerMenu[] = {
    "MF_AL_RightProfile", "MF_AL_TimeRanges", "-", "MF_AL_Timers", "MF_AL_NamedActions", "MF_AL_Logging",
    "MF_AL_Mapping", "MF_AL_ReportTexts", "-", "MF_AL_Events", "MF_AL_EventRelations", "MF_AL_SpecialConditions", "-",
    "MF_AL_MonitorGroups", "MF_AL_Alarms", "-", "MF_AL_Videorouting", "MF_AL_CameraCycles", "MF_AL_CameraTours",
    "MF_AL_StateProfiles", "-", "MF_AL_QsmII", "MF_AL_Mirrane", "MF_AL_Plavik", "MF_AL_VirtualPtz", "MF_AL_OPC",
    "MF_AL_TRAVO", "MF_AL_Redundancy",
};

constexpr const char* kToolBar[] = {
    "MF_AL_Connect", "MF_AL_SetupToServer", "MF_AL_Disconnect", "-", "MF_AL_New", "MF_AL_Import", "MF_AL_Export", "-",
    "MF_AL_RightProfile", "MF_AL_TimeRanges", "-", "MF_AL_Timers", "MF_AL_NamedActions", "MF_AL_Logging",
    "MF_AL_Mapping", "MF_AL_ReportTexts", "-", "MF_AL_Events", "MF_AL_EventRelations", "MF_AL_SpecialConditions", "-",
    "MF_AL_MonitorGroups", "MF_AL_Alarms", "-", "MF_AL_Videorouting", "MF_AL_CameraCycles", "MF_AL_CameraTours",
    "MF_AL_StateProfiles", "-", "MF_AL_QsmII", "MF_AL_Mirrane", "MF_AL_Plavik", "MF_AL_OPC", "MF_AL_TRAVO",
    "MF_AL_Redundancy",
};

bool IsSetupAction(const TMainAction& action) {
  std::string_view name = action.Name;
  return action.Dialog != nullptr || name == "MF_AL_TimeRanges" || name == "MF_AL_Videorouting";
}

}  // namespace

TMainForm::TMainForm(ISetupPort& port, const TFormRegistry* forms, TGuiPoster poster, TMainFormHooks hooks)
    : TFormPresenter(kMainFormName),
      Connection(port),
      Manager(this, Connection),
      m_forms(forms),
      m_post(std::move(poster)),
      m_hooks(std::move(hooks)) {
  BuildControls();
  Clients = std::make_unique<CQX_MainListViewClients>(*this, Manager, m_hooks.Lists);
  Users = std::make_unique<CQX_MainListViewUser>(*this, Manager, m_hooks.Lists, [this] { return Connection.Connected; });
  DebugOutLevelMask = -1;
  SetDebugOutputDestination(0, 2);
  BindEvents();
  UpdateActions();
}

TMainForm::~TMainForm() {
  Users.reset();
  Clients.reset();
}

void TMainForm::BuildControls() {
  TFormState& f = Form();
  f.Caption = "Halcyra - TaviSet";
  f.MainWindow = true;
  f.Border = TBorderStyle::Single;
  f.BorderIcons = BorderIconSystemMenu | BorderIconMinimize;
  f.Position = TFormPosition::ScreenCenter;
  f.Layout = TLayout::Absolute;
  f.ClientWidth = kWidth;
  f.ClientHeight = kBelowToolBar + 556;  // the menu bar takes its height from the client area

  for (const TMainAction& a : kActions) {
    auto& action = f.Add<TActionState>(a.Name);
    action.Caption = a.Caption;
    action.Hint = *a.Hint ? a.Hint : a.Caption;
    action.ShortCut = a.ShortCut;
    action.Icon = a.Icon;
  }
  f.Get<TActionState>("MF_AL_SpecialConditions").Visible = false;

  f.Add<TMainMenuState>("MainMenu");
  int separators = 0;
  auto item = [&](const char* name, const char* parent, const char* caption, const char* action = "") -> TMenuItemState& {
    std::string itemName = std::string_view(caption) == "-" ? "N" + std::to_string(++separators) : std::string(name);
    auto& menu = f.Add<TMenuItemState>(itemName, parent);
    menu.Caption = std::string_view(caption) == "-" ? "-" : caption;
    menu.Action = action;
    return menu;
  };
  auto entry = [&](const char* parent, const char* action) {
    if (std::string_view(action) == "-") {
      item("", parent, "-");
    } else {
      item((std::string("MF_MM_") + (action + 6)).c_str(), parent, "", action);
    }
  };
  item("MF_MM_File", "MainMenu", "&File");
  for (const char* a : {"MF_AL_Connect", "MF_AL_SetupToServer", "MF_AL_Disconnect", "-", "MF_AL_New", "MF_AL_Import",
                        "MF_AL_Export", "-"})
    entry("MF_MM_File", a);
  item("MF_MM_Exit", "MF_MM_File", "&Exit").ShortCut = "Alt+F4";
  item("MF_MM_SpecialCondition", "MF_MM_File", "SpecialCondition", "MF_AC_SpecialCondition").Visible = false;
  item("MF_MM_RegistryEditor", "MF_MM_File", "RegistryEditor", "MF_AC_RegistryEditor").Visible = false;
  item("MF_MM_Server", "MainMenu", "&Server");
  for (const char* a : kServerMenu) entry("MF_MM_Server", a);
  item("MF_MM_Client", "MainMenu", "&Client");
  for (const char* a : {"MF_AL_AddClient", "MF_AL_RemoveClient", "-", "MF_AL_ConfigureClient"}) entry("MF_MM_Client", a);
  item("MF_MM_User", "MainMenu", "&User");
  for (const char* a : {"MF_AL_AddUser", "MF_AL_RemoveUser", "-", "MF_AL_ConfigureUser"}) entry("MF_MM_User", a);
  // Del removes in the list that has the focus (its key handler); the menus only show it.
  f.Get<TMenuItemState>("MF_MM_RemoveClient").ShortCut = "Del";
  f.Get<TMenuItemState>("MF_MM_RemoveUser").ShortCut = "Del";
  item("MF_MM_Tools", "MainMenu", "&Tools");
  item("MF_MM_Options", "MF_MM_Tools", "Options ...");
  item("MF_MM_Help", "MainMenu", "&Help");
  item("About1", "MF_MM_Help", "&About ...");

  auto& bar = f.Add<TToolBarState>("ToolBar1");
  bar.Bounds = {0, 0, kWidth, kToolBarHeight};
  int bars = 0;
  for (const char* a : kToolBar) {
    auto& tool = f.Add<TToolButtonState>(std::string_view(a) == "-" ? "ToolSeparator" + std::to_string(++bars)
                                                                      : "TB_" + std::string(a + 6),
                                         "ToolBar1");
    if (std::string_view(a) == "-") {
      tool.Separator = true;
    } else {
      tool.Action = a;
    }
  }
  f.Get<TToolButtonState>("TB_QsmII").Visible = false;
  f.Get<TToolButtonState>("TB_Mapping").Hint = "Action mapping";

  auto& server = f.Add<TGroupBoxState>("M_GB_Server");
  server.Caption = "TaviSet server connection";
  server.Layout = TLayout::Absolute;
  server.Bounds = {8, kBelowToolBar, kWidth - 16, 84};
  int top = 22;
  for (auto [label, edit, caption] : {std::tuple{"MF_LB_Computername", "MF_E_Computername", "Computer name:"},
                                      std::tuple{"MF_LB_Username", "MF_E_Username", "User name:"}}) {
    auto& l = f.Add<TLabelState>(label, "M_GB_Server");
    l.Caption = caption;
    l.Bounds = {12, top + 4, 100, 17};
    auto& e = f.Add<TEditState>(edit, "M_GB_Server");
    e.ReadOnly = true;
    e.Enabled = false;
    e.Bounds = {120, top, kWidth - 16 - 132, 24};
    top += 30;
  }

  auto listGroup = [&](const char* group, const char* caption, int y, const char* list, const char* popup,
                       std::initializer_list<std::pair<const char*, const char*>> buttons) {
    auto& box = f.Add<TGroupBoxState>(group);
    box.Caption = caption;
    box.Layout = TLayout::Absolute;
    box.Bounds = {8, y, kWidth - 16, 212};
    auto& view = f.Add<TListViewState>(list, group);
    view.Bounds = {10, 20, kWidth - 36, 148};
    view.PopupMenu = popup;
    int left = 10;
    for (auto [name, action] : buttons) {
      auto& button = f.Add<TButtonState>(name, group);
      button.Action = action;
      button.Bounds = {left, 176, 90, 25};
      left += 98;
    }
  };
  listGroup("MF_GB_Users", "Users", kBelowToolBar + 90, "MF_LV_Users", "MF_PU_User",
            {{"MF_BT_AddUser", "MF_AL_AddUser"}, {"MF_BT_RemoveUser", "MF_AL_RemoveUser"},
             {"MF_BT_ConfigureUser", "MF_AL_ConfigureUser"}});
  listGroup("GroupBox1", "Clients", kBelowToolBar + 308, "MF_LV_Clients", "MF_PU_Clients",
            {{"MF_B_AddClient", "MF_AL_AddClient"}, {"MF_B_RemoveClient", "MF_AL_RemoveClient"},
             {"MF_B_ConfigureClient", "MF_AL_ConfigureClient"}});
  for (auto [popup, configure, remove] : {std::tuple{"MF_PU_Clients", "MF_AL_ConfigureClient", "MF_AL_RemoveClient"},
                                          std::tuple{"MF_PU_User", "MF_AL_ConfigureUser", "MF_AL_RemoveUser"}}) {
    f.Add<TPopupMenuState>(popup);
    item((std::string(popup) + "_Configure").c_str(), popup, "", configure);
    item((std::string(popup) + "_Remove").c_str(), popup, "", remove);
  }
}

void TMainForm::BindEvents() {
  auto onAction = [this](const char* name, std::function<void()> run) {
    On(name, TEventKind::Execute, [run = std::move(run)](TFormEvent&) { run(); });
  };
  onAction("MF_AL_Connect", [this] { Connect(); });
  onAction("MF_AL_Disconnect", [this] { Disconnect(); });
  onAction("MF_AL_SetupToServer", [this] { SetupToServer(); });
  onAction("MF_AL_New", [this] {
    if (!Manager.NewSetup()) return;
    FillLists(0, 0);
    UpdateActions();
  });
  onAction("MF_AL_Import", [this] {
    if (!Manager.ImportFromFile()) return;
    FillLists(0, 0);
    UpdateActions();
  });
  onAction("MF_AL_Export", [this] { Manager.ExportToFile(); });
  for (const TMainAction& a : kActions) {
    if (a.Dialog == nullptr) continue;
    std::string dialog = a.Dialog;
    onAction(a.Name, [this, dialog] { ShowSetupDialog(dialog); });
  }
  onAction("MF_AL_TimeRanges", [this] { EditTimeRanges(); });
  onAction("MF_AL_Videorouting", [this] { ShowVideoRouting(); });
  onAction("MF_AC_SpecialCondition", [this] { ToggleSpecialConditions(); });
  onAction("MF_AC_RegistryEditor", [this] { EditAsRegistry(); });
  On("MF_MM_Exit", TEventKind::Click, [this](TFormEvent&) { Close(ModalResult::None); });
  On("MF_MM_Options", TEventKind::Click, [this](TFormEvent&) {
    if (Manager.Setup) ShowSetupDialog("TOptionsDlg");
  });
  On("About1", TEventKind::Click, [this](TFormEvent&) {
    if (TFormPresenter* about = m_forms ? m_forms->Find("TAboutDlg") : nullptr) DialogServices().ShowModal(*about);
  });
  BindList("MF_LV_Clients", *Clients, [this] { return Clients->Add(); }, [this] { return Clients->Configure(); },
           [this] { return Clients->Remove(); });
  BindList("MF_LV_Users", *Users, [this] { return Users->Add(); }, [this] { return Users->Configure(); },
           [this] { return Users->Remove(); });
  onAction("MF_AL_AddClient", [this] { RunListOperation([this] { return Clients->Add(); }); });
  onAction("MF_AL_ConfigureClient", [this] { RunListOperation([this] { return Clients->Configure(); }); });
  onAction("MF_AL_RemoveClient", [this] { RunListOperation([this] { return Clients->Remove(); }); });
  onAction("MF_AL_AddUser", [this] { RunListOperation([this] { return Users->Add(); }); });
  onAction("MF_AL_ConfigureUser", [this] { RunListOperation([this] { return Users->Configure(); }); });
  onAction("MF_AL_RemoveUser", [this] { RunListOperation([this] { return Users->Remove(); }); });
}

void TMainForm::BindList(const char* list, CQX_ListViewAndButtons& binding, std::function<int()> add,
                         std::function<int()> configure, std::function<int()> remove) {
  On(list, TEventKind::DoubleClick, [this, &binding, add, configure](TFormEvent&) {
    RunListOperation(binding.ListView->Selected() ? configure : add);
  });
  On(list, TEventKind::KeyDown, [this, add, configure, remove](TFormEvent& e) {
    if (e.Key == 13 || e.Key == 32) {
      RunListOperation(configure);
    } else if (e.Key == 45) {
      RunListOperation(add);
    } else if (e.Key == 46) {
      RunListOperation(remove);
    }
  });
  On(list, TEventKind::Enter, [this](TFormEvent&) { UpdateActions(); });
  On(list, TEventKind::SelectItem, [this](TFormEvent&) { UpdateActions(); });
}

void TMainForm::RunListOperation(const std::function<int()>& operation) {
  RememberSelection();
  HandleDialogResult(operation());
}

void TMainForm::UpdateActions() {
  TFormState& f = Form();
  const bool connected = Connection.Connected;
  const bool setup = Manager.Setup != nullptr;
  f.Get<TEditState>("MF_E_Computername").Enabled = false;
  f.Get<TEditState>("MF_E_Username").Enabled = false;
  f.Get<TActionState>("MF_AL_Connect").Enabled = !connected;
  f.Get<TActionState>("MF_AL_Disconnect").Enabled = connected;
  f.Get<TActionState>("MF_AL_SetupToServer").Enabled = connected;
  f.Get<TActionState>("MF_AL_New").Enabled = true;
  f.Get<TActionState>("MF_AL_Import").Enabled = true;
  f.Get<TActionState>("MF_AL_Export").Enabled = setup;
  for (const TMainAction& a : kActions) {
    if (IsSetupAction(a)) f.Get<TActionState>(a.Name).Enabled = setup;
  }
  f.Get<TActionState>("MF_AC_SpecialCondition").Enabled = setup;
  f.Get<TActionState>("MF_AC_RegistryEditor").Enabled = setup;
  f.Get<TMenuItemState>("MF_MM_Options").Enabled = setup;
  const bool listsWere = Users->IsEnabled();
  Clients->SetEnabled(setup);
  Users->SetEnabled(setup);
  // A setup arriving gives the keyboard to the list of users unless a usable
  // control has it: after a login it is there however the window's activation
  // and the setup's arrival fall.
  if (setup && !listsWere && (f.ActiveControl.empty() || !f.IsUsable(f.ActiveControl)))
    f.ActiveControl = Users->ListView->Name;
  // The list actions follow their buttons.
  for (auto [button, action] : {std::pair{"MF_B_AddClient", "MF_AL_AddClient"},
                                {"MF_B_ConfigureClient", "MF_AL_ConfigureClient"},
                                {"MF_B_RemoveClient", "MF_AL_RemoveClient"}, {"MF_BT_AddUser", "MF_AL_AddUser"},
                                {"MF_BT_ConfigureUser", "MF_AL_ConfigureUser"}, {"MF_BT_RemoveUser", "MF_AL_RemoveUser"}})
    f.Get<TActionState>(action).Enabled = f.Get<TButtonState>(button).Enabled;
}

void TMainForm::RememberSelection() {
  SelectedClientID = Clients->SelectedID();
  SelectedUserID = Users->SelectedID();
}

void TMainForm::ShowSetupDialog(std::string_view formName) {
  ShowSetupDialog(m_forms ? m_forms->Find(formName) : nullptr);
}

void TMainForm::ShowSetupDialog(TFormPresenter* form) {
  if (!form) return;
  RememberSelection();
  HandleDialogResult(DialogServices().ShowModal(*form));
}

void TMainForm::HandleDialogResult(int result) {
  if (result == ModalResult::Ok) {
    Manager.Commit();
    UpdateActions();
  } else if (result == ModalResult::Cancel) {
    Manager.Revert();
    FillLists(SelectedClientID, SelectedUserID);
    UpdateActions();
  }
}

void TMainForm::FillLists(int64_t clientID, int64_t userID) {
  Clients->Fill(clientID);
  Users->Fill(userID);
}

void TMainForm::EditTimeRanges() {
  if (!Manager.Setup || !m_hooks.TimeRanges) return;
  auto confirm = [](const std::string& name) {
    return ShowMessageDialog(TMessageType::Confirmation, TaviSetString(Text::TimeRanges), name,
                             TaviSetString(Text::RemoveTimeRange), ButtonsYesNo, ModalResult::No) == ModalResult::Yes;
  };
  if (!m_hooks.TimeRanges(*Manager.Setup, confirm)) return;
  Manager.Setup->MatchTimeRangeOptions();
  Manager.Commit();
  UpdateActions();
}

void TMainForm::ShowVideoRouting() {
  if (!Manager.Setup || !m_hooks.VideoRouting) return;
  if (m_hooks.VideoRouting(*Manager.Setup) == ModalResult::Ok) {
    Manager.Commit();
    UpdateActions();
  }
}

void TMainForm::EditAsRegistry() {
  if (!Manager.Setup || !Manager.LoginMayAdministerUsers() || !Manager.EditAsRegistry()) return;
  FillLists(0, 0);
  UpdateActions();
}

void TMainForm::ToggleSpecialConditions() {
  if (!Manager.Setup) return;
  auto& action = Form().Get<TActionState>("MF_AL_SpecialConditions");
  action.Visible = !action.Visible;
}

void TMainForm::Connect() {
  if (!Manager.AskToSave(ShellText::Connect)) return;
  std::string user, address;
  if (!Connection.Connect(user, address, &TMainForm::Notify, this, nullptr)) return;
  if (!Manager.ReadFromServer()) return;
  TTaviSetEventLogHandler& log = TaviSetEventLog();
  log.TaviUser = user;
  log.TaviHost = address;
  log.Write("CONNECTED");
  Connection.ActivateServerPing(1000);
  Manager.SetLoginUser(user);
  FillLists(0, 0);
  UpdateActions();
  Form().Get<TEditState>("MF_E_Computername").Text = address;
  Form().Get<TEditState>("MF_E_Username").Text = user;
}

void TMainForm::Disconnect() {
  if (Manager.Source == SetupSource::Server && !Manager.AskToSave(ShellText::Disconnect)) return;
  DisconnectRequested = true;
  CloseConnection();
  TaviSetEventLog().Write("DISCONNECTED");
  TaviSetEventLog().ClearConnection();
}

void TMainForm::CloseConnection() {
  Connection.ActivateServerPing(0);
  Connection.Disconnect();
  Form().Get<TEditState>("MF_E_Computername").Text.clear();
  Form().Get<TEditState>("MF_E_Username").Text.clear();
  UpdateActions();
}

void TMainForm::SetupToServer() {
  if (ConfirmDialogById(ShellText::Caption, ShellText::SetupToServer, ShellText::ReplaceIt, ButtonsYesNo,
                        ModalResult::No) != ModalResult::Yes)
    return;
  TaviSetEventLog().Write("DATA SENT TO SERVER");
  Manager.WriteToServer();
  FillLists(0, 0);
  UpdateActions();
}

bool TMainForm::CloseQuerySteps() {
  if (!Manager.AskToSave()) return false;
  if (Connection.Connected) {
    TaviSetEventLog().Write("DISCONNECTED");
    TaviSetEventLog().ClearConnection();
    DisconnectRequested = true;
    CloseConnection();
  }
  return !Connection.Connected;
}

bool TMainForm::FormCloseQuery() { return CloseQuerySteps(); }

void TMainForm::SessionEndQuery() { CloseQuerySteps(); }

void TMainForm::Notify(void* target, int32_t code, intptr_t data) {
  auto* form = static_cast<TMainForm*>(target);
  if (!form || !form->m_post) return;
  switch (code) {
    case 0:
    case 12:
      return;
    case 10:
      form->m_post([form] { form->ConnectionLost(); });
      return;
    case 11: {
      const int64_t milliseconds = data ? *reinterpret_cast<const int64_t*>(data) : 0;
      form->m_post([form, milliseconds] { form->ServerShutsDown(milliseconds); });
      return;
    }
    default:
      form->m_post([form] { form->UnknownNotification(); });
  }
}

void TMainForm::ConnectionLost() {
  CloseConnection();
  if (DisconnectRequested) {
    DisconnectRequested = false;
    return;
  }
  TaviSetEventLog().Write("DISCONNECTED");
  TaviSetEventLog().ClearConnection();
  InfoDialogById(ShellText::Caption, Text::ConnectionLost, 0, ButtonsOK, 0);
}

void TMainForm::ServerShutsDown(int64_t milliseconds) {
  const std::string format = TaviSetString(Text::ShutsDown);
  char text[256];
  std::snprintf(text, sizeof text, format.c_str(), static_cast<int>(milliseconds / 1000));
  ShowMessageDialog(TMessageType::Information, TaviSetString(ShellText::Caption), text, "", ButtonsOK, 0);
}

void TMainForm::UnknownNotification() { InfoDialogById(ShellText::Caption, Text::UnknownNotification, 0, ButtonsOK, 0); }

// --- about -------------------------------------------------------------------

TAboutDlg::TAboutDlg() : TFormPresenter("TAboutDlg") {
  TFormState& f = Form();
  f.Caption = "About HALCYRA - TaviSet";
  f.Border = TBorderStyle::Dialog;
  f.Position = TFormPosition::OwnerCenter;
  f.Layout = TLayout::Absolute;
  f.ClientWidth = 320;
  f.ClientHeight = 170;
  auto& picture = f.Add<TImageState>("AD_IM_Picture");
  picture.Icon = TStandardIcon::Computer;
  picture.Bounds = {16, 16, 32, 32};
  auto label = [&](const char* name, std::string caption, TBounds bounds) -> TLabelState& {
    auto& l = f.Add<TLabelState>(name);
    l.Caption = std::move(caption);
    l.Bounds = bounds;
    return l;
  };
  label("AD_LB_ProductName", "HALCYRA - TaviSet", {64, 20, 240, 17});
  label("AD_LB_CopyrightName", "Copyright (C) Halcyra developers", {16, 64, 288, 17}).Alignment = TAlignment::Center;
  label("AD_LB_VersionName", "Version " HALCYRA_VERSION, {64, 40, 240, 17});
  auto& ok = f.Add<TButtonState>("AD_BT_Ok");
  ok.Caption = "&OK";
  ok.ModalResult = ModalResult::Cancel;
  ok.Bounds = {122, 130, 75, 25};
  f.DefaultButton = "AD_BT_Ok";
  f.CancelButton = "AD_BT_Ok";
}

// --- registration --------------------------------------------------------------

void RegisterShellForms(TFormRegistry& registry, ISetupPort& port, TGuiPoster poster, TMainFormHooks hooks) {
  const TFormRegistry* forms = &registry;
  ISetupPort* p = &port;
  registry.Register(kMainFormName, [forms, p, poster = std::move(poster), hooks = std::move(hooks)] {
    return std::make_unique<TMainForm>(*p, forms, poster, hooks);
  });
  registry.Register("TAboutDlg", [] { return std::make_unique<TAboutDlg>(); });
  RegisterOptionsForm(registry);
  RegisterRegistryEditorForms(registry);
}

const std::vector<std::string>& TaviSetFormOrder() {
  static const std::vector<std::string> order = {
      "TMainForm", "TAboutDlg", "TQLTThresholdValueDlg", "TAddMDaskDlg", "TNewVideoInputDlg", "TNewVideoOutputDlg",
      "TAddVideoSensorDlg", "TAddVILDlg", "TAddVOLDlg", "TTaviComIfDlg", "TTaviHVXIfDlg", "TTaviIOClientConfigDlg",
      "TTaviTelIfDlg", "TTaviTelMDaskDlg", "TTaviTelVILDlg", "TTaviTelVOLDlg", "TPhoenixIfDlg", "TPhoenixInputDataDlg",
      "TPhoenixOutputDataDlg", "TRAWIfDlg", "TBrillax3IfDlg", "TBrillax3InputDataDlg", "TBrillax3OutputDataDlg",
      "TQL40DataDlg", "TQL40IfDlg", "TQLTChooseVIDlg", "TQLTIfDlg", "TAddControllerDlg", "TOptionsDlg",
      "TEditValueDlg", "TEditBoolDlg", "TEditDateTimeDlg", "TEditStringDlg", "TEditBinaryDlg", "TAddPTHeadDlg",
      "TAddDigitalInputDlg", "TQLTMeasureSingleDlg", "TQLTMeasureMultipleDlg", "TTimeRangeOptionItemDlg",
      "TNewPasswordDlg", "TUserConfigDlg", "TAddPositionDlg", "TAlarmListDlg", "TCycleConfigDlg", "TCycleListDlg",
      "TEventConfigurationDlg", "TEventListDlg", "TAlarmConfigurationDlg", "TNamedActionListDlg", "TMappingListDlg",
      "TMonitorGroupListDlg", "TMonitorGroupDlg", "TQsmIIEventDlg", "TQsmIIServerDlg", "TQsmIIServerListDlg",
      "TNamedActionDlg", "TMappingDlg", "TTourListDlg", "TReportTextListDlg", "TRightProfileDlg",
      "TRightProfileListDlg", "TSPOutputContactDlg", "TSPPTZDlg", "TSPVideoOutputDlg", "TSPVideoSensorDlg",
      "TStateProfileDlg", "TStateProfileListDlg", "TTimerConfigDlg", "TTimerListDlg", "TTourConfigDlg",
      "TReportTextDlg", "TActAuxDlg", "TLoggingListDlg", "TEventRelationDlg", "TSimultaneityConditionDlg",
      "TConditionEditingDlg", "TLoggingDlg", "TResProperties", "TNewInputContactDlg", "TNewOutputContactDlg",
      "TMrvServerList", "TMrvConnectionDlg", "TPlavikServerListDlg", "TPlavikConnectionDlg", "TTaviOpcDlg",
      "TTaviRedundancyDlg", "TTaviRedundancyServerDlg", "TSpecialConditionsDlg", "TSpecialConditionsWarningsDlg",
      "TTRAVODlg", "TMirraneVirtualPtzDlg", "TTaviTelILDlg", "TNewIlluminatorDlg",
  };
  return order;
}
