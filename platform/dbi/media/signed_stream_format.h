#pragma once

#include <cstddef>
#include <cstdint>

// The signed H.264/HEVC export stream: a plain elementary stream (Annex B
// start codes) with user-data SEI messages of its own. Writer (export type 4)
// and the media processor's checker share these values.
//
//   SEI       00 00 01, NAL header 06 (H.264) or 4E 01 (HEVC prefix SEI, once
//             a video parameter set was seen), payload type 05, the payload
//             size as FF bytes and a last byte below 255, the 16-byte UUID,
//             the data; no emulation prevention, no trailing bits
//   tag SEI   data "QuandrelSignedMedia", after each picture parameter set,
//             followed by the user text SEI (none for an empty text)
//   chain SEI data "QZS0" + 64 lower-case hex digits, after every picture
//   closing   data the RSA signature in upper-case hex, after the last chain
//             SEI of a signed sequence
//
// Chain: per picture SHA-256 over the picture's hashed units (each without
// its start code; the tag and text SEIs from their NAL header on), the
// previous chain value (64 characters, or 64 zero bytes before the first
// picture of an unsigned sequence) and the chain constant. The signature
// (PKCS #1 v1.5, MD5) covers every chain value of the sequence in order.
namespace signed_stream {

inline constexpr uint8_t kUserDataUuid[16] = {0x2B, 0x3E, 0x1C, 0x5A, 0x4F, 0x9D, 0x61, 0x4E,
                                              0x8B, 0x7A, 0x0C, 0x2D, 0x4E, 0x6F, 0x80, 0x91};
inline constexpr size_t kMediaTagLength = 19;
inline constexpr char kMediaTag[kMediaTagLength + 1] = "QuandrelSignedMedia";
inline constexpr size_t kChainValueLength = 64;
inline constexpr char kInitialChainValue[kChainValueLength + 1] =
    "84a84fd174e541e4c274167e7074dbab862103a91bedc3ec4dc3844697eabb03";
inline constexpr char kChainConstant[kChainValueLength + 1] =
    "74de7f3503fbe55214c5a3c623df0938b5a204f4602805c4fe27ed02d3512880";
inline constexpr char kChainTag[4] = {'Q', 'Z', 'S', '0'};
inline constexpr size_t kChainRecordLength = sizeof kChainTag + kChainValueLength;

inline constexpr uint8_t kSeiPayloadUserData = 5;
inline constexpr uint8_t kH264SeiHeader[] = {0x06};
inline constexpr uint8_t kHevcSeiHeader[] = {0x4E, 0x01};
// Payload sizes (UUID and data) above this are not written.
inline constexpr size_t kLargestPayload = 14790;

// An HEVC video parameter set: the type bits 32 in the first byte (the layer
// bit aside), temporal id 0 in the second, and the reserved 16 bits FFFF
// after the first two payload bytes. Only the full test tells it from an
// H.264 slice with nal_ref_idc 2 (first byte 41).
inline bool IsHevcVideoParameterSet(const uint8_t* unit, size_t length) {
  return length >= 6 && (unit[0] & 0x7E) == 0x40 && unit[1] == 0x01 && unit[4] == 0xFF && unit[5] == 0xFF;
}

}  // namespace signed_stream
