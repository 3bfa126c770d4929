#pragma once

#include <cstdint>

#include "framework/base/reference.h"
#include "framework/comm/client_connection.h"
#include "platform/dbi/plc/plc_callback_thread.h"
#include "platform/dbi/plc/plc_commands.h"
#include "platform/dbi/plc/plc_notification.h"
#include "platform/dbi/server/client_base_object.h"

// The PLC client of a server: the logical channel 6 "PLCnotification" on the
// server's connection carries the server's pushed messages, which become
// notification handles, delivered by the thread "DBIPLC callback" (push) or
// taken by the caller (pull). Commands go as group 6 on the server's main
// connection; their answers start with an int32 result, 0 for success and
// otherwise a PlxPLCException code.
//
// The client has no lock: its operations are not called concurrently.

namespace Zantor::Client {
class CommandRequest;
}

inline constexpr uint8_t kPLCChannelKind = 6;
inline constexpr char kPLCChannelName[] = "PLCnotification";
inline constexpr uint8_t kPLCCommandGroup = 6;

class TPlxPLCClient : public TPlxClientBaseObject {
 public:
  static constexpr uint32_t kRequestCapacity = 4000;

  // Reads "NoResponseOnSendAction" (HKLM kPlxDbiRegistryPath; true unless a
  // value reads 0). Notification handles go into `notifications`.
  TPlxPLCClient(TPlxServer* server, PLCNotificationList& notifications);
  // Stops the thread and closes the callback; failures are dropped.
  ~TPlxPLCClient() override;

  bool NoResponseOnSendAction() const { return no_response_on_send_action_; }
  PLCNotificationList& Notifications() { return notifications_; }
  // The notification channel; null without a callback.
  Zantor::ReferencePointer<Zantor::Client::ClientConnection> Channel() const { return channel_; }

  // Code 2 for a null callback, code 5 while a channel is held; the server's
  // errors as they come. The thread starts on the new channel.
  void OpenPushCallback(TPlxPLCCallback callback, void* user);
  // Opens the channel as push delivery does; returns the pollable descriptor
  // of its new-buffers event, valid until the callback is closed.
  int OpenPullCallback();
  // The next notification, else type 2147483647 with a new handle once the
  // channel is closed, else type 0 and handle 0.
  void GetNotification(int32_t& type, uint32_t& handle);
  // Stops the thread (1000 ms, then without limit; at once on the thread
  // itself), releases it and closes the callback.
  void StopAndCloseCallback();
  // Nothing without a channel; while the server's connection is connected,
  // command 8 with the two flags.
  void UnsubscribeAll(uint8_t flag1, uint8_t flag2);

  // One command of the table (plc_commands.h): code 6 without a channel where
  // the row needs one; for the event commands code 8 for a values Size other
  // than sizeof(TPlxPlcEventValues) or a result Size other than
  // sizeof(TPlxPlcEventResult) (code 2 without a result); code 2 for missing
  // callbacks, items or data and negative counts; EDBINotConnected; all of
  // them before anything is sent. Then the request, its answer's result raised
  // when not 0, and the answer data. kSendAction uses NoResponseOnSendAction as
  // its variant: one-way command 14 without any answer when set, else 13.
  void Run(PLCOperation operation, const PLCArguments& args);
  // GetInfoW: the selector's text.
  std::u16string GetInfoW(uint8_t selector);

  // One received message without waiting: true with the type and the new
  // handle of its notification.
  bool PLCReceiveDispatch(int32_t& type, uint32_t& handle);

  // Test hook of the push thread, for the threads started after it.
  void SetWakeHook(TPlxPLCWakeHook hook, void* user) {
    wake_hook_ = hook;
    wake_user_ = user;
  }

 private:
  void OpenChannel();
  // While the channel is connected: UnsubscribeAll(1, 1) and the channel's
  // close. The channel goes in any case; an unsubscribe failure is raised after.
  void CloseCallback();
  void SendUnsubscribeAll(uint8_t flag1, uint8_t flag2);
  // The row after the channel rule.
  void RunRow(const PLCCommandRow& row, const PLCArguments& args);
  // Sends and waits; the answer after its result, a non-zero result raised.
  static Zantor::Buffer::PtrType RunCommand(Zantor::Client::CommandRequest& request);

  const bool no_response_on_send_action_;
  PLCNotificationList& notifications_;
  Zantor::ReferencePointer<Zantor::Client::ClientConnection> channel_;
  Zantor::ReferencePointer<PLCDBICallbackThread> thread_;
  TPlxPLCWakeHook wake_hook_ = nullptr;
  void* wake_user_ = nullptr;
};
