#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "framework/base/buffer_pool.h"
#include "framework/base/value_list.h"

// Byte vectors of the communication tests and the pooled buffers that hold them.

namespace Zantor::test_bytes {

using Bytes = std::vector<uint8_t>;

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

inline Bytes BytesOf(const Buffer& buffer) { return Bytes(buffer.Data(), buffer.Data() + buffer.DataSize()); }

// The bytes the list writes.
inline Bytes BytesOf(const ValueList& list) {
  Buffer::PtrType buffer = BufferPool::Instance()->Allocate(0);
  list.WriteToBuffer(*buffer);
  return BytesOf(*buffer);
}

inline Buffer::PtrType BufferOf(const Bytes& bytes) {
  Buffer::PtrType buffer = BufferPool::Instance()->Allocate(uint32_t(bytes.size()));
  if (!bytes.empty()) buffer->Append(bytes.data(), bytes.size());
  return buffer;
}

}  // namespace Zantor::test_bytes
