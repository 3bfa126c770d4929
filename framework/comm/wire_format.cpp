#include "framework/comm/wire_format.h"

#include <cstring>

#include "framework/comm/socket_settings.h"

namespace Zantor {

namespace {

void PutUInt32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetUInt32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
         static_cast<uint32_t>(at[3]) << 24;
}

}  // namespace

void PacketHeader::Encode(uint8_t (&bytes)[kPacketHeaderSize]) const {
  bytes[0] = protocol;
  bytes[1] = packet_type;
  bytes[2] = flags;
  bytes[3] = static_cast<uint8_t>(request_id >> 32);
  bytes[4] = static_cast<uint8_t>(channel);
  bytes[5] = static_cast<uint8_t>(channel >> 8);
  bytes[6] = 0;
  bytes[7] = encryption;
  PutUInt32(bytes + 8, payload_length);
  PutUInt32(bytes + 12, static_cast<uint32_t>(request_id));
  PutUInt32(bytes + 16, static_cast<uint32_t>(payload_type));
}

PacketHeader PacketHeader::Decode(const uint8_t (&bytes)[kPacketHeaderSize]) {
  PacketHeader header;
  header.protocol = bytes[0];
  header.packet_type = bytes[1];
  header.flags = bytes[2];
  header.request_id = static_cast<uint64_t>(bytes[3]) << 32 | GetUInt32(bytes + 12);
  header.channel = static_cast<uint16_t>(bytes[4] | bytes[5] << 8);
  header.encryption = bytes[7];
  header.payload_length = GetUInt32(bytes + 8);
  header.payload_type = static_cast<int32_t>(GetUInt32(bytes + 16));
  return header;
}

void StoreHeaderFields(const PacketHeader& header, Buffer& buffer) {
  buffer.SetContentId(header.request_id);
  BufferCommunication& fields = buffer.Communication();
  fields.packet_type = header.packet_type;
  fields.logical_channel = header.channel;
  fields.encryption = header.encryption;
}

bool QualifiesAsHttp(const uint8_t (&bytes)[kPacketHeaderSize]) {
  static const char kGet[] = "GET";
  for (int i = 0; i < 3; ++i) {
    const uint8_t byte = bytes[i];
    const uint8_t upper = byte >= 'a' && byte <= 'z' ? static_cast<uint8_t>(byte - 'a' + 'A') : byte;
    if (upper != static_cast<uint8_t>(kGet[i])) return false;
  }
  return GetUInt32(bytes + 8) >= 3;
}

namespace BufferTransfer {

BufferTransferException::BufferTransferException(const char* message, const uint8_t (&header)[kPacketHeaderSize])
    : ZantorException(message, 0, 0) {
  std::memcpy(header_, header, kPacketHeaderSize);
}

}  // namespace BufferTransfer

PacketHeader CheckHeader(const uint8_t (&bytes)[kPacketHeaderSize]) {
  if (bytes[0] != kPacketProtocol) throw BufferTransfer::BufferTransferException("unknown protocol", bytes);
  PacketHeader header = PacketHeader::Decode(bytes);
  if (header.payload_length > MaxPayloadBytes()) {
    throw BufferTransfer::BufferTransferException("payload too large", bytes);
  }
  return header;
}

}  // namespace Zantor
