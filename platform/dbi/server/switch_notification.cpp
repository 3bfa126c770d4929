#include "platform/dbi/server/switch_notification.h"

#include "framework/base/command_id.h"

bool ReadSwitchNotification(Zantor::Buffer& buffer, SwitchNotification& out) {
  uint8_t group = 0;
  uint32_t kind = 0;
  out = SwitchNotification{};
  if (!Zantor::Client::ReadCommandHeader(buffer, group, kind)) return false;
  switch (kind) {
    case PLXDBI_SWITCH_DATA: {
      int32_t length = buffer.ReadRawInt32();
      if (length < 0) return false;
      // Longer data is cut to the record.
      if (length > PLXDBI_SWITCH_RECORD_SIZE) length = PLXDBI_SWITCH_RECORD_SIZE;
      buffer.Read(out.record, static_cast<uint32_t>(length));
      out.length = length;
      break;
    }
    case PLXDBI_SWITCH_NOTIFY_2:
    case PLXDBI_SWITCH_NOTIFY_3:
      break;
    default:
      return false;
  }
  out.kind = static_cast<int32_t>(kind);
  return true;
}
