#pragma once

#include <string>

#include "framework/base/buffer_pool.h"

namespace Zantor {

// A pooled buffer holding the text's bytes.
inline Buffer::PtrType BufferOf(const std::string& text) {
  Buffer::PtrType buffer = BufferPool::Instance()->Allocate(0);
  buffer->Append(text.data(), text.size());
  return buffer;
}

inline std::string TextOf(const Buffer::PtrType& buffer) {
  return std::string(reinterpret_cast<const char*>(buffer->Data()), buffer->DataSize());
}

}  // namespace Zantor
