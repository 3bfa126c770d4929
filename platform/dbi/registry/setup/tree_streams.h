#pragma once

#include <cstdint>
#include <utility>

#include "framework/base/buffer.h"
#include "platform/dbi/registry/reg_stream.h"

// The tree's binary form in a framework buffer: the out stream appends at the
// buffer's end, the in stream reads at its read offset. Each holds a
// reference to its buffer.

class CSetupTCPOutStream : public Zantor::TPlxRegOutStream {
 public:
  explicit CSetupTCPOutStream(Zantor::Buffer::PtrType buffer) : buffer_(std::move(buffer)) {}
  void Write(const void* data, uint32_t length) override {
    if (length > 0) buffer_->Append(data, length);
  }

 private:
  Zantor::Buffer::PtrType buffer_;
};

class CSetupTCPInStream : public Zantor::TPlxRegInStream {
 public:
  explicit CSetupTCPInStream(Zantor::Buffer::PtrType buffer) : buffer_(std::move(buffer)) {}
  // Past the end: the buffer underrun "read failed - not enough bytes in buffer".
  void Read(void* data, int32_t length) override {
    if (length < 0 || static_cast<uint64_t>(length) > Remaining()) RaiseEndOfData();
    if (length > 0) buffer_->Read(data, static_cast<uint32_t>(length));
  }
  uint64_t Remaining() const override { return buffer_->DataSize() - buffer_->ReadOffset(); }
  [[noreturn]] void RaiseEndOfData() const override { Zantor::ThrowBufferUnderrun(); }

 private:
  Zantor::Buffer::PtrType buffer_;
};
