/*
 * Wraps pushed messages and enumerated records as reference-counted notifications.
 * ReadPushedMessage reads the command id, maps it to a type and stores the buffer with the offset
 * reached; the record stays unread until SeekRecord puts the buffer back there.
 * RegisterNotification gives a handle under which a list keeps the notification alive.
 */
#include "platform/dbi/plc/plc_notification.h"

#include <atomic>
#include <string>

#include "framework/base/command_id.h"
#include "framework/base/debug_out.h"
#include "platform/dbi/plc/plc_exception.h"

using Zantor::ReferencePointer;

namespace {

// Both constructors add one and the destructor takes one off; atomic, so notifications may come
// and go on several threads.
std::atomic<int64_t> g_live{0};

}  // namespace

TPlxPlcClientNotification::TPlxPlcClientNotification(int32_t type, const Zantor::Buffer::PtrType& buffer)
    : type_(type), buffer_(buffer), offset_(buffer ? static_cast<int32_t>(buffer->ReadOffset()) : -1) {
  g_live.fetch_add(1);
}

TPlxPlcClientNotification::TPlxPlcClientNotification() : type_(kPLCNotifyConnectionLost), offset_(-1) {
  g_live.fetch_add(1);
}

TPlxPlcClientNotification::~TPlxPlcClientNotification() { g_live.fetch_sub(1); }

Zantor::Buffer& TPlxPlcClientNotification::SeekRecord() const {
  if (!buffer_) throw PlxPLC::PlxPLCException(PlxPLC::kWrongNotificationType);
  // Needed before each read: the notifications of one enumeration share a buffer and so a single
  // read offset.
  buffer_->SetReadOffset(static_cast<uint32_t>(offset_));
  return *buffer_;
}

int64_t TPlxPlcClientNotification::LiveCount() { return g_live.load(); }

uint32_t RegisterNotification(PLCNotificationList& list,
                              const ReferencePointer<TPlxPlcClientNotification>& notification) {
  return list.Add(Zantor::ReferencePointer<Zantor::VirtualReferenceCountBaseClass>(notification));
}

int32_t NotificationTypeOfCommand(uint32_t command) {
  switch (command) {
    case 10:
      return kPLCNotifyAction;
    case 11:
      return kPLCNotifyEvent;
    case 12:
      return kPLCNotifyBlockingFilter;
    case 78:
      return kPLCNotifyTour;
    case 79:
      return kPLCNotifyCycle;
    case 80:
      return kPLCNotifyTimer;
    default:
      return kPLCNotifyNone;
  }
}

ReferencePointer<TPlxPlcClientNotification> ReadPushedMessage(const Zantor::Buffer::PtrType& buffer) {
  uint8_t group = 0;
  uint32_t command = 0;
  // Moves the read offset just past the frame, which is the position the notification created
  // below records.
  if (!Zantor::Client::ReadCommandId(*buffer, group, command)) return {};
  if (command == kPLCTestMessageCommand) {
    std::string text;
    buffer->ReadString(text);
    Zantor::DebugOut(kPLCDebugSource, Zantor::kDebugOutDebug) << "[RECV] test string: " << text;
    return {};
  }
  const int32_t type = NotificationTypeOfCommand(command);
  if (type == kPLCNotifyNone) {
    Zantor::DebugOut(kPLCDebugSource, Zantor::kDebugOutDebug)
        << "[RECV] unknown command: setid " << static_cast<uint32_t>(group) << ", commandid " << command;
    return {};
  }
  return ReferencePointer<TPlxPlcClientNotification>(new TPlxPlcClientNotification(type, buffer));
}
