#include "framework/comm/payload_compression.h"

#include <zlib.h>

#include <cstring>

#include "framework/base/buffer_pool.h"
#include "framework/comm/socket_settings.h"

namespace Zantor {

namespace {

uint32_t LoadUInt32(const uint8_t* bytes) {
  uint32_t value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

// The packet fields travel with the payload.
void CopyPacketFields(const Buffer& from, Buffer& to) {
  to.SetContentId(from.ContentId());
  to.Communication() = from.Communication();
}

}  // namespace

bool CompressPayload(Buffer::PtrType& buffer) {
  const uint32_t length = buffer->DataSize();
  if (length < kSmallestCompressedPayload) return false;
  const uint64_t room = uint64_t(length) + 32;
  if (room > 0xFFFFFFFFu) return false;
  Buffer::PtrType compressed = BufferPool::Instance()->Allocate(static_cast<uint32_t>(room));
  const uint32_t offset = compressed->Reserve(room);
  uLongf stream_length = static_cast<uLongf>(room);
  if (compress(compressed->Data() + offset, &stream_length, buffer->Data(), length) != Z_OK) return false;
  if (stream_length >= length) return false;
  CopyPacketFields(*buffer, *compressed);
  compressed->Communication().flags |= BufferCommunication::kCompressed;
  compressed->SetWriteOffset(offset + static_cast<uint32_t>(stream_length));
  compressed->AppendUInt32(length);
  compressed->AppendUInt32(kCompressionMagic);
  buffer.MoveAssign(compressed);
  return true;
}

bool DecompressPayload(Buffer::PtrType& buffer) { return DecompressPayload(buffer, MaxPayloadBytes()); }

bool DecompressPayload(Buffer::PtrType& buffer, uint32_t max_bytes) {
  const uint32_t size = buffer->DataSize();
  if (size <= 7) return false;
  const uint8_t* data = buffer->Data();
  if (LoadUInt32(data + size - 4) != kCompressionMagic) return false;
  const uint32_t stated = LoadUInt32(data + size - 8);
  if (stated > max_bytes) return false;
  // More than the stream can inflate to is refused before it is allocated.
  if (stated > uint64_t(size - 8) * kLargestInflation + kInflationSlack) return false;
  Buffer::PtrType inflated = BufferPool::Instance()->Allocate(stated);
  if (stated > 0) {
    const uint32_t offset = inflated->Reserve(stated);
    uLongf produced = stated;
    if (uncompress(inflated->Data() + offset, &produced, data, size - 8) != Z_OK || produced != stated) {
      return false;
    }
  }
  CopyPacketFields(*buffer, *inflated);
  inflated->Communication().flags &= ~uint32_t(BufferCommunication::kCompressed);
  buffer.MoveAssign(inflated);
  return true;
}

}  // namespace Zantor
