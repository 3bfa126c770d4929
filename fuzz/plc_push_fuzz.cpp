// Messages pushed on the PLC notification channel as the client reads them: a
// notification has the type of its command, keeps the buffer and starts just
// past the 7 frame bytes; only framework exceptions escape (a cut message,
// a test value of an unknown tag); a registered notification goes with the
// list that holds it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "framework/base/buffer_pool.h"
#include "framework/base/debug_out_streamer.h"
#include "framework/base/exception.h"
#include "platform/dbi/plc/plc_notification.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The debug lines of unknown commands and test texts go nowhere.
  static const bool quiet = [] {
    Zantor::DebugOutStreamer::Instance()->SetOutputTypes(0, Zantor::DebugOutStreamer::kSetTypes);
    return true;
  }();
  (void)quiet;
  const int64_t live = TPlxPlcClientNotification::LiveCount();
  {
    Zantor::Buffer::PtrType buffer = Zantor::BufferPool::Instance()->Allocate(static_cast<uint32_t>(size));
    buffer->Append(data, size);
    Zantor::ReferencePointer<TPlxPlcClientNotification> notification;
    try {
      notification = ReadPushedMessage(buffer);
    } catch (const Zantor::ZantorException&) {
      return 0;
    }
    if (notification) {
      if (size < 7 || data[0] != 0x66) abort();
      const uint32_t command = data[1] | data[2] << 8 | uint32_t(data[3]) << 16;
      if (notification->Type() == kPLCNotifyNone || notification->Type() != NotificationTypeOfCommand(command)) {
        abort();
      }
      if (notification->Offset() != 7 || notification->RecordData().Get() != buffer.Get()) abort();
      PLCNotificationList list;
      if (RegisterNotification(list, notification) == 0) abort();
      if (notification->SeekRecord().ReadOffset() != 7) abort();
    }
  }
  if (TPlxPlcClientNotification::LiveCount() != live) abort();
  return 0;
}
