#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/base/buffer.h"
#include "framework/base/exception.h"

// The packet header of a framework connection. Each direction of a TCP
// stream is a run of packets: a 20-byte header, then its payload, nothing in
// between. All values little-endian:
//
//   offset width field
//    0     u8    protocol, always 3
//    1     u8    packet type (PacketType in packet_interfaces.h)
//    2     u8    flags: 1 always, 2 payload compressed, 4 key exchange message
//    3     u8    request identifier, bits 32..39
//    4     u16   logical channel
//    6     u8    reserved, 0
//    7     u8    encryption byte: 0, or 0x80 plus the AES pad count
//    8     u32   payload length (as sent)
//   12     u32   request identifier, bits 0..31
//   16     i32   payload type (-1 when the packet has none)
//
// A connection whose first bytes are no header but "GET" (any case) with a
// length field of at least 3 is served as HTTP from then on.

namespace Zantor {

inline constexpr size_t kPacketHeaderSize = 20;
inline constexpr uint8_t kPacketProtocol = 3;

namespace HeaderFlag {
inline constexpr uint8_t kAlways = 1;
inline constexpr uint8_t kCompressed = 2;
inline constexpr uint8_t kKeyExchange = 4;
}  // namespace HeaderFlag

inline constexpr uint8_t kEncryptedPayload = 0x80;

// HTTP on the packet port.
inline constexpr uint32_t kHttpReadLimit = 4096;
inline constexpr uint32_t kHttpMaxRequestHead = 16384;
inline constexpr int kHttpOverflowPauseMs = 1000;
inline constexpr uint64_t kHttpRequestId = 0xFFFFFFFFFFFFFFFFull;

struct PacketHeader {
  uint8_t protocol = kPacketProtocol;
  uint8_t packet_type = 0;
  uint8_t flags = HeaderFlag::kAlways;
  uint8_t encryption = 0;
  uint16_t channel = 0;
  uint32_t payload_length = 0;
  uint64_t request_id = 0;  // 40 bits travel
  int32_t payload_type = -1;

  void Encode(uint8_t (&bytes)[kPacketHeaderSize]) const;
  static PacketHeader Decode(const uint8_t (&bytes)[kPacketHeaderSize]);
};

// The header's packet fields into a received buffer's metadata (type,
// identifier, channel, encryption byte).
void StoreHeaderFields(const PacketHeader& header, Buffer& buffer);

// Bytes 0-2 "GET" in any case and a length field of at least 3.
bool QualifiesAsHttp(const uint8_t (&bytes)[kPacketHeaderSize]);

namespace BufferTransfer {

// The packet reader's error; carries the header bytes that were read.
class BufferTransferException : public ZantorException {
 public:
  BufferTransferException(const char* message, const uint8_t (&header)[kPacketHeaderSize]);
  const uint8_t (&Header() const)[kPacketHeaderSize] { return header_; }

 private:
  uint8_t header_[kPacketHeaderSize];
};

}  // namespace BufferTransfer

// Raises "unknown protocol" for a protocol byte other than 3, and
// "payload too large" for a length above MaxPayloadBytes.
PacketHeader CheckHeader(const uint8_t (&bytes)[kPacketHeaderSize]);

}  // namespace Zantor
