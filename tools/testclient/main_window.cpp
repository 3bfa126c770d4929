#include "tools/testclient/main_window.h"

#include <chrono>
#include <stdexcept>
#include <thread>

#include "compat/utf8.h"
#include "platform/actions/include/plx_actions.h"
#include "tools/testclient/alarm_commands.h"
#include "tools/testclient/action_filter_lists.h"
#include "tools/testclient/client_api.h"
#include "tools/testclient/command_line.h"
#include "tools/testclient/command_macro.h"
#include "tools/testclient/communication_log.h"
#include "tools/testclient/config_name.h"
#include "tools/testclient/illuminators_page.h"
#include "tools/testclient/database_viewer.h"
#include "tools/testclient/legacy_settings.h"
#include "tools/testclient/macro/trace_page.h"
#include "tools/testclient/message_sender.h"
#include "tools/testclient/settings_transfer.h"
#include "tools/testclient/received_action_targets.h"
#include "tools/testclient/server_notifications.h"
#include "tools/testclient/statistics_page.h"
#include "tools/testclient/video_digio_page.h"
#include "tools/testclient/window_targets.h"

namespace {

constexpr size_t kRegistryPathLimit = 511;  // bytes of the path buffer
constexpr int kHintHidePause = 20000;
constexpr int kClosePause = 1000;
// What the newer platform's action texts show of an action's parameters.
constexpr int32_t kParameterPriorityLevel = 8;

constexpr const char* kActionColumns[] = {"PK",           "Local time",  "TypeID",          "Type name",
                                          "Kind",         "SenderID",    "Sender name",     "Sender descr",
                                          "Action data",  "Alarm reference", "Alarm relation", "GMT time"};
constexpr const char* kAlarmColumns[] = {"PK",
                                         "Local time",
                                         "Text",
                                         "TypeID",
                                         "Type name",
                                         "Type descr",
                                         "Start monitor groupID",
                                         "Start monitor group name",
                                         "Start monitor group descr",
                                         "Ack",
                                         "Quit",
                                         "QsmII",
                                         "Monitor group changed",
                                         "GMT time"};

}  // namespace

TForm_TaviAPITestMain::TForm_TaviAPITestMain(TTestClientContext context)
    : TFormPresenter("TForm_TaviAPITestMain"), m_context(std::move(context)) {
  if (!m_context.Api) throw std::invalid_argument("TForm_TaviAPITestMain: no client API");
  m_subKeyName = kDefaultSubKeyName;
  m_notifications = std::make_unique<TNotificationPort>(
      m_context.PostToWindowThread, [this](TServerNotification& notification) { HandleServerNotification(notification); });
  BuildControls();
  m_windowTargets = std::make_unique<TWindowTargets>(*m_videoDigIO, *m_illuminators, *m_alarmCommands, *m_makroTraces);
  m_targets = m_windowTargets.get();
}

void TForm_TaviAPITestMain::SetReceivedActionTargets(IReceivedActionTargets* targets) {
  m_targets = targets ? targets : m_windowTargets.get();
}

TForm_TaviAPITestMain::~TForm_TaviAPITestMain() {
  // The library's callback must not outlive the port it posts to.
  if (m_clientHandle != 0) DisconnectFromServer();
}

void TForm_TaviAPITestMain::Pause(int milliseconds) {
  if (m_context.Pause)
    m_context.Pause(milliseconds);
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

const std::string& TForm_TaviAPITestMain::RegistryPath(std::string_view suffix) {
  std::string path(kSettingsRoot);
  path += m_subKeyName;
  path += suffix;
  m_registryPath = compat::Utf8Prefix(path, kRegistryPathLimit);
  return m_registryPath;
}

void TForm_TaviAPITestMain::FormCreate() {
  TFormState& f = Form();
  const std::string configuration = ConfigurationName(m_context.Arguments);
  m_subKeyName = ::SettingsSubKeyName(configuration);
  if (!configuration.empty()) f.Caption += "  [ " + configuration + " ]";

  m_settings = {};
  MoveLegacySettings();
  const std::string& path = RegistryPath("");
  const compat::RegistryStatus status = compat::RegistryKey::Create(compat::RegistryHive::kCurrentUser, path, &m_settings);
  // A hive over the size limit has been reported by the registry: the window
  // takes the settings' defaults, and its saves fail as a write there does.
  const bool unread = status == compat::RegistryStatus::kBadFile &&
                      compat::RegistryFileTooLarge(compat::RegistryHive::kCurrentUser);
  if (unread) m_settings = {};
  if (status != compat::RegistryStatus::kOk && !unread)
    throw std::runtime_error("Failed to create key " + path + ": " + compat::RegistryStatusText(status) + " (" +
                             compat::RegistryLastError() + ")");

  f.HintHidePause = kHintHidePause;
  TelemetryActive = false;
  m_clientHandle = 0;
  m_commandMacro = std::make_unique<std::vector<std::string>>();
  Recording = false;
  MacroRunning = false;
  MacroChanged = false;
  MacroStep = 0;
  WriteGridHeaders();
  f.Get<TMemoState>("Memo_Log").Text.clear();
  Plavik_Action_SetPriorityLevel(kParameterPriorityLevel);
  m_filterLists->FillActionFilterLists(m_context.Catalogues);
  // A value that cannot be read ends the creation here, before the first refresh.
  if (!m_settingsTransfer->TransferSettings(true)) return;
  m_videoDigIO->RefreshAllStates();
}

void TForm_TaviAPITestMain::WriteGridHeaders() {
  auto write = [this](const char* name, const auto& columns) {
    auto& grid = Form().Get<TStringGridState>(name);
    for (size_t col = 0; col < std::size(columns); ++col) grid.Cell(static_cast<int>(col), 0) = columns[col];
  };
  write("SG_Actions", kActionColumns);
  write("SG_Alarms", kAlarmColumns);
}

void TForm_TaviAPITestMain::FormClose() {
  for (const char* timer : {"Timer_MacroStep", "Timer_VideoStateRefresh", "Timer_DigIOStateRefresh",
                            "Timer_ActionTableRefresh", "Timer_AlarmTableRefresh", "Timer_ClearTelemetryAct"})
    Form().Get<TTimerState>(timer).Enabled = false;
  Pause(kClosePause);
  DisconnectFromServer();
  m_settingsTransfer->TransferSettings(false);
  m_commandMacro.reset();
  m_settings = {};
}

void TForm_TaviAPITestMain::DisconnectFromServer() {
  if (m_clientHandle != 0) {
    ITestClientApi& api = Api();
    api.ActivateServerPing(m_clientHandle, 0);
    api.Disconnect(m_clientHandle);
    api.Destroy(m_clientHandle);
    m_clientHandle = 0;
  }
  Form().Get<TShapeState>("Shape_Connected").Brush = TColour::Black;
}
