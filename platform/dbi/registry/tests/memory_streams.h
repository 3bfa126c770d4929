#pragma once

#include <cstdint>
#include <string>

#include "framework/base/buffer.h"
#include "framework/base/buffer_pool.h"
#include "platform/dbi/registry/reg_stream.h"

// A stream pair over one buffer: the out stream appends at its write offset,
// the in stream reads at its read offset.

namespace Zantor {

class MemoryOutStream : public TPlxRegOutStream {
 public:
  explicit MemoryOutStream(Buffer::PtrType buffer) : buffer_(std::move(buffer)) {}
  void Write(const void* data, uint32_t length) override {
    if (length > 0) buffer_->Append(data, length);
  }

 private:
  Buffer::PtrType buffer_;
};

class MemoryInStream : public TPlxRegInStream {
 public:
  explicit MemoryInStream(Buffer::PtrType buffer) : buffer_(std::move(buffer)) {}
  void Read(void* data, int32_t length) override {
    if (length < 0 || static_cast<uint64_t>(length) > Remaining()) RaiseEndOfData();
    if (length > 0) buffer_->Read(data, static_cast<uint32_t>(length));
  }
  uint64_t Remaining() const override { return buffer_->DataSize() - buffer_->ReadOffset(); }
  [[noreturn]] void RaiseEndOfData() const override { ThrowBufferUnderrun(); }

 private:
  Buffer::PtrType buffer_;
};

inline Buffer::PtrType BufferOf(const std::string& bytes) {
  Buffer::PtrType buffer = BufferPool::Instance()->Allocate(static_cast<uint32_t>(bytes.size()));
  if (!bytes.empty()) buffer->Append(bytes.data(), bytes.size());
  return buffer;
}

inline std::string BytesOf(const Buffer::PtrType& buffer) {
  return std::string(reinterpret_cast<const char*>(buffer->Data()), buffer->DataSize());
}

}  // namespace Zantor
