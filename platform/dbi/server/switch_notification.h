#pragma once

#include <cstdint>

#include "framework/base/buffer.h"
#include "platform/dbi/include/PlxDBI.h"

// A notification of the internal switch channel: a remote command frame
// (0x66, uint32 id = group << 24 | kind, CRC-16 of the id bytes; the group is
// not examined) and its payload. Kind 1 carries int32 n and n bytes, of which
// the 64 of the record are kept; kinds 2 and 3 carry nothing; other kinds are dropped.

struct SwitchNotification {
  int32_t kind = 0;
  uint8_t record[PLXDBI_SWITCH_RECORD_SIZE] = {};  // zero after the data
  int32_t length = 0;
};

// False for a buffer that is dropped (no frame, another kind, a negative
// length). A payload shorter than its kept length raises BufferException.
bool ReadSwitchNotification(Zantor::Buffer& buffer, SwitchNotification& out);
