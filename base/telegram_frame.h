// Telegram frame of the client protocol (TCP and UDP). All integers little-endian.
//
//   offset 0      uint32  L XOR 0x534F4642   ("BFOS" read as a little-endian word)
//   offset 4      int32   L = payload length + 12
//   offset 8      n bytes payload
//   offset 8 + n  uint32  trailer: 0x454F4642 ("BFOE") for a plain payload, or
//                         0x53454300 + c (bytes c 'C' 'E' 'S') for a coded payload;
//                         code 1 = every payload byte inverted, any other code refused.
//
// A command payload starts with a raw int32 command id; bit 24 is the request flag.
// Then tagged fields follow: a tag byte (bits 0-4 type code, bits 5-7 flags; plain
// writers set bit 7) and the value, unaligned.
#pragma once

#include <cstddef>
#include <cstdint>

namespace telegram {

inline constexpr uint32_t kBeginSignature = 0x534F4642;   // "BFOS"
inline constexpr uint32_t kPlainTrailer = 0x454F4642;     // "BFOE"
inline constexpr uint32_t kCodedTrailerBase = 0x53454300; // 0 'C' 'E' 'S'
inline constexpr uint32_t kCodeInverted = 1;

inline constexpr int32_t kHeaderSize = 8;
inline constexpr int32_t kTrailerSize = 4;
inline constexpr int32_t kFrameOverhead = kHeaderSize + kTrailerSize;  // 12
inline constexpr int32_t kMaxTelegram = 0x100000;                     // 1 MiB in total
inline constexpr int32_t kMaxPayload = kMaxTelegram - kFrameOverhead;
inline constexpr int32_t kMaxUdpTelegram = 1024;

inline constexpr int32_t kInitialStorage = 1024;
inline constexpr int32_t kStorageStep = 4096;

inline constexpr uint32_t kRequestFlag = 0x01000000;
inline constexpr uint32_t kCommandMask = 0xFEFFFFFF;

// True when size bytes at data begin with a whole frame (by the length word;
// the contents are checked when the frame is read).
inline bool StartsWithWholeFrame(const uint8_t* data, size_t size) {
    if (size < static_cast<size_t>(kHeaderSize)) return false;
    const uint32_t total = static_cast<uint32_t>(data[4]) | static_cast<uint32_t>(data[5]) << 8 |
                           static_cast<uint32_t>(data[6]) << 16 | static_cast<uint32_t>(data[7]) << 24;
    return total >= static_cast<uint32_t>(kFrameOverhead) && total <= size;
}

// Reply words that stand where a command id would.
inline constexpr uint32_t kReplySuccess = 0;
inline constexpr uint32_t kReplyError = 0xFFFFFFFF;
inline constexpr uint32_t kReplyCommandFailed = 3;

// Tag bits.
inline constexpr uint8_t kTagCodeMask = 0x1F;
inline constexpr uint8_t kTagFlagMask = 0xE0;
inline constexpr uint8_t kTagPlainFlag = 0x80;

// Tag type codes.
inline constexpr uint8_t kTagBool = 1;
inline constexpr uint8_t kTagUInt8 = 4;
inline constexpr uint8_t kTagInt8 = 5;
inline constexpr uint8_t kTagUInt16 = 6;
inline constexpr uint8_t kTagInt16 = 7;
inline constexpr uint8_t kTagUInt32 = 8;
inline constexpr uint8_t kTagInt32 = 9;
inline constexpr uint8_t kTagUInt64 = 10;
inline constexpr uint8_t kTagInt64 = 11;
inline constexpr uint8_t kTagTimeStamp = 12;
inline constexpr uint8_t kTagValue32 = 14;
inline constexpr uint8_t kTagValue64 = 15;
inline constexpr uint8_t kTagString = 17;
inline constexpr uint8_t kTagTypedBlock = 19;
inline constexpr uint8_t kTagBlock = 20;
inline constexpr uint8_t kTagBegin = 21;
inline constexpr uint8_t kTagEnd = 22;

// Status codes of the field readers.
inline constexpr int32_t kStatusOk = 0;
inline constexpr int32_t kStatusWrongTag = 1;
inline constexpr int32_t kStatusTagFlagClear = 2;
inline constexpr int32_t kStatusMissing = 3;
inline constexpr int32_t kStatusDataLeft = 6;

// Results of the send and receive routines besides 0 and the socket error numbers.
inline constexpr int32_t kSocketError = -1;
inline constexpr int32_t kErrorClosed = 10054;     // peer closed, or the frame was refused
inline constexpr int32_t kErrorNotConnected = 10057;
inline constexpr int32_t kErrorTimedOut = 10060;   // time limit ran out inside a telegram
inline constexpr int32_t kFrameIncomplete = 1;     // a frame read from memory: its bytes are not all there

inline void PutLE32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

inline uint32_t GetLE32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace telegram
