#include "io/tavi_io.h"

#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <exception>
#include <vector>

#include "base/debug_out.h"
#include "base/event_log.h"
#include "base/thread_map.h"
#include "compat/wait.h"
#include "io/io_client.h"
#include "io/io_settings.h"
#include "io/proc_api.h"
#include "serial/client/serial_port.h"

using namespace TaviAPI_Namespace;

namespace {

constexpr uint32_t kConnectMs = 30000;
constexpr uint32_t kTimeSyncStartMs = 30000;
constexpr uint32_t kPingDelayMs = 1000;
constexpr int kDisconnectPauseMs = 20000;
constexpr int kTerminatePauseMs = 500;
constexpr int64_t kHourMs = 3600000;
// Far enough ahead not to fire before a connection arms the timer.
constexpr uint32_t kIdleDueMs = 0x7FFFFFFF;
constexpr size_t kMessageLine = 1000;

// Bytes of the console input, one at a time; false at the end of the input.
class TConsoleInput {
 public:
  explicit TConsoleInput(int fd) : m_fd(fd) {}
  bool Get(char& c) {
    if (m_pos >= m_end) {
      const ssize_t n = read(m_fd, m_buffer, sizeof m_buffer);
      if (n <= 0) return false;
      m_pos = 0;
      m_end = static_cast<size_t>(n);
    }
    c = m_buffer[m_pos++];
    return true;
  }
  void Unget() {
    if (m_pos > 0) --m_pos;
  }

 private:
  int m_fd;
  char m_buffer[256];
  size_t m_pos = 0;
  size_t m_end = 0;
};

// One key without echo on a terminal.
bool ReadKey(TConsoleInput& input, int fd, char& key) {
  termios saved{};
  const bool tty = isatty(fd) != 0 && tcgetattr(fd, &saved) == 0;
  if (tty) {
    termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    tcsetattr(fd, TCSANOW, &raw);
  }
  const bool ok = input.Get(key);
  if (tty) tcsetattr(fd, TCSANOW, &saved);
  return ok;
}

void SkipSpace(TConsoleInput& input) {
  char c = 0;
  while (input.Get(c))
    if (!std::isspace(static_cast<unsigned char>(c))) {
      input.Unget();
      return;
    }
}

// A signed 64-bit number; false when none stands there.
bool ReadNumber(TConsoleInput& input, int64_t& value) {
  SkipSpace(input);
  std::string digits;
  char c = 0;
  while (input.Get(c)) {
    if ((c == '-' || c == '+') && digits.empty()) {
      digits.push_back(c);
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      digits.push_back(c);
    } else {
      input.Unget();
      break;
    }
  }
  if (digits.empty() || digits == "-" || digits == "+") return false;
  try {
    value = std::stoll(digits);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

// The rest of the line, cut at 999 bytes.
std::string ReadLine(TConsoleInput& input) {
  std::string line;
  char c = 0;
  while (input.Get(c) && c != '\n')
    if (line.size() < kMessageLine - 1) line.push_back(c);
  while (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

void Print(const char* text) {
  fputs(text, stdout);
  fflush(stdout);
}

}  // namespace

std::string RunOnceSemaphoreName(const char* name) {
  return std::string("Global\\$@$@$@$#") + name + "#RunOnce#Semaphore#$@$@$@$";
}

CTaviIO::CTaviIO(const std::string& server, const std::string& client)
    : TWindowsService("TAVIIOCLIENT", "Halcyra I/O Client", 16, 2),
      m_serverName(server),
      m_clientName(client),
      m_connectionLock(RunOnceSemaphoreName("TaviIO connected")) {}

CTaviIO::~CTaviIO() {
  if (m_menuThread.joinable()) m_menuThread.detach();
}

int64_t CTaviIO::TimeSyncIntervalMs(int32_t hours) {
  const int64_t ms = static_cast<int64_t>(hours) * kHourMs;
  return ms != 0 && ms < kHourMs ? kHourMs : ms;
}

bool CTaviIO::ServiceInit() {
  if (TryToLoadAPIDll()) return true;
  if (IsRunningAsService())
    ModeOutput("Loading of TAVIPROCAPI.DLL failed");
  else
    DebugOutWarning("Loading of TAVIPROCAPI.DLL failed");
  return false;
}

void CTaviIO::Execute() {
  if (IsRunningAsService()) {
    SetDebugOutputDestination(0, DEBUGOUT_DEST_DEBUGGER);
  } else {
    if (!m_menuStarted) {
      m_menuStarted = true;
      m_menuThread = std::thread([this] { RunConsoleMenu(STDIN_FILENO); });
    }
    ProcApi().SetOutputToConsole();
  }
  TWindowsEventLog eventLog("TaviIO");
  eventLog.ReportStart();
  LoadConnectionDefaults();
  {
    auto* client = new CTaviIOClient(&m_setupModified, &m_disconnectRequest, m_serverName, m_clientName);
    std::lock_guard<std::mutex> guard(m_clientLock);
    m_client = client;
  }
  m_connectTimer.Set(kConnectMs, kConnectMs);
  m_timeSyncTimer.Set(kIdleDueMs);
  ProcApi().StartTaviIOUDPThread(m_client->Handle());
  TryConnect();
  while (!IsStopRequested()) {
    const int index = compat::WaitAny({m_setupModified, m_disconnectRequest, m_connectTimer.Handle(),
                                       m_timeSyncTimer.Handle(), m_client->ReceivedQueue().GetEvent(),
                                       m_client->PingTimer().Handle(), m_client->ReattachTimer().Handle(),
                                       GetStopEvent()},
                                      compat::kInfinite);
    try {
      switch (index) {
        case 0: OnSetupModified(); break;
        case 1: OnDisconnect(); break;
        case 2: TryConnect(); break;
        case 3: OnTimeSyncTimer(); break;
        case 4: m_client->ProcessQueuedMessage(); break;
        case 5: OnPingTimer(); break;
        case 6: m_client->ReattachLostInterfaces(); break;
        default: break;
      }
    } catch (const ClientError& error) {
      DebugOutWarning("%s", error.what());
    } catch (...) {
      DebugOutError("ERROR WHILE STARTING CLIENTSERVICES");
    }
    if (IsStopRequested()) {
      Terminate();
      break;
    }
  }
  ProcApi().StopTaviIOUDPThread();
  eventLog.ReportStop();
  DebugOutTrace("Terminated...\n");
  GetStopEvent().Wait(kTerminatePauseMs);
  CTaviIOClient* client = nullptr;
  {
    std::lock_guard<std::mutex> guard(m_clientLock);
    client = m_client;
    m_client = nullptr;
  }
  delete client;
}

void CTaviIO::ArmTimeSync() {
  m_timeSyncInterval = TimeSyncIntervalMs(m_client->TimeSyncIntervalHours());
  if (m_timeSyncInterval != 0) {
    DebugOutTrace("Time synchronisation active in 30 seconds\n");
    m_timeSyncTimer.Set(kTimeSyncStartMs);
  }
}

void CTaviIO::TryConnect() {
  if (m_client->IsConnected()) return;
  if (!m_client->Connect()) {
    m_client->Disconnect();
    DebugOutTrace("Connection attempt failed, next try in 30 seconds\n");
    return;
  }
  DebugOutTrace("Connection established, trying to start all threads...\n");
  if (!m_connectionLock.TryAcquire()) DebugOutWarning("%s\n", m_connectionLock.error().c_str());
  m_client->LoadSetupAndStartInterfaces();
  ArmTimeSync();
}

void CTaviIO::OnSetupModified() {
  DebugOutTrace("New setup data received, trying to stop and restart all threads...\n");
  m_client->StopAllInterfaces();
  m_client->LoadSetupAndStartInterfaces();
  ArmTimeSync();
}

// The marker file exists exactly while the lock is held: it goes before the lock.
void CTaviIO::CloseConnectionLock() {
  if (!m_connectionLock.held()) return;
  unlink(m_connectionLock.path().c_str());
  m_connectionLock.Release();
}

void CTaviIO::OnDisconnect() {
  DebugOutTrace("Disconnect request received, trying to stop all threads...\n");
  CloseConnectionLock();
  m_client->StopAllInterfaces();
  m_client->Disconnect();
  DebugOutTrace("Sleeping for 20 seconds before next connect...\n");
  GetStopEvent().Wait(kDisconnectPauseMs);
}

void CTaviIO::OnTimeSyncTimer() {
  if (m_timeSyncInterval == 0) return;
  if (m_client->IsConnected()) {
    DebugOutTrace("Initiating time synchronization...\n");
    m_client->RequestTimeSync();
  }
  m_timeSyncTimer.Set(static_cast<uint32_t>(m_timeSyncInterval));
}

void CTaviIO::OnPingTimer() {
  if (!m_client->IsPingActive() || !m_client->IsConnected()) return;
  if (ProcApi().SendPing(m_client->Handle())) {
    m_client->PingTimer().Set(kPingDelayMs);
  } else {
    DebugOutWarning("PING to server failed!\n");
    m_disconnectRequest.Set();
  }
}

void CTaviIO::Terminate() {
  DebugOutTrace("Service should terminate, trying to stop all threads...\n");
  CloseConnectionLock();
  m_client->StopAllInterfaces();
  m_client->Disconnect();
}

void CTaviIO::InjectMessage(int64_t recipient, const std::string& text) {
  int32_t error = 0;
  int32_t used = 0;
  CTaviMessage* message = CTaviMessage::CreateFromText(text.c_str(), static_cast<int32_t>(text.size()), error, used);
  if (message == nullptr) {
    Print("ERROR: don't understand your input\n");
    return;
  }
  if (message->GetKind() != TAVI_KIND_ACTION && message->GetKind() != TAVI_KIND_ACTIVITY) {
    Print("ERROR: is neither an action nor an activity\n");
    message->Release();
    return;
  }
  message->SetRecipient(recipient);
  std::vector<uint8_t> buffer(CTaviIOClient::kMessageBufferSize);
  int32_t length = 0;
  const bool written =
      CTaviMessage::WriteBinary(message, buffer.data(), static_cast<int32_t>(buffer.size()), error, length);
  message->Release();
  if (!written) {
    Print("ERROR: don't understand your input\n");
    return;
  }
  TaviAPI_MessageRecord record{buffer.data(), length};
  std::lock_guard<std::mutex> guard(m_clientLock);
  if (m_client != nullptr) CTaviIOClient::Notify(m_client, 12, reinterpret_cast<intptr_t>(&record));
}

void CTaviIO::RunConsoleMenu(int input_fd) {
  TConsoleInput input(input_fd);
  while (true) {
    Print("[M]essage\n[P]rint list of active threads\n[L]ist thread time consumption\n[Q]uit\n");
    char key = 0;
    if (!ReadKey(input, input_fd, key)) return;
    switch (key) {
      case 'L':
      case 'l': {
        std::string text;
        CThreadMapList::Instance().OutputThreadTimeList(text);
        Print(("thread time list:\n" + text).c_str());
        break;
      }
      case 'P':
      case 'p': {
        std::string text;
        CThreadMapList::Instance().OutputThreadList(text);
        Print(("thread list:\n" + text).c_str());
        break;
      }
      case 'M':
      case 'm': {
        Print(" To:      : ");
        int64_t recipient = 0;
        if (!ReadNumber(input, recipient)) {
          ReadLine(input);
          Print("ERROR: don't understand your input\n");
          break;
        }
        Print(" Message: ");
        SkipSpace(input);
        InjectMessage(recipient, ReadLine(input));
        break;
      }
      case 'Q':
      case 'q': {
        {
          std::lock_guard<std::mutex> guard(m_clientLock);
          if (m_client != nullptr) m_client->Interfaces().Abort();
        }
        Stop();
        return;
      }
      default:
        break;
    }
  }
}
