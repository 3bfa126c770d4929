#include "platform/dbi/backup/media_chunks.h"

namespace {

constexpr uint32_t kVideoHeaderSize = 80;

uint32_t Read32(const uint8_t* at) {
  return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}
uint32_t RoundUp16(uint32_t value) { return (value + 15) & ~uint32_t(15); }

}  // namespace

bool IsValidChunk(const uint8_t* blob, uint32_t length) {
  return blob != nullptr && length > 79 && length >= Read32(blob + 12);
}

bool FirstChunkLength(const uint8_t* blob, uint32_t length, uint32_t& first) {
  if (blob == nullptr || length < kVideoHeaderSize) return false;
  const uint32_t next = Read32(blob + 36);
  const uint32_t split = next >= 80 && length >= 81 && next <= length - 81 ? next : RoundUp16(Read32(blob + 12));
  if (split < 80 || split >= length - 80) return false;
  first = split;
  return true;
}

std::vector<TMediaPiece> SplitChunks(const uint8_t* blob, uint32_t length) {
  std::vector<TMediaPiece> pieces;
  uint32_t first = 0;
  while (FirstChunkLength(blob, length, first)) {
    pieces.push_back({blob, first});
    blob += first;
    length -= first;
  }
  if (IsValidChunk(blob, length)) pieces.push_back({blob, length});
  return pieces;
}
