#include "server/qsmii/qsm_server_object.h"

#include <cstring>
#include <mutex>
#include <thread>

#include "base/debug_out.h"
#include "messages/actions/act_qsm.h"
#include "messages/message_queue.h"
#include "server/global_vars.h"
#include "server/qsmii/qsm_commands.h"

using namespace TaviAPI_Namespace;

namespace {

constexpr char kSystemUser[] = "$SYS_TAVI";
constexpr uint32_t kOptions = 0x00000003;
constexpr int32_t kNotificationKinds = 5;
constexpr int32_t kFilterMask = 0x0003000C;
constexpr int32_t kStartFlags = 0x00100000;
constexpr int kCallbackWaitYields = 49;

std::atomic<uintptr_t> g_nextKey{1};

struct TNotificationTarget {
  std::mutex Lock;
  CMessageQueue* Queue = nullptr;
  std::atomic<int32_t> InCallback{0};
};

TNotificationTarget& Target() {
  static TNotificationTarget target;
  return target;
}

void SetParameterName(QsmDBI_EventParameter& parameter, const char* name, int32_t type) {
  std::memset(&parameter, 0, sizeof parameter);
  parameter.Size = sizeof parameter;
  std::snprintf(parameter.Name, sizeof parameter.Name, "%s", name);
  parameter.ValueType = type;
}

TTaviGuid GuidOf(const uint8_t bytes[16]) {
  TTaviGuid guid;
  std::memcpy(guid.Bytes, bytes, sizeof guid.Bytes);
  return guid;
}

}  // namespace

CQsmIIC_Obj::CQsmIIC_Obj(TaviServerGlobalVarsRef& globals, const TQsmDBI& dbi,
                         std::unique_ptr<QsmIIC_ServerSetupData> data)
    : m_globals(globals), m_dbi(dbi), m_data(std::move(data)), m_key(g_nextKey.fetch_add(1)) {
  SetParameterName(m_parameters[0], "EVENTPARAM1", QSMDBI_VALUE_INT64);
  SetParameterName(m_parameters[1], "EVENTPARAM2", QSMDBI_VALUE_INT64);
  SetParameterName(m_parameters[2], "EVENTDATA", QSMDBI_VALUE_DATA);
  m_parameters[0].Next = &m_parameters[1];
  m_parameters[1].Next = &m_parameters[2];
}

CQsmIIC_Obj::~CQsmIIC_Obj() { Close(m_handle.exchange(nullptr)); }

void CQsmIIC_Obj::Close(QsmDBI_Handle handle) {
  if (handle == nullptr) return;
  m_dbi.Disconnect(handle);
  m_dbi.Destroy(handle);
}

void CQsmIIC_Obj::Post(CAction* action) { m_globals.Dispatch(action); }

void CQsmIIC_Obj::Connect() {
  QsmDBI_DatabaseInfo info{};
  info.Size = sizeof info;
  QsmDBI_EventNotificationFilter filter{};
  filter.Size = sizeof filter;
  filter.Mask = kFilterMask;
  QsmDBI_Handle handle = nullptr;
  int32_t result = -1;
  const bool ok =
      m_dbi.CreateRemoteDatabase(&handle, m_data->Name.c_str(), m_data->Name.c_str(), kSystemUser,
                                 m_data->Password.c_str(), 0, 0, 0) &&
      handle != nullptr && m_dbi.SetOptions(handle, kOptions) &&
      m_dbi.SetCBNotification(handle, QsmDBINotificationCallback, reinterpret_cast<void*>(m_key)) &&
      m_dbi.Connect(handle, &result, 0, 0, 0, 0, 0) && result == 0 && m_dbi.GetDatabaseInfo(handle, &info) &&
      m_dbi.EnableNotifications(handle, kNotificationKinds) && m_dbi.SetEventNotificationList(handle, &filter, 1);
  if (ok) {
    std::memcpy(m_guid, info.Guid, sizeof m_guid);
    m_handle.store(handle);
    Post(new CActQsmServerConnected(m_data->ServerID, GuidOf(m_guid), m_data->Name.c_str()));
    return;
  }
  if (handle != nullptr) m_dbi.Destroy(handle);
  Post(new CActQsmServerConnectFailed(m_data->ServerID, m_data->Name.c_str()));
}

void CQsmIIC_Obj::CheckConnection() {
  QsmDBI_Handle handle = m_handle.load();
  if (handle == nullptr) {
    Connect();
    return;
  }
  int64_t first = 0;
  int64_t second = 0;
  if (!m_dbi.GetDateTime(handle, &first, &second)) Disconnect();
}

void CQsmIIC_Obj::Disconnect() {
  QsmDBI_Handle handle = m_handle.exchange(nullptr);
  Close(handle);
  m_data->Events.ClearStarted();
  if (handle != nullptr) {
    Post(new CActQsmServerDisconnected(m_data->ServerID, GuidOf(m_guid), m_data->Name.c_str()));
  }
}

int32_t CQsmIIC_Obj::RefusedKind(const std::string& name, QsmDBI_Handle handle) {
  if (name.size() > QSM_EVENT_NAME_MAX) return QSM_KIND_NAME_TOO_LONG;
  return handle == nullptr ? QSM_KIND_NOT_CONNECTED : 0;
}

std::string CQsmIIC_Obj::EventNameOf(const QsmDBI_EventInfo& info) {
  return std::string(info.EventName, strnlen(info.EventName, sizeof info.EventName));
}

void CQsmIIC_Obj::Answer(bool started, CAction& request, int32_t eventRef, const std::string& requestName,
                         int32_t kind, const QsmDBI_EventInfo& info) {
  const bool success = QsmKindIsSuccess(kind);
  const int64_t eventId = success ? info.EventID : 0;
  const int32_t eventType = success ? info.EventTypeID : 0;
  const std::string name = success ? EventNameOf(info) : requestName;
  CAction* answer = nullptr;
  if (started) {
    answer = new CActQsmEventStarted(m_data->ServerID, m_data->Name.c_str(), GuidOf(m_guid), eventId, eventType,
                                     eventRef, name.c_str(), kind);
  } else {
    answer = new CActQsmEventStopped(m_data->ServerID, m_data->Name.c_str(), GuidOf(m_guid), eventId, eventType,
                                     eventRef, name.c_str(), kind);
  }
  answer->SetAlarmContext(request.GetAlarmContext());
  Post(answer);
}

void CQsmIIC_Obj::StartEvent(CActStartQsmEvent& request) {
  QsmDBI_EventInfo info{};
  info.Size = sizeof info;
  QsmDBI_StartEventRequest call{};
  call.Size = sizeof call;
  const std::string& name = request.QsmEventName();
  QsmDBI_Handle handle = m_handle.load();
  int32_t kind = RefusedKind(name, handle);
  if (kind == 0) {
    call.Version = 1;
    call.EventName = name.c_str();
    call.StartKind = request.QsmStartKind();
    call.Flags = kStartFlags;
    for (QsmDBI_EventParameter& parameter : m_parameters) parameter.Present = 0;
    if (request.QsmInt1() != 0) {
      m_parameters[0].Value.Int64 = request.QsmInt1();
      m_parameters[0].Present = 1;
    }
    if (request.QsmInt2() != 0) {
      m_parameters[1].Value.Int64 = request.QsmInt2();
      m_parameters[1].Present = 1;
    }
    const std::string& blob = request.QsmBlob();
    if (!blob.empty()) {
      m_parameters[2].Value.Block.Data = blob.c_str();
      m_parameters[2].Value.Block.Length = static_cast<int32_t>(blob.size() + 1);
      m_parameters[2].Present = 1;
    }
    if (m_parameters[0].Present || m_parameters[1].Present || m_parameters[2].Present) {
      call.Parameters = &m_parameters[0];
    }
    int32_t result = 0;
    m_dbi.StartQsmEvent(handle, &call, &result, &info);
    kind = QsmResultKind(result, info);
    m_parameters[2].Value.Block.Data = nullptr;
  }
  if (QsmKindIsSuccess(kind)) m_data->Events.SetStarted(request.QsmEventRef(), true);
  Answer(true, request, request.QsmEventRef(), name, kind, info);
}

void CQsmIIC_Obj::StopEvent(CActStopQsmEvent& request) {
  QsmDBI_EventInfo info{};
  info.Size = sizeof info;
  QsmDBI_StopEventRequest call{};
  call.Size = sizeof call;
  const std::string& name = request.QsmEventName();
  QsmDBI_Handle handle = m_handle.load();
  int32_t kind = RefusedKind(name, handle);
  if (kind == 0) {
    call.Version = 1;
    call.EventName = name.c_str();
    call.IgnoreRefs = request.IgnoreRefs() ? 1 : 0;
    int32_t result = 0;
    m_dbi.StopQsmEvent(handle, &call, &result, &info);
    kind = QsmResultKind(result, info);
  }
  if (kind == 0) m_data->Events.SetStarted(request.QsmEventRef(), false);
  Answer(false, request, request.QsmEventRef(), name, kind, info);
}

void CQsmIIC_Obj::OnNotification(int32_t code, const QsmDBI_EventInfo* payload) {
  switch (code) {
    case QSMDBI_NOTIFY_SETUP_MODIFIED:
      Post(new CActQsmSetupModified(m_data->ServerID, GuidOf(m_guid), m_data->Name.c_str()));
      return;
    case QSMDBI_NOTIFY_SHUTDOWN:
      Disconnect();
      return;
    case QSMDBI_NOTIFY_EVENT:
      break;
    default:
      return;
  }
  if (payload == nullptr) return;
  const std::string name = EventNameOf(*payload);
  int32_t eventRef = 0;
  if (!m_data->Events.FindIdByName(name, eventRef)) return;
  const int32_t kind = QsmResultKind(0, *payload);
  CAction* report = nullptr;
  if (payload->State == 2) {
    m_data->Events.SetStarted(eventRef, true);
    report = new CActQsmEventStarted(m_data->ServerID, m_data->Name.c_str(), GuidOf(m_guid), payload->EventID,
                                     payload->EventTypeID, eventRef, name.c_str(), kind);
  } else if (payload->State == 3) {
    if (kind == 0) m_data->Events.SetStarted(eventRef, false);
    report = new CActQsmEventStopped(m_data->ServerID, m_data->Name.c_str(), GuidOf(m_guid), payload->EventID,
                                     payload->EventTypeID, eventRef, name.c_str(), kind);
  }
  if (report != nullptr) Post(report);
}

void CQsmIIC_Obj::ReplaceSetupData(std::unique_ptr<QsmIIC_ServerSetupData> data) {
  data->Events.TakeOverFlags(m_data->Events);
  m_data = std::move(data);
}

// ---- the notification target and callback ----

void QsmSetNotificationTarget(CMessageQueue* queue) {
  std::lock_guard<std::mutex> guard(Target().Lock);
  Target().Queue = queue;
}

void QsmClearNotificationTarget() {
  for (int i = 0; i < kCallbackWaitYields && Target().InCallback.load() != 0; ++i) std::this_thread::yield();
  std::lock_guard<std::mutex> guard(Target().Lock);
  Target().Queue = nullptr;
}

bool QsmDBINotificationCallback(void* user, int32_t code, const QsmDBI_EventInfo* info) {
  TNotificationTarget& target = Target();
  target.InCallback.fetch_add(1);
  try {
    const auto key = reinterpret_cast<uintptr_t>(user);
    std::lock_guard<std::mutex> guard(target.Lock);
    if (target.Queue != nullptr) {
      CCommandQsmBaseMessage* command = nullptr;
      if (code == QSMDBI_NOTIFY_SETUP_MODIFIED) {
        command = new CCommandQsmSetupModified(key);
      } else if (code == QSMDBI_NOTIFY_EVENT && info != nullptr) {
        command = new CCommandQsmEventStartStop(key, *info);
      } else if (code == QSMDBI_NOTIFY_SHUTDOWN) {
        command = new CCommandQsmShutdown(key);
      }
      if (command != nullptr) target.Queue->AddMessage(command);
    }
  } catch (...) {
    DebugOutError("QsmDBINotificationCallback: exception\n");
  }
  target.InCallback.fetch_sub(1);
  return true;
}
