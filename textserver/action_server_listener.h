#pragma once

#include <atomic>
#include <cstdint>
#include <set>
#include <string>

#include "framework/base/critical_section.h"
#include "framework/base/reference.h"
#include "framework/comm/tcp_listener.h"
#include "framework/comm/thread.h"
#include "textserver/action_server_handler.h"
#include "textserver/action_server_settings.h"

// The accept side of the text action port and the roster of its clients.

namespace travo {

// Least time between two handler starts.
inline constexpr int64_t kMinimumStartIntervalMs = 5;

class ActionServerTCPHandlerList : public Zantor::ReferenceBaseClass<> {
 public:
  ~ActionServerTCPHandlerList() override;

  // Failed clients are stopped after the lock is left (1000 ms each at most).
  virtual void SendActionToAll(const std::string& text);
  // The first failure ends the pass and reaches the caller.
  virtual void SendTextToAll(const std::string& text, const std::string& line_end);

  void Add(ActionServerTCPHandlerBase* handler);
  void Remove(ActionServerTCPHandlerBase* handler);
  // Stops every registered handler and waits for each.
  void StopAll();
  size_t Count();
  // Without the lock: false while no client is registered.
  bool HasHandlers() const { return count_.load(std::memory_order_acquire) != 0; }

 private:
  Zantor::CriticalSection lock_{1000};
  std::set<Zantor::ReferencePointer<ActionServerTCPHandlerBase>> handlers_;
  std::atomic<size_t> count_{0};  // the set's size, written under the lock
};

class ActionServerTCPListener : public Zantor::Thread {
 public:
  ActionServerTCPListener(ActionServerTCPHandlerList* handlers, const ActionServerSettings& settings);

  void ThreadMain() override;
  void OnControlEvent(int32_t code) override;

 private:
  void AcceptConnection(Zantor::TCPReceivedConnectionRequest& connection);

  Zantor::TCPListener listener_;
  Zantor::ReferencePointer<ActionServerTCPHandlerList> handlers_;
  ActionServerSettings settings_;
  int64_t last_start_ns_;
  bool accepted_before_ = false;
};

}  // namespace travo
