#pragma once

#include <string>

#include "framework/base/buffer.h"
#include "framework/base/buffer_pool.h"
#include "platform/dbi/registry/setup/tree_streams.h"

// A stream pair over one buffer: the out stream appends at its write offset,
// the in stream reads at its read offset.

namespace Zantor {

using MemoryOutStream = CSetupTCPOutStream;
using MemoryInStream = CSetupTCPInStream;

inline Buffer::PtrType BufferOf(const std::string& bytes) {
  Buffer::PtrType buffer = BufferPool::Instance()->Allocate(static_cast<uint32_t>(bytes.size()));
  if (!bytes.empty()) buffer->Append(bytes.data(), bytes.size());
  return buffer;
}

inline std::string BytesOf(const Buffer::PtrType& buffer) {
  return std::string(reinterpret_cast<const char*>(buffer->Data()), buffer->DataSize());
}

}  // namespace Zantor
