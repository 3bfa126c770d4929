#include "platform/bridge/tests/fake_platform.h"

#include <pthread.h>

#include <atomic>
#include <cstring>
#include <exception>

namespace bridge_test {

namespace {

std::atomic<FakePlatform*> g_currentPlatform{nullptr};

// The calling thread's last error, as the platform keeps it.
struct LastError {
  bool set = false;
  std::string message;
  std::u16string wide;
};
thread_local LastError t_error;

std::u16string Widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

}  // namespace

struct FakePlatform::Access {
  static FakePlatform& Current() { return *g_currentPlatform.load(); }

  static bool Succeed() {
    t_error.set = false;
    return true;
  }
  static bool FailWith(const std::string& message) {
    t_error.set = true;
    t_error.message = message;
    t_error.wide = Widen(message);
    return false;
  }
  // Logs the call; false when the test made it fail (its last error is then set).
  static bool Enter(FakePlatform& p, const std::string& call, const std::string& arguments = {}) {
    p.log_.push_back(arguments.empty() ? call : call + " " + arguments);
    const auto failing = p.failing_.find(call);
    if (failing == p.failing_.end()) return true;
    FailWith(failing->second);
    return false;
  }
  static bool InvalidHandle() { return FailWith("Invalid handle value"); }

  static bool GetLastError(TPlxDBIErrorInfo* info) {
    if (!t_error.set) return false;
    *info = TPlxDBIErrorInfo{};
    info->ErrorClass = 1008;
    info->ErrorCode = 2;
    info->ClassName = "PlxPLC::PlxPLCException";
    info->Message = t_error.message.c_str();
    info->MessageW = t_error.wide.c_str();
    info->Description = "";
    return true;
  }

  static bool EncodeStringA(TPlxDBIStringCallbackA callback, void* user, const char* text, int32_t length,
                            const void* key, int32_t key_length, int32_t mode) {
    FakePlatform& p = Current();
    std::string encoded;
    {
      std::lock_guard<std::mutex> guard(p.lock_);
      if (!Enter(p, "PlxDBI_EncodeStringA",
                 std::to_string(length) + " " + (key == nullptr ? "null" : "key") + " " + std::to_string(key_length) +
                     " " + std::to_string(mode))) {
        return false;
      }
    }
    if (callback == nullptr || user == nullptr) return FailWith("PlxDBI_EncodeStringA: No destination supplied.");
    // A stand-in form: "N" and the text backwards.
    const std::string plain(text != nullptr ? text : "");
    encoded = "N" + std::string(plain.rbegin(), plain.rend());
    callback(user, encoded.c_str(), static_cast<int32_t>(encoded.size()));
    return Succeed();
  }

  static bool CreateRemoteServerA(uint32_t* handle, const char* name) {
    FakePlatform& p = Current();
    std::lock_guard<std::mutex> guard(p.lock_);
    *handle = 0;
    if (!Enter(p, "PlxDBI_CreateRemoteServerA", name)) return false;
    *handle = p.next_handle_++;
    p.servers_[*handle] = Server{name, false};
    p.created_.push_back(name);
    char thread[16] = {};
    pthread_getname_np(pthread_self(), thread, sizeof thread);
    p.creating_threads_.push_back(thread);
    return Succeed();
  }

  static bool SetConnectParams(uint32_t handle, const TPlxServerConnectParams* params) {
    FakePlatform& p = Current();
    std::lock_guard<std::mutex> guard(p.lock_);
    std::string arguments = std::to_string(params->Size) + " " + std::to_string(params->TcpCryptAlgorithm);
    if (!Enter(p, "PlxServer_SetConnectParams", arguments)) return false;
    return p.servers_.count(handle) ? Succeed() : InvalidHandle();
  }

  static bool Connect(uint32_t handle, int32_t* result, TPlxServerProgressCallback callback, void* user) {
    FakePlatform& p = Current();
    std::unique_lock<std::mutex> guard(p.lock_);
    if (!Enter(p, "PlxServer_Connect", callback == nullptr && user == nullptr ? "" : "with progress")) return false;
    p.changed_.wait(guard, [&] { return !p.hold_connects_; });
    const auto server = p.servers_.find(handle);
    if (server == p.servers_.end()) return InvalidHandle();
    const auto reachable = p.reachable_.find(server->second.alias);
    server->second.connected = reachable == p.reachable_.end() || reachable->second;
    *result = server->second.connected ? 0 : 301;
    return Succeed();
  }

  static bool Connected(uint32_t handle, uint8_t* connected, int32_t* /*state*/) {
    FakePlatform& p = Current();
    std::lock_guard<std::mutex> guard(p.lock_);
    if (!Enter(p, "PlxServer_Connected")) return false;
    const auto server = p.servers_.find(handle);
    if (server == p.servers_.end()) return InvalidHandle();
    if (p.drop_at_next_check_.erase(server->second.alias)) server->second.connected = false;
    *connected = server->second.connected ? 1 : 0;
    return Succeed();
  }

  static bool Disconnect(uint32_t handle, int32_t timeout_ms) {
    FakePlatform& p = Current();
    std::lock_guard<std::mutex> guard(p.lock_);
    if (!Enter(p, "PlxServer_Disconnect", std::to_string(timeout_ms))) return false;
    const auto server = p.servers_.find(handle);
    if (server == p.servers_.end()) return InvalidHandle();
    server->second.connected = false;
    return Succeed();
  }

  static bool ServerDestroy(uint32_t handle) {
    FakePlatform& p = Current();
    std::lock_guard<std::mutex> guard(p.lock_);
    if (!Enter(p, "PlxServer_Destroy")) return false;
    return p.servers_.erase(handle) ? Succeed() : InvalidHandle();
  }

  static bool CreatePLC(uint32_t server, uint32_t* plc) {
    FakePlatform& p = Current();
    std::lock_guard<std::mutex> guard(p.lock_);
    *plc = 0;
    if (!Enter(p, "PlxServer_CreatePLC")) return false;
    if (!p.servers_.count(server)) return InvalidHandle();
    *plc = p.next_handle_++;
    p.clients_[*plc] = Client{server};
    return Succeed();
  }

  static bool PlcDestroy(uint32_t plc) {
    FakePlatform& p = Current();
    std::lock_guard<std::mutex> guard(p.lock_);
    if (!Enter(p, "PlxPLC_Destroy")) return false;
    return p.clients_.erase(plc) ? Succeed() : InvalidHandle();
  }

  static bool OpenPushCallback(uint32_t plc, TPlxPlcNotificationCallback callback, void* user) {
    FakePlatform& p = Current();
    std::lock_guard<std::mutex> guard(p.lock_);
    if (!Enter(p, "PlxPLC_OpenPushCallback")) return false;
    const auto client = p.clients_.find(plc);
    if (client == p.clients_.end()) return InvalidHandle();
    if (callback == nullptr) return FailWith("callback function not specified");
    client->second.callback = callback;
    client->second.user = user;
    return Succeed();
  }

  static bool CloseCallback(uint32_t plc) {
    FakePlatform& p = Current();
    std::lock_guard<std::mutex> guard(p.lock_);
    if (!Enter(p, "PlxPLC_CloseCallback")) return false;
    const auto client = p.clients_.find(plc);
    if (client == p.clients_.end()) return InvalidHandle();
    client->second.callback = nullptr;
    client->second.user = nullptr;
    return Succeed();
  }

  static bool SubscribeActionsAll(uint32_t plc) {
    FakePlatform& p = Current();
    std::lock_guard<std::mutex> guard(p.lock_);
    if (!Enter(p, "PlxPLC_SubscribeActionsAll")) return false;
    const auto client = p.clients_.find(plc);
    if (client == p.clients_.end()) return InvalidHandle();
    return client->second.callback != nullptr ? Succeed() : FailWith("Callback not installed");
  }

  static bool EnumerateEvents(uint32_t plc, TPlxPlcHandleListCallback callback, void* user, uint8_t variant) {
    FakePlatform& p = Current();
    std::vector<uint32_t> handles;
    {
      std::lock_guard<std::mutex> guard(p.lock_);
      if (!Enter(p, "PlxPLC_EnumerateEvents", std::to_string(variant))) return false;
      const auto client = p.clients_.find(plc);
      if (client == p.clients_.end()) return InvalidHandle();
      if (callback == nullptr) return FailWith("callback function not specified");
      for (const FakeEvent& event : p.events_[p.servers_[client->second.server].alias]) {
        const uint32_t handle = p.next_notification_++;
        p.event_handles_[handle] = EventHandle{event.name, event.state};
        handles.push_back(handle);
      }
    }
    if (handles.empty()) {
      callback(user, nullptr, nullptr);
    } else {
      callback(user, handles.data(), handles.data() + handles.size());
    }
    return Succeed();
  }

  static bool NotificationDestroy(uint32_t notification) {
    FakePlatform& p = Current();
    std::lock_guard<std::mutex> guard(p.lock_);
    if (!Enter(p, "PlxPLC_Notification_Destroy", std::to_string(notification))) return false;
    p.destroyed_notifications_.push_back(notification);
    p.event_handles_.erase(notification);
    p.action_notifications_.erase(notification);
    return Succeed();
  }

  static bool GetActionData(uint32_t notification, TPlxPlcActionData* record) {
    FakePlatform& p = Current();
    std::lock_guard<std::mutex> guard(p.lock_);
    if (!Enter(p, "PlxPLC_Notification_GetActionData")) return false;
    const auto action = p.action_notifications_.find(notification);
    if (action == p.action_notifications_.end()) return FailWith("Wrong notification type");
    if (record == nullptr || record->Size != sizeof *record) return FailWith("Wrong structure size");
    record->DataSize = static_cast<int32_t>(action->second.bytes.size());
    record->Data = action->second.null_data ? nullptr : action->second.bytes.data();
    return Succeed();
  }

  static bool SendAction(uint32_t plc, int32_t size, const void* action) {
    FakePlatform& p = Current();
    std::lock_guard<std::mutex> guard(p.lock_);
    const auto client = p.clients_.find(plc);
    const std::string alias = client != p.clients_.end() ? p.servers_[client->second.server].alias : "?";
    if (!Enter(p, "PlxPLC_SendAction", alias + " " + std::to_string(size))) return false;
    if (client == p.clients_.end()) return InvalidHandle();
    if (size < 0 || action == nullptr) return FailWith("Wrong parameter");
    const auto failing = p.failing_sends_.find(alias);
    if (failing != p.failing_sends_.end()) return FailWith(failing->second);
    ++p.send_count_;
    if (p.keep_sent_) p.sent_.push_back(SentAction{alias, std::string(static_cast<const char*>(action), size), action});
    return Succeed();
  }

  static bool GetEventData(uint32_t notification, TPlxPlcEventData* record) {
    FakePlatform& p = Current();
    std::lock_guard<std::mutex> guard(p.lock_);
    if (!Enter(p, "PlxPLC_Notification_GetEventData")) return false;
    const auto event = p.event_handles_.find(notification);
    if (event == p.event_handles_.end()) return InvalidHandle();
    if (record->Size != sizeof *record || record->Info.Size != sizeof record->Info ||
        record->Values.Size != sizeof record->Values) {
      return FailWith("Wrong structure size");
    }
    record->State = event->second.state;
    record->Info.Name = event->second.name.c_str();
    return Succeed();
  }
};

FakePlatform::FakePlatform() { g_currentPlatform.store(this); }

FakePlatform::~FakePlatform() { g_currentPlatform.store(nullptr); }

Plx::PlatformCalls FakePlatform::Calls() const {
  Plx::PlatformCalls calls{};
  calls.PlxDBIGetLastError = &Access::GetLastError;
  calls.PlxDBI_EncodeStringA = &Access::EncodeStringA;
  calls.PlxDBI_CreateRemoteServerA = &Access::CreateRemoteServerA;
  calls.PlxServer_SetConnectParams = &Access::SetConnectParams;
  calls.PlxServer_Connect = &Access::Connect;
  calls.PlxServer_Connected = &Access::Connected;
  calls.PlxServer_Disconnect = &Access::Disconnect;
  calls.PlxServer_Destroy = &Access::ServerDestroy;
  calls.PlxServer_CreatePLC = &Access::CreatePLC;
  calls.PlxPLC_Destroy = &Access::PlcDestroy;
  calls.PlxPLC_OpenPushCallback = &Access::OpenPushCallback;
  calls.PlxPLC_CloseCallback = &Access::CloseCallback;
  calls.PlxPLC_SubscribeActionsAll = &Access::SubscribeActionsAll;
  calls.PlxPLC_EnumerateEvents = &Access::EnumerateEvents;
  calls.PlxPLC_Notification_Destroy = &Access::NotificationDestroy;
  calls.PlxPLC_Notification_GetEventData = &Access::GetEventData;
  calls.PlxPLC_Notification_GetActionData = &Access::GetActionData;
  calls.PlxPLC_SendAction = &Access::SendAction;
  return calls;
}

void FakePlatform::SetReachable(const std::string& alias, bool reachable) {
  std::lock_guard<std::mutex> guard(lock_);
  reachable_[alias] = reachable;
}

void FakePlatform::SetEvents(const std::string& alias, std::vector<FakeEvent> events) {
  std::lock_guard<std::mutex> guard(lock_);
  events_[alias] = std::move(events);
}

void FakePlatform::Drop(const std::string& alias) {
  std::lock_guard<std::mutex> guard(lock_);
  for (auto& [handle, server] : servers_) {
    if (server.alias == alias) server.connected = false;
  }
}

void FakePlatform::DropAtNextCheck(const std::string& alias) {
  std::lock_guard<std::mutex> guard(lock_);
  drop_at_next_check_.insert(alias);
}

void FakePlatform::Fail(const std::string& call, const std::string& message) {
  std::lock_guard<std::mutex> guard(lock_);
  failing_[call] = message;
}

void FakePlatform::HoldConnects(bool hold) {
  std::lock_guard<std::mutex> guard(lock_);
  hold_connects_ = hold;
  changed_.notify_all();
}

bool FakePlatform::Notify(const std::string& alias, int32_t type, uint32_t notification) {
  TPlxPlcNotificationCallback callback = nullptr;
  void* user = nullptr;
  {
    std::lock_guard<std::mutex> guard(lock_);
    for (const auto& [handle, client] : clients_) {
      if (client.callback != nullptr && servers_[client.server].alias == alias) {
        callback = client.callback;
        user = client.user;
      }
    }
  }
  if (callback == nullptr) return false;
  try {
    callback(user, type, notification);
  } catch (const std::exception& e) {
    std::lock_guard<std::mutex> guard(lock_);
    notification_failures_.push_back(e.what());
  } catch (...) {
    std::lock_guard<std::mutex> guard(lock_);
    notification_failures_.push_back("(no text)");
  }
  return true;
}

uint32_t FakePlatform::ActionNotification(const std::string& bytes, bool null_data) {
  std::lock_guard<std::mutex> guard(lock_);
  const uint32_t handle = next_notification_++;
  action_notifications_[handle] = ActionData{bytes, null_data};
  return handle;
}

std::vector<std::string> FakePlatform::NotificationFailures() {
  std::lock_guard<std::mutex> guard(lock_);
  return notification_failures_;
}

std::vector<SentAction> FakePlatform::Sent() {
  std::lock_guard<std::mutex> guard(lock_);
  return sent_;
}

void FakePlatform::CountSendsOnly() {
  std::lock_guard<std::mutex> guard(lock_);
  keep_sent_ = false;
}

int64_t FakePlatform::SendCount() {
  std::lock_guard<std::mutex> guard(lock_);
  return send_count_;
}

void FakePlatform::FailSendsTo(const std::string& alias, const std::string& message) {
  std::lock_guard<std::mutex> guard(lock_);
  failing_sends_[alias] = message;
}

std::vector<std::string> FakePlatform::CallLog() {
  std::lock_guard<std::mutex> guard(lock_);
  return log_;
}

int FakePlatform::Count(const std::string& call) {
  std::lock_guard<std::mutex> guard(lock_);
  int count = 0;
  for (const std::string& entry : log_) {
    if (entry == call || entry.rfind(call + " ", 0) == 0) ++count;
  }
  return count;
}

std::vector<std::string> FakePlatform::Created() {
  std::lock_guard<std::mutex> guard(lock_);
  return created_;
}

std::vector<std::string> FakePlatform::CreatingThreads() {
  std::lock_guard<std::mutex> guard(lock_);
  return creating_threads_;
}

size_t FakePlatform::LiveHandles() {
  std::lock_guard<std::mutex> guard(lock_);
  return servers_.size() + clients_.size();
}

size_t FakePlatform::LiveEventHandles() {
  std::lock_guard<std::mutex> guard(lock_);
  return event_handles_.size();
}

std::vector<uint32_t> FakePlatform::DestroyedNotifications() {
  std::lock_guard<std::mutex> guard(lock_);
  return destroyed_notifications_;
}

}  // namespace bridge_test
