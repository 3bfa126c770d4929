#include "server/tavi_server_service.h"

#include <unistd.h>

#include <atomic>
#include <vector>

#include "base/debug_out.h"
#include "base/processor_exception.h"
#include "compat/wait.h"
#include "messages/actions/act_system.h"
#include "messages/queue_report.h"
#include "base/event_log.h"
#include "server/keyboard_handler.h"
#include "base/version.h"

namespace {
std::atomic<compat::Event*> g_stopEvent{nullptr};
constexpr int kKeyboardStopWait = 2000;
}  // namespace

TaviServerService::TaviServerService(TServerObjectFactory factory, TPipeThreadFactory pipe_factory)
    : TWindowsService("TAVISERVER", "Halcyra Server", 0x10, 2),
      m_factory(std::move(factory)),
      m_pipeFactory(std::move(pipe_factory)) {
  InstallProcessorExceptionFilter();
  DebugOutLevelMask = ~DEBUGOUT_LEVEL_GENERAL & 0xFF;
  SetDebugOutputDestination(0, DEBUGOUT_DEST_DEBUGGER);
}

TaviServerService::~TaviServerService() {
  // A keyboard command or a server thread that still runs keeps the server
  // object: it would use it after the delete.
  const bool keyboard_runs = KeyboardStillRuns();
  CTaviServer* server = m_server.exchange(nullptr);
  if (server != nullptr && !keyboard_runs && !server->HasRunningThreads()) delete server;
  compat::Event* self = &GetStopEvent();
  g_stopEvent.compare_exchange_strong(self, nullptr);
}

compat::Event* TaviServerService::ProcessStopEvent() { return g_stopEvent.load(); }

int TaviServerService::WaitForObjects(int count, compat::Event** handles, int timeout_ms) {
  std::vector<compat::Waitable> items;
  for (int i = 0; i < count && i < 63; ++i) items.emplace_back(*handles[i]);
  items.emplace_back(GetStopEvent());
  return compat::WaitAny(items, timeout_ms);
}

void TaviServerService::StartKeyboardHandler() {
  if (m_keyboard != nullptr) return;
  TKeyboardContext context;
  context.stop_event = &GetStopEvent();
  context.input_fd = STDIN_FILENO;
  context.request_stop = [this] { Stop(); };
  context.server = [this] { return m_server.load(); };
  m_keyboard = new CKeyboardThread(std::move(context));
  if (m_keyboard->StartThread()) {
    ModeOutput("Keyboard handler started\n");
  } else {
    m_keyboard->Release();
    m_keyboard->Release();
    m_keyboard = nullptr;
    ModeOutput("Cannot start keyboard handler\n");
  }
}

bool TaviServerService::KeyboardStillRuns() {
  if (m_keyboard == nullptr) return false;
  // It ends by itself on the stop event, unless a database command holds it.
  if (!m_keyboard->GetEndedEvent().Wait(kKeyboardStopWait)) {
    m_keyboard->Terminate();
    return true;
  }
  m_keyboard->Release();
  m_keyboard = nullptr;
  return false;
}

void TaviServerService::StopKeyboardHandler() {
  if (m_keyboard == nullptr) return;
  KeyboardStillRuns();
  ModeOutput("Keyboard handler stopped\n");
}

void TaviServerService::Execute() {
  g_stopEvent = &GetStopEvent();
  if (!IsRunningAsService()) {
    SetDebugOutputDestination(0, DEBUGOUT_DEST_CONSOLE);
    SetDebugOutputDestination(DEBUGOUT_LEVEL_40, DEBUGOUT_DEST_DEBUGGER);
  }
  if (m_server.load() != nullptr) {
    ModeOutput("The server object is already started!!!\n");
    return;
  }
  CTaviServer* server = nullptr;
  try {
    server = new CTaviServer(m_factory);
  } catch (...) {
    ModeOutput("The server object raises an exception!!!\n");
    return;
  }
  m_server = server;
  // The queues' lines leave the threads that fill and empty them.
  StartQueueReports();
  DebugOutNotice("\nStarting HALCYRA server %s...\n\n", kServerVersion);
  if (!server->Start()) {
    ModeOutput("Cannot start server, exiting!!!\n");
    return;
  }
  if (!IsRunningAsService()) StartKeyboardHandler();
  CThread* pipe = m_pipeFactory ? m_pipeFactory(*server) : nullptr;
  if (TWindowsEventLog* log = TWindowsEventLog::Instance()) log->ReportStart();
  DebugOutNotice("\nServer started\n\n");
  TaviServerGlobalVars& globals = server->GetGlobals();
  globals.Dispatch(new TaviAPI_Namespace::CActSystemStarted());
  while (!IsStopRequested()) WaitForObjects(0, nullptr, compat::kInfinite);
  globals.Dispatch(new TaviAPI_Namespace::CActSystemStopped());
  DebugOutNotice("\nTerminating HALCYRA server %s...\n\n", kServerVersion);
  // A pipe command that outlives the stop keeps the server object alive.
  bool pipe_runs = false;
  if (pipe != nullptr) {
    pipe_runs = !pipe->TerminateAndWaitForEnd(1000);
    pipe->Release();
  }
  if (!IsRunningAsService()) StopKeyboardHandler();
  server->Stop();
  StopQueueReports();
  if (TWindowsEventLog* log = TWindowsEventLog::Instance()) log->ReportStop();
  DebugOutNotice("\nServer terminated\n");
  try {
    if (server->HasRunningThreads() || m_keyboard != nullptr || pipe_runs) {
      // Kept for the destructor, which deletes it once nothing uses it.
      DebugOutError("Server threads still run; the server object is kept\n");
    } else {
      m_server = nullptr;
      delete server;
    }
  } catch (...) {
    DebugOutError("TaviServerService::ExecuteService: hier ist es!\n");
    m_server = nullptr;
  }
  DebugOut("Exiting...\n");
}
