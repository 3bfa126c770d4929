#include "io/io_client.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <strings.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdlib>
#include <chrono>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include "base/debug_out.h"
#include "compat/system_time.h"
#include "io/io_settings.h"
#include "io/proc_api.h"
#include "messages/actions/actions.h"
#include "setupmodel/client_setup.h"
#include "setupmodel/registry.h"
#include "setupmodel/setup_stream_file.h"

using namespace TaviAPI_Namespace;

namespace {

constexpr uint32_t kReattachMs = 30000;
constexpr uint32_t kPingDelayMs = 1000;
constexpr int32_t kServerPingMs = 1000;
constexpr int32_t kMaxMessageBuffer = 1 << 20;
constexpr int kStopPauseMs = 2000;

// The binary form of a message: 1000 bytes at first, more when it does not fit.
bool WriteBinaryForm(CTaviMessage* message, std::vector<uint8_t>& buffer, int32_t& length) {
  for (int32_t capacity = CTaviIOClient::kMessageBufferSize; capacity <= kMaxMessageBuffer; capacity *= 4) {
    buffer.assign(static_cast<size_t>(capacity), 0);
    int32_t error = 0;
    length = 0;
    if (CTaviMessage::WriteBinary(message, buffer.data(), capacity, error, length) && length > 0 && length <= capacity)
      return true;
  }
  return false;
}

std::string TempFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

// Closes and removes the temporary setup file on every path.
struct TTempFile {
  int fd = -1;
  std::string path;
  ~TTempFile() {
    if (fd >= 0) close(fd);
    if (!path.empty()) unlink(path.c_str());
  }
};

}  // namespace

CTaviIOClient::CTaviIOClient(compat::Event* setup_modified, compat::Event* disconnect_request,
                             const std::string& server, const std::string& client)
    : m_serverName(server.empty() ? DefaultServerName() : server),
      m_clientName(client.empty() ? DefaultClientName() : client),
      m_interfaces(this),
      m_setupModified(setup_modified),
      m_disconnectRequest(disconnect_request) {
  const TTaviProcApi& api = ProcApi();
  const std::string password = DevicePassword();
  api.Create(&m_handle, "TaviIO connection", m_serverName.c_str(), m_clientName.c_str(), password.c_str(), nullptr,
             nullptr);
  api.SetCBNotification(m_handle, &CTaviIOClient::Notify, this);
  m_reattachTimer.Set(kReattachMs, kReattachMs);
}

CTaviIOClient::~CTaviIOClient() {
  // The drivers use this object: they stop before anything of it goes.
  m_interfaces.RemoveAll();
  if (m_connected) Disconnect();
  ProcApi().SetCBNotification(m_handle, nullptr, nullptr);
  ProcApi().Destroy(m_handle);
  m_pingTimer.Cancel();
  m_reattachTimer.Cancel();
  m_queue.Clear();
}

bool CTaviIOClient::Connect() {
  int32_t result = -1;
  const bool ok = ProcApi().Connect(m_handle, &result, nullptr, nullptr) && result == 0;
  m_connected = ok;
  return ok;
}

bool CTaviIOClient::Disconnect() {
  if (m_pingActive) ProcApi().ActivateServerPing(m_handle, 0);
  m_pingActive = false;
  ProcApi().Disconnect(m_handle);
  m_connected = false;
  return true;
}

CTIO_SO_Client* CTaviIOClient::ReadSetup() {
  TTempFile file;
  std::string path = TempFolder() + "/TaviIOSetXXXXXX";
  file.fd = mkstemp(path.data());
  if (file.fd < 0) {
    SendMessage(MakeSetupOpenFileError(m_clientName.c_str(), path.c_str()));
    DebugOutError("Could not open temporary file\n");
    return nullptr;
  }
  file.path = path;
  fchmod(file.fd, 0600);
  if (!ProcApi().ReadSetup(m_handle, file.fd)) {
    SendMessage(MakeSetupReceiveError(m_clientName.c_str()));
    DebugOutError("Could not receive setup data\n");
    return nullptr;
  }
  CTIO_SO_Client* setup = nullptr;
  std::unique_ptr<TQsmRegistry> tree(ReadSetupTreeFromFile(file.fd));
  if (tree) {
    CKC0_SO_Client* client = CreateClient(nullptr, nullptr, tree->Root().OpenKey("Clients"), nullptr);
    if (client != nullptr && client->GetClientType() == CLIENT_TYPE_IO &&
        strcasecmp(client->GetName().c_str(), m_clientName.c_str()) == 0) {
      setup = static_cast<CTIO_SO_Client*>(client);
    } else if (client != nullptr) {
      client->Release();
    }
  }
  if (setup == nullptr) {
    SendMessage(MakeSetupReadError(m_clientName.c_str()));
    DebugOutError("Setup data read for client '%s' failed.\n", m_clientName.c_str());
    return nullptr;
  }
  DebugOut("Setup data received for client '%s'.\n", m_clientName.c_str());
  return setup;
}

bool CTaviIOClient::LoadSetupAndStartInterfaces() {
  m_interfaces.RestartAll(true);
  m_interfaces.ResetAbort();
  CTIO_SO_Client* setup = ReadSetup();
  if (setup == nullptr) return true;
  m_ownId = setup->GetUserID();
  m_interval = setup->Synchronisation ? setup->Intervall : 0;
  const TTaviProcApi& api = ProcApi();
  if (m_interval != 0) {
    m_pingActive = true;
    api.ActivateServerPing(m_handle, kServerPingMs);
    m_pingTimer.Set(kPingDelayMs);
  } else {
    m_pingActive = false;
    api.ActivateServerPing(m_handle, 0);
    m_pingTimer.Cancel();
  }
  CKC0_SO_InterfaceList& list = setup->Interfaces();
  {
    CAutoLock<CUserList> lock(list);
    for (int32_t i = 0; i < list.Count(); ++i) {
      CKC0_SO_Interface* iface = list.InterfaceAt(i);
      if (iface == nullptr || !iface->IsEnabled()) continue;
      iface->AddRef();
      m_interfaces.AddInterface(iface);
    }
  }
  m_interfaces.StartInterfaces(false);
  setup->Release();
  return true;
}

bool CTaviIOClient::StopAllInterfaces() {
  ProcApi().AbortAllQueries(m_handle);
  m_interfaces.RemoveAll();
  std::this_thread::sleep_for(std::chrono::milliseconds(kStopPauseMs));
  return true;
}

void CTaviIOClient::RequestTimeSync() {
  auto* request = new CActSyncTimeRequestToClient(m_ownId, "", true);
  request->SetRecipient(m_ownId);
  m_queue.AddMessage(request);
}

bool CTaviIOClient::SendMessage(CTaviMessage* message) {
  if (message == nullptr) return false;
  std::vector<uint8_t> buffer;
  int32_t length = 0;
  const bool written = WriteBinaryForm(message, buffer, length);
  message->Release();
  if (!written) return false;
  const bool ok = ProcApi().SendMessage(m_handle, buffer.data(), length);
  if (m_pingActive) m_pingTimer.Set(kPingDelayMs);
  return ok;
}

CTaviMessage* CTaviIOClient::SendQuery(CTaviMessage* query, int32_t timeout_ms) {
  if (query == nullptr) return nullptr;
  std::vector<uint8_t> buffer;
  int32_t length = 0;
  const bool written = WriteBinaryForm(query, buffer, length);
  query->Release();
  if (!written) return nullptr;
  void* answer = nullptr;
  int32_t answerLength = 0;
  const TTaviProcApi& api = ProcApi();
  if (!api.SendQuery(m_handle, buffer.data(), length, &answer, &answerLength, timeout_ms == 0 ? -1 : timeout_ms))
    return nullptr;
  CTaviMessage* result = nullptr;
  if (answer != nullptr && answerLength > 0) {
    int32_t error = 0;
    int32_t used = 0;
    result = CTaviMessage::CreateFromBinary(static_cast<const uint8_t*>(answer), answerLength, error, used);
    if (result != nullptr && result->GetKind() != TAVI_KIND_DATABASE_ANSWER &&
        result->GetKind() != TAVI_KIND_STATE_ANSWER) {
      result->Release();
      result = nullptr;
    }
  }
  if (answer != nullptr) api.FreeArray(answer);
  return result;
}

void CTaviIOClient::Notify(void* user_data, int32_t code, intptr_t data) {
  if (user_data != nullptr) static_cast<CTaviIOClient*>(user_data)->HandleNotification(code, data);
}

void CTaviIOClient::HandleNotification(int32_t code, intptr_t data) {
  switch (code) {
    case 0:
      m_setupModified->Set();
      m_interfaces.Abort();
      break;
    case 10:
      m_disconnectRequest->Set();
      m_interfaces.Abort();
      break;
    case 11: {
      const int64_t ms = data != 0 ? *reinterpret_cast<const int64_t*>(data) : 0;
      DebugOutTrace("Server shutdown in %d seconds\n", static_cast<int>(ms / 1000));
      m_disconnectRequest->Set();
      m_interfaces.Abort();
      break;
    }
    case 12: {
      const auto* record = reinterpret_cast<const TaviAPI_MessageRecord*>(data);
      CTaviMessage* message = nullptr;
      if (record != nullptr && record->Buffer != nullptr && record->Size > 0) {
        int32_t error = 0;
        int32_t used = 0;
        message = CTaviMessage::CreateFromBinary(static_cast<const uint8_t*>(record->Buffer), record->Size, error,
                                                 used);
      }
      if (message == nullptr) {
        DebugOutWarning("Servernotification 'NewMessage' but error in message\n");
        break;
      }
      if (message->GetRecipient() == m_ownId) {
        m_queue.AddMessage(message);
        break;
      }
      Route(message);
      message->Release();
      break;
    }
    default:
      DebugOutWarning("TaviIOClient:: Unknown notification\n");
      break;
  }
}

void CTaviIOClient::Route(CTaviMessage* message) {
  if (!m_interfaces.PostToInterface(message, message->GetRecipient()))
    DebugOut("Message from server to %" PRId64 ": unknown recipient\n", message->GetRecipient());
}

void CTaviIOClient::ProcessQueuedMessage() {
  CTaviMessage* message = nullptr;
  if (!m_queue.WaitForMessage(message) || message == nullptr) return;
  if (message->GetRecipient() == m_ownId)
    HandleOwnMessage(message);
  else
    Route(message);
  message->Release();
}

void CTaviIOClient::HandleOwnMessage(CTaviMessage* message) {
  if (message->GetKind() != TAVI_KIND_ACTION) {
    DebugOutWarning("TaviIOClient received an unexpected message (not an action)\n");
    return;
  }
  auto* action = static_cast<CAction*>(message);
  switch (action->GetTypeId()) {
    case CActSyncTimeRequestToClient::TypeId:
      SyncTimeWithServerThread(m_handle, false, &m_interfaces,
                               static_cast<CActSyncTimeRequestToClient*>(action)->InformDevices());
      break;
    case CActSyncTimeSetTimeClient::TypeId: {
      auto* set = static_cast<CActSyncTimeSetTimeClient*>(action);
      SetLocalTime(set->DateAndTime());
      if (set->InformDevices()) m_interfaces.PostToInterfaces(action);
      break;
    }
    case CActRescannRequestToClient::TypeId:
      if (static_cast<CActRescannRequestToClient*>(action)->InformDevices()) m_interfaces.PostToInterfaces(action);
      break;
    default:
      DebugOutWarning("TaviIOClient received an unexpected message (unknown action code)\n");
      break;
  }
}

void SyncTimeWithServerThread(int32_t handle, bool flag, TTaviIOInterfaceInfoList* list, bool pass_on) {
  ProcApi().SyncTime(handle, flag);
  if (!pass_on || list == nullptr) return;
  auto* activity = new (std::nothrow) CAtySyncTimeSetTime(GetCurrentTimeStamp(), true);
  if (activity == nullptr) {
    DebugOutWarning("SyncTimeWithServerThread: Could not create a message!\n");
    return;
  }
  list->PostToInterfaces(activity);
  activity->Release();
}

void SetLocalTime(const TQsmNativeDateTime& local) {
  const TQsmSystemTime parts = TimeStampToBrokenDown(local);
  std::tm tm{};
  tm.tm_year = static_cast<int>(parts.Year) - 1900;
  tm.tm_mon = static_cast<int>(parts.Month) - 1;
  tm.tm_mday = static_cast<int>(parts.Day);
  tm.tm_hour = static_cast<int>(parts.Hour);
  tm.tm_min = static_cast<int>(parts.Minute);
  tm.tm_sec = static_cast<int>(parts.Second);
  tm.tm_isdst = -1;
  const time_t seconds = parts.Year == 0 ? static_cast<time_t>(-1) : mktime(&tm);
  bool ok = seconds != static_cast<time_t>(-1);
  if (ok) {
    compat::CalendarTime utc = compat::ToUtcTime(std::chrono::system_clock::from_time_t(seconds));
    utc.millisecond = static_cast<int>(parts.Millisecond);
    ok = compat::SetSystemTimeUtc(utc);
  }
  if (!ok) DebugOutWarning("TaviIOClient::SetLocalTime: Setting up system time failed\n");
}
