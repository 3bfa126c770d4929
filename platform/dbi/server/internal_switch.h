#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "framework/base/buffer.h"
#include "framework/base/reference.h"
#include "framework/comm/client_connection.h"
#include "framework/comm/thread.h"
#include "platform/dbi/include/PlxDBI.h"
#include "platform/dbi/server/client_base_object.h"
#include "platform/dbi/server/switch_notification.h"

// The client side of a server's internal switch: notifications arrive on the
// logical channel type 9 "InternalSwitchNotification" and go to the caller's
// callback on a thread of the client; switch data goes to the server as
// remote command group 9, command 1. With a server that did not announce the
// switch at login every operation succeeds and does nothing.
// The notifications are read in switch_notification.h. The switch data:
// int32 n, and for n > 0 the n bytes and one trailing byte.

inline constexpr uint8_t kInternalSwitchChannelType = 9;
inline constexpr char kInternalSwitchChannelName[] = "InternalSwitchNotification";
inline constexpr uint8_t kInternalSwitchGroup = 9;
inline constexpr uint32_t kInternalSwitchSendCommand = 1;

class TInternalSwitchClient;

class InternalSwitchDBICallbackThread : public Zantor::Thread {
 public:
  static constexpr int kWaitMs = 60000;

  InternalSwitchDBICallbackThread(TPlxInternalSwitchCallback callback, void* user, TInternalSwitchClient& client,
                                  const Zantor::ReferencePointer<Zantor::Client::ClientConnection>& channel);

  void ThreadMain() override;
  // "<DBIInternalSwitchinfo></DBIInternalSwitchinfo>"
  std::string GetInfoText() override;

 private:
  // One received buffer to the callback; false when none was waiting.
  bool DeliverOne();
  // Every notification still queued, in order.
  void DeliverReceived();
  void Call(int32_t kind, const void* data, int32_t length);

  TPlxInternalSwitchCallback callback_;
  void* user_;
  TInternalSwitchClient& client_;
  Zantor::ReferencePointer<Zantor::Client::ClientConnection> channel_;
};

class TInternalSwitchClient : public TPlxClientBaseObject {
 public:
  static constexpr uint32_t kSendCapacity = 4000;

  // Reads whether the server announced the switch.
  explicit TInternalSwitchClient(TPlxServer* server);
  ~TInternalSwitchClient() override;

  // Opens the channel and starts the callback thread; an open one is closed first.
  void OpenPushCallback(TPlxInternalSwitchCallback callback, void* user);
  // Ends the thread and closes the channel; nothing without a channel.
  void CloseCallback();
  // One-way group 9, command 1 on the server's connection while a channel is open.
  void Send(const void* data, int32_t length, uint8_t trailing);

  bool Supported() const { return supported_; }
  // Notifications the callback threads dropped.
  uint64_t DroppedNotifications() const { return dropped_.load(); }
  void CountDropped() { ++dropped_; }

 private:
  bool OpenChannel();
  void CloseChannel();

  const bool supported_;
  Zantor::ReferencePointer<Zantor::Client::ClientConnection> channel_;
  Zantor::ReferencePointer<InternalSwitchDBICallbackThread> thread_;
  std::atomic<uint64_t> dropped_{0};
};
