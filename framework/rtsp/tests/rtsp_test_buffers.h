#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

inline std::vector<uint8_t> BytesOf(const Buffer::PtrType& buffer) {
  return std::vector<uint8_t>(buffer->Data(), buffer->Data() + buffer->DataSize());
}

// An RTCP receiver report without report blocks.
inline const std::vector<uint8_t> kReceiverReport = {0x80, 0xC9, 0x00, 0x01, 0x07, 0x5B, 0xCC, 0xA6};

}  // namespace Zantor
