#pragma once

#include <cstdint>

#include "framework/base/buffer.h"

// zlib compression of a packet payload. The compressed form is the zlib
// stream followed by an 8-byte trailer: the uncompressed length (uint32) and
// 0x334488FF.

namespace Zantor {

inline constexpr uint32_t kCompressionMagic = 0x334488FF;
inline constexpr uint32_t kSmallestCompressedPayload = 96;
// A zlib stream inflates to at most 1032 times its length (deflate's longest
// match in its shortest code), and a few bytes more for a very short stream.
inline constexpr uint32_t kLargestInflation = 1032;
inline constexpr uint32_t kInflationSlack = 64;

// True when the reference now holds a new, compressed buffer with the packet
// fields of the old one. Payloads under 96 bytes, and those whose stream is
// not shorter than they are, stay as they are.
bool CompressPayload(Buffer::PtrType& buffer);
// True when the reference now holds the uncompressed payload. False, with the
// reference unchanged, for a payload without the trailer, a stated length above
// MaxPayloadBytes or above what the stream can inflate to, a zlib error or an
// inflated length other than the stated one.
bool DecompressPayload(Buffer::PtrType& buffer);
// The same with a stated length above `max_bytes` refused.
bool DecompressPayload(Buffer::PtrType& buffer, uint32_t max_bytes);

}  // namespace Zantor
