/*
 * Turns a library callback into an owned event and carries it over to the window thread.
 * NotificationCallback builds the event while still on the calling thread, and TNotificationPort
 * queues it together with a shared target holding the handler. Ownership of the decoded message
 * moves along with the event.
 */
#include "tools/testclient/server_notifications.h"

#include <utility>

#include "messages/tavi_message.h"
#include "procapi/exports/tavi_api.h"

using TaviAPI_Namespace::CTaviMessage;

TServerNotification::~TServerNotification() {
  if (m_message) m_message->Release();
}

// Leaves null behind, so a second call gives null.
CTaviMessage* TServerNotification::TakeMessage() { return std::exchange(m_message, nullptr); }

std::unique_ptr<TServerNotification> MakeServerNotification(int32_t kind, intptr_t value) {
  switch (kind) {
    case kNotifySetupModified:
      return std::make_unique<TServerNotification>(kEventSetupModified, nullptr);
    case kNotifyDisconnected:
      return std::make_unique<TServerNotification>(kEventServerDisconnected, nullptr);
    case kNotifyGoingShutdown:
      return std::make_unique<TServerNotification>(kEventServerGoingShutdown, nullptr);
    case kNotifyMessage: {
      CTaviMessage* message = nullptr;
      const auto* record = reinterpret_cast<const TaviAPI_MessageRecord*>(value);
      if (record && record->Buffer && record->Size > 0) {
        int32_t error = 0;
        int32_t used = 0;
        // Decoding here means that the queued event holds no pointer into the record.
        message = CTaviMessage::CreateFromBinary(static_cast<const uint8_t*>(record->Buffer), record->Size, error, used);
      }
      return std::make_unique<TServerNotification>(kEventMessageReceived, message);
    }
    default:
      return std::make_unique<TServerNotification>(kEventUnknownNotification, nullptr);
  }
}

TNotificationPort::TNotificationPort(TWindowThreadPost post, THandler handler)
    : m_post(std::move(post)), m_target(std::make_shared<TTarget>(TTarget{std::move(handler)})) {}

// Queued calls share the target, so they find the handler empty and do nothing.
TNotificationPort::~TNotificationPort() { m_target->Handler = nullptr; }

bool TNotificationPort::Post(std::unique_ptr<TServerNotification> notification) {
  if (!m_post) return false;
  // The queued call owns the event: a call dropped unrun releases its message.
  std::shared_ptr<TServerNotification> event(std::move(notification));
  // std::function needs a copyable callable, which a captured unique_ptr would prevent; hence the
  // shared one.
  return m_post([target = m_target, event] {
    if (target->Handler) target->Handler(*event);
  });
}

void NotificationCallback(void* userData, int32_t kind, intptr_t value) {
  if (auto* port = static_cast<TNotificationPort*>(userData)) port->Post(MakeServerNotification(kind, value));
}
