#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/base/critical_section.h"
#include "framework/comm/thread.h"
#include "platform/bridge/TaviPlavik.h"
#include "platform/bridge/bridge_context.h"

namespace Plx {

// One event of the connection's server as the last read gave it.
struct EventEntry {
  std::string server;
  std::u16string name;
  int32_t state;
};

// The connection to one platform server: its thread connects and reconnects
// once per pass, reports connection and event states, and owns the server
// and PLC handles. Counted by the connection list and by the running thread;
// the last reference closes the handles.
class TTaviPlavikConnectionThread : public Zantor::Thread {
 public:
  TTaviPlavikConnectionThread(std::shared_ptr<BridgeContext> context, const TTaviPlavikServer& record);
  ~TTaviPlavikConnectionThread() override;

  const std::string& Alias() const { return alias_; }
  int32_t DeactivateLiveCheck() const { return deactivate_live_check_.load(std::memory_order_relaxed); }
  int32_t DeactivateEcho() const { return deactivate_echo_.load(std::memory_order_relaxed); }
  // The record's two flags, in force for the next action.
  void SetFlags(int32_t deactivate_live_check, int32_t deactivate_echo);
  // Alias, Host and User equal without regard to case, Password byte for byte.
  bool SameServerSettings(const TTaviPlavikServer& record) const;

  // Set between a complete Connect and the next loss, Disconnect or CloseHandles.
  bool IsReady() const { return ready_.load(std::memory_order_acquire); }
  // Held while the handles are connected, disconnected, closed or used to send.
  Zantor::CriticalSection& ConnectionLock() { return connection_lock_; }
  uint32_t ServerHandle() const { return server_.load(std::memory_order_acquire); }
  uint32_t PlcHandle() const { return plc_.load(std::memory_order_acquire); }

  // The action to the server while it is connected, under the connection
  // lock: with the loop guard a stamped copy (none, and a WARNG line, when
  // the action cannot be stamped), else the caller's buffer itself. A failed
  // platform call raises.
  void SendAction(const void* buffer, int32_t size);

 private:
  void ThreadMain() override;
  // The handles, or an ERROR line and false.
  bool CreateHandles();
  void Pass(bool& was_connected);
  void EndOfThread(bool was_connected);
  bool IsConnected();
  void Connect();
  void Disconnect();
  void CloseHandles();
  void DestroyHandles();
  void GetEventsFromServer();
  void ReportConnection(int32_t state);
  void ReportEventStates();
  void MarkEventsUnknown();

  // The platform's notifications of the PLC client, on its notification thread.
  static void PlcPushCallback(void* user, int32_t type, uint32_t notification);
  void OnNotification(int32_t type, uint32_t notification);

  const PlatformCalls& Calls() const { return context_->calls; }

  std::shared_ptr<BridgeContext> context_;
  const std::string alias_;
  const std::string host_;
  const std::string user_;
  const std::string password_;
  std::atomic<int32_t> deactivate_live_check_;
  std::atomic<int32_t> deactivate_echo_;
  // Written under the connection lock.
  std::atomic<uint32_t> server_{0};
  std::atomic<uint32_t> plc_{0};
  // The connection thread's own.
  std::vector<EventEntry> events_;
  Zantor::CriticalSection connection_lock_{1000};
  std::atomic<bool> ready_{false};
};

}  // namespace Plx
