#pragma once

#include <cstdint>
#include <vector>

// Media chunks of a sample blob: each starts with a media header, its header
// length at bytes 10..11, chunk size at 12..15, next-chunk offset at 36..39.
struct TMediaPiece {
  const uint8_t* Data;
  uint32_t Length;
};
// The blob holds more than 79 bytes and at least the chunk size.
bool IsValidChunk(const uint8_t* blob, uint32_t length);
// The length of the first chunk: the next-chunk offset when it lies in
// 80 .. length - 81, else the chunk size rounded up to 16; false when that is
// below 80 or not below length - 80.
bool FirstChunkLength(const uint8_t* blob, uint32_t length, uint32_t& first);
// The chunks of a blob of DifferentialType 4: the first chunk, then the ones
// split off the rest while a split succeeds, the last remainder when it is a
// valid chunk.
std::vector<TMediaPiece> SplitChunks(const uint8_t* blob, uint32_t length);
