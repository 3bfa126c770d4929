#include "platform/bridge/connection_thread.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

#include "compat/utf8.h"
#include "compat/wait.h"
#include "platform/bridge/action_forwarding.h"
#include "platform/bridge/bridge_errors.h"
#include "platform/bridge/bridge_log.h"
#include "platform/bridge/guards.h"
#include "platform/bridge/loop_guard.h"
#include "platform/bridge/platform_text.h"
#include "platform/bridge/text_compare.h"

namespace Plx {

namespace {

// The state of an event record for an active event.
constexpr int32_t kEventActiveOnServer = 2;
constexpr int32_t kDisconnectTimeoutMs = 2000;
constexpr int kWaitFailedPauseMs = 1000;

std::string Text(const char* text) { return text != nullptr ? text : ""; }

// The notification handles of one enumeration.
struct CollectedHandles {
  const PlatformCalls* calls;
  std::vector<uint32_t> handles;
};

void CollectHandles(void* user, const uint32_t* first, const uint32_t* end) {
  auto* collected = static_cast<CollectedHandles*>(user);
  const auto* begin = reinterpret_cast<const unsigned char*>(first);
  const size_t count = first != nullptr && end > first
                           ? static_cast<size_t>(reinterpret_cast<const unsigned char*>(end) - begin) / sizeof(uint32_t)
                           : 0;
  collected->handles.clear();
  try {
    collected->handles.reserve(count);
  } catch (...) {
    // Nothing can be read: the handles are given back at once.
    for (size_t i = 0; i < count; ++i) {
      uint32_t handle;
      std::memcpy(&handle, begin + i * sizeof handle, sizeof handle);
      collected->calls->PlxPLC_Notification_Destroy(handle);
    }
    return;
  }
  for (size_t i = 0; i < count; ++i) {
    uint32_t handle;
    std::memcpy(&handle, begin + i * sizeof handle, sizeof handle);
    collected->handles.push_back(handle);
  }
}

}  // namespace

TTaviPlavikConnectionThread::TTaviPlavikConnectionThread(std::shared_ptr<BridgeContext> context,
                                                         const TTaviPlavikServer& record)
    : Zantor::Thread("TaviPlavik"),
      context_(std::move(context)),
      alias_(Text(record.Alias)),
      host_(Text(record.Host)),
      user_(Text(record.User)),
      password_(Text(record.Password)),
      deactivate_live_check_(record.DeactivateLiveCheck),
      deactivate_echo_(record.DeactivateEcho) {}

TTaviPlavikConnectionThread::~TTaviPlavikConnectionThread() {
  CloseHandles();
  try {
    LogInfo("TaviPlavik: '" + alias_ + "' thread destroyed!");
  } catch (...) {
  }
}

void TTaviPlavikConnectionThread::SetFlags(int32_t deactivate_live_check, int32_t deactivate_echo) {
  deactivate_live_check_.store(deactivate_live_check, std::memory_order_relaxed);
  deactivate_echo_.store(deactivate_echo, std::memory_order_relaxed);
}

bool TTaviPlavikConnectionThread::SameServerSettings(const TTaviPlavikServer& record) const {
  return EqualNoCase(alias_, Text(record.Alias)) && EqualNoCase(host_, Text(record.Host)) &&
         EqualNoCase(user_, Text(record.User)) && password_ == Text(record.Password);
}

void TTaviPlavikConnectionThread::ThreadMain() {
  if (!CreateHandles()) return;
  bool was_connected = false;
  for (;;) {
    RunStep("MainLoop '", alias_, [&] { Pass(was_connected); });
    if (compat::WaitAny({StopEvent()}, 0) == compat::kWaitFailed) {
      const int error = errno;
      try {
        std::string text = "ThreadMain() WAIT_FAILED\r\n";
        text += std::strerror(error);
        LogInfo(text);
      } catch (...) {
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(kWaitFailedPauseMs));
    }
    if (StopEvent().Wait(static_cast<int>(context_->pass_interval_ms))) break;
  }
  EndOfThread(was_connected);
}

bool TTaviPlavikConnectionThread::CreateHandles() {
  try {
    uint32_t server = 0;
    CheckPlatform(Calls(), Calls().PlxDBI_CreateRemoteServerA(&server, alias_.c_str()));
    {
      Zantor::ScopedLock lock(connection_lock_);
      server_.store(server, std::memory_order_release);
    }
    if (server == 0) throw "no server handle";
    uint32_t plc = 0;
    CheckPlatform(Calls(), Calls().PlxServer_CreatePLC(server, &plc));
    {
      Zantor::ScopedLock lock(connection_lock_);
      plc_.store(plc, std::memory_order_release);
    }
    if (plc == 0) throw "no PLC handle";
    return true;
  } catch (...) {
    try {
      const std::optional<std::string> text = CurrentFailureText();
      LogError("TaviPlavik: '" + alias_ + "' cannot create its platform handles: " + text.value_or("unknown error"));
    } catch (...) {
    }
    return false;
  }
}

void TTaviPlavikConnectionThread::Pass(bool& was_connected) {
  if (!IsConnected()) RunStep("Connect '", alias_, [this] { Connect(); });
  const bool connected = IsConnected();
  if (connected && !was_connected) {
    ReportConnection(TAVIPLAVIK_CONNECTED);
    was_connected = true;
    RunStep("GetEventsFromServer '", alias_, [this] { GetEventsFromServer(); });
    ReportEventStates();
  } else if (!connected && was_connected) {
    ReportConnection(TAVIPLAVIK_CONNECTION_LOST);
    was_connected = false;
    MarkEventsUnknown();
    ReportEventStates();
  } else if (!connected) {
    ReportConnection(TAVIPLAVIK_NOT_CONNECTED);
  }
}

void TTaviPlavikConnectionThread::EndOfThread(bool was_connected) {
  if (was_connected) {
    RunStep("MainLoop '", alias_, [this] {
      ReportConnection(TAVIPLAVIK_CONNECTION_LOST);
      MarkEventsUnknown();
      ReportEventStates();
    });
  }
  RunStep("Disconnect '", alias_, [this] { Disconnect(); });
  DestroyHandles();
  try {
    LogInfo("TaviPlavik: '" + alias_ + "' thread terminated!");
  } catch (...) {
  }
}

bool TTaviPlavikConnectionThread::IsConnected() {
  const uint32_t server = ServerHandle();
  if (server == 0) return false;
  uint8_t connected = 0;
  CheckPlatform(Calls(), Calls().PlxServer_Connected(server, &connected, nullptr));
  return connected != 0;
}

void TTaviPlavikConnectionThread::Connect() {
  Zantor::ScopedLock lock(connection_lock_);
  const uint32_t server = ServerHandle();
  const uint32_t plc = PlcHandle();
  if (server == 0 || IsConnected()) return;
  const std::u16string host = compat::Utf8ToUtf16(host_);
  const std::u16string user = compat::Utf8ToUtf16(user_);
  TPlxServerConnectParams params{};
  params.Size = sizeof params;
  params.Address = host.c_str();
  params.User = user.c_str();
  params.Password = password_.c_str();
  CheckPlatform(Calls(), Calls().PlxServer_SetConnectParams(server, &params));
  // A push callback left from the connection before.
  if (plc != 0) CheckPlatform(Calls(), Calls().PlxPLC_CloseCallback(plc));
  int32_t result = -1;
  CheckPlatform(Calls(), Calls().PlxServer_Connect(server, &result, nullptr, nullptr));
  if (result != PLXDBI_CONNECT_OK) return;
  CheckPlatform(Calls(), Calls().PlxPLC_OpenPushCallback(plc, &PlcPushCallback, this));
  CheckPlatform(Calls(), Calls().PlxPLC_SubscribeActionsAll(plc));
  ready_.store(true, std::memory_order_release);
}

void TTaviPlavikConnectionThread::Disconnect() {
  ready_.store(false, std::memory_order_release);
  Zantor::ScopedLock lock(connection_lock_);
  if (const uint32_t plc = PlcHandle()) CheckPlatform(Calls(), Calls().PlxPLC_CloseCallback(plc));
  if (IsConnected()) CheckPlatform(Calls(), Calls().PlxServer_Disconnect(ServerHandle(), kDisconnectTimeoutMs));
}

void TTaviPlavikConnectionThread::CloseHandles() {
  ready_.store(false, std::memory_order_release);
  Zantor::ScopedLock lock(connection_lock_);
  RunStep("CloseHandles '", alias_, [this] {
    if (const uint32_t plc = PlcHandle()) CheckPlatform(Calls(), Calls().PlxPLC_CloseCallback(plc));
    if (IsConnected()) CheckPlatform(Calls(), Calls().PlxServer_Disconnect(ServerHandle(), kDisconnectTimeoutMs));
  });
  // Given back also when closing failed.
  DestroyHandles();
}

void TTaviPlavikConnectionThread::DestroyHandles() {
  Zantor::ScopedLock lock(connection_lock_);
  if (const uint32_t plc = plc_.exchange(0, std::memory_order_acq_rel)) Calls().PlxPLC_Destroy(plc);
  if (const uint32_t server = server_.exchange(0, std::memory_order_acq_rel)) Calls().PlxServer_Destroy(server);
}

void TTaviPlavikConnectionThread::GetEventsFromServer() {
  events_.clear();
  CollectedHandles collected{&Calls(), {}};
  // Every handle goes back, also when a read fails.
  struct ReleaseAll {
    CollectedHandles& collected;
    ~ReleaseAll() {
      for (const uint32_t handle : collected.handles) collected.calls->PlxPLC_Notification_Destroy(handle);
    }
  } release{collected};
  CheckPlatform(Calls(), Calls().PlxPLC_EnumerateEvents(PlcHandle(), &CollectHandles, &collected, 0));
  for (const uint32_t handle : collected.handles) {
    TPlxPlcEventData record{};
    record.Size = sizeof record;
    record.State = TAVIPLAVIK_EVENT_STATE_UNKNOWN;
    record.Info.Size = sizeof record.Info;
    record.Values.Size = sizeof record.Values;
    CheckPlatform(Calls(), Calls().PlxPLC_Notification_GetEventData(handle, &record));
    events_.push_back({alias_, CopyPlatformText(record.Info.Name), record.State == kEventActiveOnServer ? 1 : 0});
  }
}

void TTaviPlavikConnectionThread::ReportConnection(int32_t state) {
  void* user = nullptr;
  if (const TaviPlavikConnectionCallback callback = context_->callbacks.connection.Get(user)) {
    callback(user, alias_.c_str(), state);
  }
}

void TTaviPlavikConnectionThread::ReportEventStates() {
  void* user = nullptr;
  const TaviPlavikEventStateCallback callback = context_->callbacks.event_state.Get(user);
  if (callback == nullptr) return;
  std::vector<TTaviPlavikEventState> states;
  states.reserve(events_.size());
  for (const EventEntry& entry : events_) states.push_back({entry.server.c_str(), entry.name.c_str(), entry.state});
  callback(user, static_cast<int32_t>(states.size()), states.empty() ? nullptr : states.data());
}

void TTaviPlavikConnectionThread::MarkEventsUnknown() {
  for (EventEntry& entry : events_) entry.state = TAVIPLAVIK_EVENT_STATE_UNKNOWN;
}

void TTaviPlavikConnectionThread::PlcPushCallback(void* user, int32_t type, uint32_t notification) {
  static_cast<TTaviPlavikConnectionThread*>(user)->OnNotification(type, notification);
}

void TTaviPlavikConnectionThread::OnNotification(int32_t type, uint32_t notification) {
  // The notification is given back whatever happens to it, also when a step raises.
  struct Release {
    const PlatformCalls& calls;
    uint32_t notification;
    ~Release() {
      if (notification != 0) calls.PlxPLC_Notification_Destroy(notification);
    }
  } release{Calls(), notification};
  if (type == PLXDBI_PLC_ACTION) {
    const int32_t live_check = DeactivateLiveCheck();
    const int32_t echo = DeactivateEcho();
    TPlxPlcActionData record{};
    record.Size = sizeof record;
    CheckPlatform(Calls(), Calls().PlxPLC_Notification_GetActionData(notification, &record));
    ForwardPlatformAction(*context_, alias_, live_check, echo, record.Data, record.DataSize);
  } else if (type == PLXDBI_PLC_CONNECTION_LOST) {
    ready_.store(false, std::memory_order_release);
  }
}

void TTaviPlavikConnectionThread::SendAction(const void* buffer, int32_t size) {
  Zantor::ScopedLock lock(connection_lock_);
  const uint32_t plc = PlcHandle();
  if (plc == 0 || !IsConnected()) return;
  if (DeactivateEcho() == 0) {
    CheckPlatform(Calls(), Calls().PlxPLC_SendAction(plc, size, buffer));
    return;
  }
  unsigned char stamp[kStampBufferSize];
  const int32_t stamped = StampAction(Calls(), context_->local_host_name, buffer, size, stamp);
  if (stamped == 0) {
    LogWarning("TaviPlavik: Distribute '" + alias_ + "' action not stamped, not sent");
    return;
  }
  CheckPlatform(Calls(), Calls().PlxPLC_SendAction(plc, stamped, stamp));
}

}  // namespace Plx
