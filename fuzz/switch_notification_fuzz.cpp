// Notifications of the internal switch channel as the callback thread reads
// them: a delivered one has a known kind, a length within the record and the
// record zero after the data; nothing else escapes but the buffer error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/base/buffer_pool.h"
#include "framework/base/exception.h"
#include "platform/dbi/server/switch_notification.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Zantor::Buffer::PtrType buffer = Zantor::BufferPool::Instance()->Allocate(static_cast<uint32_t>(size));
  buffer->Append(data, size);
  SwitchNotification out;
  try {
    if (!ReadSwitchNotification(*buffer, out)) return 0;
  } catch (const Zantor::BufferException&) {
    return 0;
  }
  if (out.kind < PLXDBI_SWITCH_DATA || out.kind > PLXDBI_SWITCH_NOTIFY_3) abort();
  if (out.length < 0 || out.length > PLXDBI_SWITCH_RECORD_SIZE) abort();
  if (out.kind != PLXDBI_SWITCH_DATA && out.length != 0) abort();
  for (size_t i = static_cast<size_t>(out.length); i < sizeof out.record; ++i) {
    if (out.record[i] != 0) abort();
  }
  // Kind 1: the bytes after the 7 frame bytes and the length.
  if (out.length > 0 && std::memcmp(out.record, data + 11, static_cast<size_t>(out.length)) != 0) abort();
  return 0;
}
