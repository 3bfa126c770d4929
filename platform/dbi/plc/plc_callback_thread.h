#pragma once

#include <cstdint>
#include <string>

#include "framework/comm/thread.h"
#include "platform/dbi/plc/plc_notification.h"

// The thread "DBIPLC callback" of push delivery: it waits for its stop, the
// channel's close and received messages, and hands each message's
// notification to the callback on this thread, at most five per wake-up.

class TPlxPLCClient;

// (user value, notification type, notification handle); the handle belongs to the callback.
using TPlxPLCCallback = void (*)(void* user, int32_t type, uint32_t handle);
// Test hook: called after each pass over the received messages that ended
// without an exception, with the number delivered.
using TPlxPLCWakeHook = void (*)(void* user, int32_t delivered);

class PLCDBICallbackThread : public Zantor::Thread {
 public:
  static constexpr int kWaitMs = 60000;
  static constexpr int kDeliveriesPerWake = 5;

  // The client outlives the thread: it stops the thread before it lets the channel go.
  PLCDBICallbackThread(TPlxPLCCallback callback, void* user, TPlxPLCClient* client);
  ~PLCDBICallbackThread() override;

  void ThreadMain() override;
  // "<DBIPLCinfo></DBIPLCinfo>"
  std::string GetInfoText() override;

  void SetWakeHook(TPlxPLCWakeHook hook, void* user) {
    wake_hook_ = hook;
    wake_user_ = user;
  }

 private:
  // Up to five received messages to the callback; stops early after a stop
  // request, which a callback that closes the client makes.
  void DeliverReceived();
  // The connection-lost notification to the callback.
  void NotifyConnectionLost();

  TPlxPLCCallback callback_;
  void* user_;
  TPlxPLCClient* client_;
  PLCNotificationList& notifications_;
  TPlxPLCWakeHook wake_hook_ = nullptr;
  void* wake_user_ = nullptr;
};
