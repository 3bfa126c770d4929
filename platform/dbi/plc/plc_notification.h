#pragma once

#include <cstdint>

#include "framework/base/buffer.h"
#include "framework/base/handle_list.h"
#include "framework/base/reference.h"

// The notifications of the PLC client. A pushed message on the channel
// "PLCnotification" is a remote command frame (0x66, uint32 id = group << 24 |
// command, two check bytes that are not compared; the group is not examined)
// and its payload:
//   command 1          an ANSI string (tag 11): a test message, no notification
//   command 10 .. 12   action, event, blocking filter (types 1 to 3)
//   command 78 .. 80   tour, cycle, timer (types 4 to 6)
// A notification keeps the received buffer and the offset of its record (just
// past the frame), so records are read in place; the connection-lost
// notification has neither.

inline constexpr int32_t kPLCNotifyNone = 0;
inline constexpr int32_t kPLCNotifyAction = 1;
inline constexpr int32_t kPLCNotifyEvent = 2;
inline constexpr int32_t kPLCNotifyBlockingFilter = 3;
inline constexpr int32_t kPLCNotifyTour = 4;
inline constexpr int32_t kPLCNotifyCycle = 5;
inline constexpr int32_t kPLCNotifyTimer = 6;
inline constexpr int32_t kPLCNotifyConnectionLost = 0x7FFFFFFF;

inline constexpr uint32_t kPLCTestMessageCommand = 1;

// The debug lines of the receive side and the callback thread: source, level DEBUG.
inline constexpr char kPLCDebugSource[] = "DBIPLC THR";

// The list that notification handles live in (the export layer's, or a test's).
using PLCNotificationList = Zantor::HandleList<Zantor::ReferencePointer<Zantor::VirtualReferenceCountBaseClass>>;

class TPlxPlcClientNotification : public Zantor::ReferenceBaseClass<> {
 public:
  // Over the buffer at its read offset.
  TPlxPlcClientNotification(int32_t type, const Zantor::Buffer::PtrType& buffer);
  // The connection-lost notification.
  TPlxPlcClientNotification();
  ~TPlxPlcClientNotification() override;

  int32_t Type() const { return type_; }
  const Zantor::Buffer::PtrType& RecordData() const { return buffer_; }
  // -1 without a buffer.
  int32_t Offset() const { return offset_; }

  // The shared buffer with its read offset at the record; code 9 without a
  // buffer, "set read offset failed - position beyond valid data" past its data.
  Zantor::Buffer& SeekRecord() const;

  // Notification objects alive in the process.
  static int64_t LiveCount();

 private:
  int32_t type_;
  Zantor::Buffer::PtrType buffer_;
  int32_t offset_;
};

// A handle for the notification, which the list holds a reference to; a
// notification already in the list raises ZantorInvalidHandleException.
uint32_t RegisterNotification(PLCNotificationList& list,
                              const Zantor::ReferencePointer<TPlxPlcClientNotification>& notification);

// The notification type of a pushed command number; 0 for any other.
int32_t NotificationTypeOfCommand(uint32_t command);

// One pushed message: its notification, or null for a message that gives
// none (no 0x66 marker, a test message, an unknown command; the last two
// write a debug line of "DBIPLC THR"). A message cut inside the frame or the
// test text raises BufferException; a test value of another tag is converted
// to text, and one of an unknown tag raises the variant error.
Zantor::ReferencePointer<TPlxPlcClientNotification> ReadPushedMessage(const Zantor::Buffer::PtrType& buffer);
