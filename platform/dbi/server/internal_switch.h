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
#include "platform/dbi/server/switch_queue.h"

// The client side of a server's internal switch: notifications arrive on the
// logical channel type 9 "InternalSwitchNotification" and go to the caller's
// callback on a thread of the client; switch data goes to the server as
// remote command group 9, command 1. With a server that did not announce the
// switch at login every operation succeeds and does nothing.
//
// Nothing is lost on the way: a reader thread of its own takes the
// notifications off the channel into the client's queue as they arrive, so
// a slow callback never makes the channel's queue overflow, and the
// connection reads on whatever the callback does. The queues drop only past
// their limits (the channel's 4096 while the reader is not scheduled, the
// client's SwitchNotificationQueue::kLimit while the callback lags); each
// drop is counted and reported. What arrived before the connection ended is
// called back before the loss.
// The notifications are read in switch_notification.h. The switch data:
// int32 n, and for n > 0 the n bytes and one trailing byte.

inline constexpr uint8_t kInternalSwitchChannelType = 9;
inline constexpr char kInternalSwitchChannelName[] = "InternalSwitchNotification";
inline constexpr uint8_t kInternalSwitchGroup = 9;
inline constexpr uint32_t kInternalSwitchSendCommand = 1;

class TInternalSwitchClient;

// Takes the channel's notifications into the queue as they arrive; at the
// channel's end, what arrived before it, then the loss.
class InternalSwitchDBIReaderThread : public Zantor::Thread {
 public:
  static constexpr int kWaitMs = 60000;

  InternalSwitchDBIReaderThread(TInternalSwitchClient& client,
                                const Zantor::ReferencePointer<Zantor::Client::ClientConnection>& channel,
                                SwitchNotificationQueue& queue);

  void ThreadMain() override;

 private:
  // Every buffer the channel holds; unreadable ones are counted as dropped.
  void TakeReceived();

  TInternalSwitchClient& client_;
  Zantor::ReferencePointer<Zantor::Client::ClientConnection> channel_;
  SwitchNotificationQueue& queue_;
  uint32_t channel_drops_ = 0;  // the drops of the channel's queue counted so far
};

// Calls the caller back with the queued notifications in order; runs the
// reader from its start to its end.
class InternalSwitchDBICallbackThread : public Zantor::Thread {
 public:
  static constexpr int kWaitMs = 60000;

  InternalSwitchDBICallbackThread(TPlxInternalSwitchCallback callback, void* user, TInternalSwitchClient& client,
                                  const Zantor::ReferencePointer<Zantor::Client::ClientConnection>& channel);

  void ThreadMain() override;
  // "<DBIInternalSwitchinfo></DBIInternalSwitchinfo>"
  std::string GetInfoText() override;

 private:
  // Every notification waiting, in order, until a stop request; true after the loss.
  bool DeliverQueued();
  void Call(int32_t kind, const void* data, int32_t length);

  TPlxInternalSwitchCallback callback_;
  void* user_;
  TInternalSwitchClient& client_;
  Zantor::ReferencePointer<Zantor::Client::ClientConnection> channel_;
  SwitchNotificationQueue queue_;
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
  // Notifications the client dropped: unreadable ones and those a full queue lost.
  uint64_t DroppedNotifications() const { return dropped_.load(); }
  void CountDropped() { ++dropped_; }
  // A full queue lost one: counted and reported.
  void ReportOverflow();

 private:
  bool OpenChannel();
  void CloseChannel();

  const bool supported_;
  Zantor::ReferencePointer<Zantor::Client::ClientConnection> channel_;
  Zantor::ReferencePointer<InternalSwitchDBICallbackThread> thread_;
  std::atomic<uint64_t> dropped_{0};
};
