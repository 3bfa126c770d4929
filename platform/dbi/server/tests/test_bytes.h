#pragma once

// Byte strings of received messages and the pooled buffers that hold them.
#include <cstdint>
#include <vector>

#include "framework/base/buffer_pool.h"

using Bytes = std::vector<uint8_t>;

inline Zantor::Buffer::PtrType BufferOf(const Bytes& bytes) {
  Zantor::Buffer::PtrType buffer = Zantor::BufferPool::Instance()->Allocate(0);
  buffer->Append(bytes.data(), bytes.size());
  return buffer;
}

inline Bytes Join(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
