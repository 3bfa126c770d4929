#pragma once

// Result buffers for the tests, written field by field.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "framework/base/buffer_pool.h"
#include "platform/dbi/data/data_packet.h"

namespace result_test {

using Bytes = std::vector<uint8_t>;

template <class T>
Bytes Of(T value) {
  Bytes bytes(sizeof value);
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}

inline Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes joined;
  for (const Bytes& part : parts) joined.insert(joined.end(), part.begin(), part.end());
  return joined;
}

// The answer flag, the status and the record count, then what the calls add.
class ResultBuilder {
 public:
  ResultBuilder(int32_t status, int32_t count) : buffer_(Zantor::BufferPool::Instance()->Allocate(256)) {
    buffer_->AppendUInt8(1);
    buffer_->AppendInt32(status);
    buffer_->AppendInt32(count);
  }
  // A bookmark with `tables` entries (row position 100 + k, qualifier k).
  ResultBuilder& Bookmark(int32_t tables, int32_t id = 7) {
    for (int32_t word : {tables, id, 0, 0, -1, -1}) buffer_->AppendInt32(word);
    for (int32_t k = 0; k < tables; ++k) {
      buffer_->AppendInt64(100 + k);
      buffer_->AppendInt32(k);
    }
    return *this;
  }
  ResultBuilder& Entry(uint16_t field, const Bytes& value) {
    buffer_->AppendUInt16(field);
    return Raw(value);
  }
  ResultBuilder& End() {
    buffer_->AppendUInt16(0xFFFF);
    return *this;
  }
  ResultBuilder& Raw(const Bytes& bytes) {
    buffer_->Append(bytes.data(), bytes.size());
    return *this;
  }
  uint32_t Size() const { return buffer_->DataSize(); }
  // The buffer with its answer flag read.
  Zantor::Buffer::PtrType Take() {
    buffer_->SetReadOffset(1);
    return buffer_;
  }

 private:
  Zantor::Buffer::PtrType buffer_;
};

inline Zantor::ReferencePointer<TPlxDataPacket> PacketOf(std::initializer_list<int32_t> types) {
  Zantor::ReferencePointer<TPlxDataPacket> packet(new TPlxDataPacket);
  int field = 0;
  for (int32_t type : types) packet->Add(type, 0, 0, "T", ("F" + std::to_string(field++)).c_str());
  return packet;
}

}  // namespace result_test
