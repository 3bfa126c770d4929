#include "framework/rtsp/pooled_buffer.h"

#include "framework/base/buffer_pool.h"

namespace Zantor {

Buffer::PtrType NewPooledBuffer(uint32_t capacity) {
  Buffer::PtrType buffer = BufferPool::Instance()->Allocate(capacity);
  if (buffer->Capacity() < capacity) {
    buffer->Reserve(capacity);
    buffer->Clear();
  }
  return buffer;
}

}  // namespace Zantor
