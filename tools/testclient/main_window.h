// TForm_TaviAPITestMain: the main window of the test client, a presenter over
// the form model shown by the generic host. Its page control PG_Actions holds
// the eleven pages (kActionPages); below it are the controls that all pages
// share and the communication log. The window keeps the settings key of the
// current user open for its life, holds the client handle of its user-port
// client (0 for none) and ends the connection on close.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compat/registry.h"
#include "dialogs/common/dialog_services.h"
#include "dialogs/common/form_presenter.h"

namespace TaviAPI_Namespace {
class CAction;
class CTaviMessage;
}
class IActionCatalogues;
class IReceivedActionTargets;
class TAlarmCommands;
class TIlluminatorsPage;
class TWindowTargets;
namespace testclient {
class TMakroTracePage;
}
class ITestClientApi;
class TNotificationPort;
class TServerNotification;
class TActionFilterLists;
class TCommandLine;
class TCommandMacro;
class TCommunicationLog;
class TDatabaseViewer;
class TMessageSender;
class TSettingsTransfer;
class TStatisticsPage;
class TVideoDigIOPage;

struct TActionPage {
  std::string_view Sheet;  // the tab sheet's control name
  std::string_view Caption;
};

// The pages of PG_Actions in their order; the index is the active page's setting.
inline constexpr std::array<TActionPage, 11> kActionPages{{
    {"TabSheet1", "Server"},
    {"TabSheet_VideoDigIO", "Video/DigIO"},
    {"TabSheet9", "Q-MakroPlayer"},
    {"TabSheet8", "Illuminators"},
    {"TabSheet3", "Global options"},
    {"TabSheet5", "DB viewer"},
    {"TabSheet6", "DB filter"},
    {"TabSheet2", "System statistics"},
    {"TabSheet4", "Filter Halcyra"},
    {"TabSheet7", "Filter Mirrane"},
    {"TabSheet10", "Filter Plavik"},
}};

inline constexpr std::string_view kMainWindowCaption = "TaviAPI Test Client";

// What the window works with besides its own controls.
struct TTestClientContext {
  std::vector<std::string> Arguments;  // the program's, after its own name
  ITestClientApi* Api = nullptr;       // the client library
  // Waits on the window thread (the pause before the disconnect at close);
  // none sleeps.
  std::function<void(int milliseconds)> Pause;
  // The clock of the communication log; none is the system clock.
  std::function<std::chrono::system_clock::time_point()> Clock;
  // Queues a call to the window thread from the client library's threads;
  // none drops the server's notifications.
  std::function<bool(std::function<void()>)> PostToWindowThread;
  // The catalogues of the filter lists; none: the two catalogue libraries.
  IActionCatalogues* Catalogues = nullptr;
};

class TForm_TaviAPITestMain : public TFormPresenter {
 public:
  explicit TForm_TaviAPITestMain(TTestClientContext context);
  ~TForm_TaviAPITestMain() override;

  // With a client handle: the server ping off, the client disconnected and
  // destroyed, the handle 0. In every case Shape_Connected black.
  void DisconnectFromServer();
  // "\Software\Quandrel\Halcyra\" + the settings sub-key name + suffix ("" for
  // the settings key, "\CmdList" and the like for its sub-keys), in the
  // window's path buffer.
  const std::string& RegistryPath(std::string_view suffix);

  const std::string& SettingsSubKeyName() const { return m_subKeyName; }
  // The settings key, open from the window's creation to its close.
  const compat::RegistryKey& SettingsKey() const { return m_settings; }
  int32_t ClientHandle() const { return m_clientHandle; }
  void SetClientHandle(int32_t handle) { m_clientHandle = handle; }
  ITestClientApi& Api() const { return *m_context.Api; }
  void Pause(int milliseconds);
  TStatisticsPage& Statistics() const { return *m_statistics; }
  TCommunicationLog& Log() const { return *m_log; }
  TMessageSender& Sender() const { return *m_sender; }
  TCommandLine& CommandLine() const { return *m_commandLine; }
  TCommandMacro& Macro() const { return *m_macro; }
  TVideoDigIOPage& VideoDigIO() const { return *m_videoDigIO; }
  TIlluminatorsPage& Illuminators() const { return *m_illuminators; }
  TAlarmCommands& AlarmCommands() const { return *m_alarmCommands; }
  testclient::TMakroTracePage& MakroTraces() const { return *m_makroTraces; }
  TDatabaseViewer& DatabaseViewer() const { return *m_databaseViewer; }
  TActionFilterLists& FilterLists() const { return *m_filterLists; }
  TSettingsTransfer& Settings() const { return *m_settingsTransfer; }

  // The connection (page "Server", Btn_Connect, Btn_Disconnect, PingTimer).
  void Btn_ConnectClick();
  void Btn_DisconnectClick();
  void PingTimerTimer();
  // Every right label black, then lime the rights of Ed_User1's client.
  void ShowUserRights();
  // The client information of the user, or none; the caller releases it.
  TaviAPI_Namespace::CTaviMessage* QueryClientByName(const std::string& user);

  // The server's notifications, on the window thread.
  void HandleServerNotification(TServerNotification& notification);
  void OnServerDisconnected();
  void OnServerGoingShutdown();
  void OnSetupModified();
  void OnUnknownNotification();
  // Takes the message's reference (none: only counted).
  void OnMessageReceived(TaviAPI_Namespace::CTaviMessage* message);
  // The check mark of the action's item in its filter list; true without one.
  bool PassesDisplayFilter(TaviAPI_Namespace::CAction& action) const;
  // The user data of the notification callback.
  TNotificationPort& NotificationPort() const { return *m_notifications; }

  // Where received actions go; none: the window's pages and the alarm dialog.
  IReceivedActionTargets& ReceivedActionTargets() const { return *m_targets; }
  void SetReceivedActionTargets(IReceivedActionTargets* targets);

  // The command macro: its lines, none outside the window's life.
  std::vector<std::string>* CommandMacro() const { return m_commandMacro.get(); }
  bool Recording = false;
  bool MacroRunning = false;
  int32_t MacroStep = 0;
  bool MacroChanged = false;
  TaviAPI_Namespace::CTaviMessage* LastQueryAnswer = nullptr;  // a reference the window holds, or none
  bool TelemetryActive = false;

  // The file dialogs of the window with their settings: the HTML export, the
  // macro traces' load and save.
  TFileDialogRequest SaveDialog;
  TFileDialogRequest DlgMakroLoad;
  TFileDialogRequest DlgMakroSave;

 protected:
  void FormCreate() override;
  void FormClose() override;

 private:
  void BuildControls();
  void BuildSharedControls();
  void BuildServerPage();
  void BuildDatabaseGrids();
  void BuildComponents();
  void WriteGridHeaders();
  void DispatchReceivedAction(TaviAPI_Namespace::CAction& action);

  TTestClientContext m_context;
  std::string m_subKeyName;
  std::string m_registryPath;
  compat::RegistryKey m_settings;  // none while closed
  int32_t m_clientHandle = 0;
  std::unique_ptr<std::vector<std::string>> m_commandMacro;
  std::unique_ptr<TStatisticsPage> m_statistics;
  std::unique_ptr<TCommunicationLog> m_log;
  std::unique_ptr<TMessageSender> m_sender;
  std::unique_ptr<TCommandLine> m_commandLine;
  std::unique_ptr<TCommandMacro> m_macro;
  std::unique_ptr<TVideoDigIOPage> m_videoDigIO;
  std::unique_ptr<TIlluminatorsPage> m_illuminators;
  std::unique_ptr<TAlarmCommands> m_alarmCommands;
  std::unique_ptr<testclient::TMakroTracePage> m_makroTraces;
  std::unique_ptr<TWindowTargets> m_windowTargets;
  std::unique_ptr<TDatabaseViewer> m_databaseViewer;
  std::unique_ptr<TActionFilterLists> m_filterLists;
  std::unique_ptr<TSettingsTransfer> m_settingsTransfer;
  IReceivedActionTargets* m_targets = nullptr;
  std::unique_ptr<TNotificationPort> m_notifications;
};
