// The server's notifications to the test client. The client library calls
// NotificationCallback on a thread of its own; the callback decodes at most
// one message and posts one TServerNotification to the window thread through
// a TNotificationPort, never touching the window. The window thread hands the
// notification to the port's handler while the window lives.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace TaviAPI_Namespace {
class CTaviMessage;
}

// The event numbers of the window's notifications.
enum TServerEvent : int32_t {
  kEventServerDisconnected = 32869,    // kind 10
  kEventServerGoingShutdown = 32870,   // kind 11
  kEventSetupModified = 32871,         // kind 0
  kEventMessageReceived = 32872,       // kind 12, with the decoded message or none
  kEventUnknownNotification = 32873,   // any other kind
  kEventAlarmAction = 32878,           // an alarm action for the alarm dialog
};

// The kinds of notification of the client library.
inline constexpr int32_t kNotifySetupModified = 0;
inline constexpr int32_t kNotifyDisconnected = 10;
inline constexpr int32_t kNotifyGoingShutdown = 11;
inline constexpr int32_t kNotifyMessage = 12;

// One posted event; the message it carries (one reference) is released with
// it unless a handler took it.
class TServerNotification {
 public:
  TServerNotification(int32_t event, TaviAPI_Namespace::CTaviMessage* message) : m_event(event), m_message(message) {}
  TServerNotification(const TServerNotification&) = delete;
  TServerNotification& operator=(const TServerNotification&) = delete;
  ~TServerNotification();

  int32_t Event() const { return m_event; }
  TaviAPI_Namespace::CTaviMessage* Message() const { return m_message; }
  // The message with its reference, for the handler to release.
  TaviAPI_Namespace::CTaviMessage* TakeMessage();

 private:
  int32_t m_event;
  TaviAPI_Namespace::CTaviMessage* m_message;
};

// The event of a notification of the library: its number and, for kind 12,
// the message decoded from the record value points to (none when it does not
// decode).
std::unique_ptr<TServerNotification> MakeServerNotification(int32_t kind, intptr_t value);

// Queues a call to the window thread from any thread; false when it was not
// queued (the call is dropped then).
using TWindowThreadPost = std::function<bool(std::function<void()>)>;

class TNotificationPort {
 public:
  using THandler = std::function<void(TServerNotification&)>;

  TNotificationPort(TWindowThreadPost post, THandler handler);
  // Handlers of events still queued are not called after this.
  ~TNotificationPort();
  TNotificationPort(const TNotificationPort&) = delete;
  TNotificationPort& operator=(const TNotificationPort&) = delete;

  // From any thread: posts the event; the result of the post.
  bool Post(std::unique_ptr<TServerNotification> notification);

 private:
  struct TTarget {
    THandler Handler;  // emptied on the window thread when the port goes
  };
  TWindowThreadPost m_post;
  std::shared_ptr<TTarget> m_target;
};

// The library's callback; user data is the window's TNotificationPort.
void NotificationCallback(void* userData, int32_t kind, intptr_t value);
