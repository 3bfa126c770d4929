#pragma once

#include <cstdint>

#include "framework/base/buffer.h"

namespace Zantor {

// An empty buffer from the process-wide pool that holds at least `capacity` bytes.
Buffer::PtrType NewPooledBuffer(uint32_t capacity);

}  // namespace Zantor
