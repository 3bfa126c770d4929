#pragma once

#include <cstddef>
#include <cstdint>

// The 24-byte values of BLOB columns in a row:
//
//   +0  uint64  file position (backup file) or sector address (card)
//   +8  uint32  length in bytes
//   +12 uint32  low part of the owning row's 48-bit key
//   +16 uint16  high part of the key
//   +18 6 bytes zero

// A blob in a backup file: where its bytes start, how many, and the key of the
// row that owns it (SampleID or EventDataID).
struct TZbkBlobDesc {
  uint64_t position = 0;
  uint32_t length = 0;
  uint32_t key_low = 0;
  uint16_t key_high = 0;
  uint8_t reserved[6] = {};
};
static_assert(sizeof(TZbkBlobDesc) == 24);
static_assert(offsetof(TZbkBlobDesc, length) == 8 && offsetof(TZbkBlobDesc, key_low) == 12 &&
              offsetof(TZbkBlobDesc, key_high) == 16 && offsetof(TZbkBlobDesc, reserved) == 18);

// A blob on a recorder card: a sector address (file number in bits 56-63), a
// size and the 48-bit sample key.
struct TCardBlobDesc {
  uint64_t address = 0;
  uint32_t size = 0;
  uint32_t key_low = 0;
  uint16_t key_high = 0;
  uint8_t reserved[6] = {};
};
static_assert(sizeof(TCardBlobDesc) == 24);
static_assert(offsetof(TCardBlobDesc, size) == 8 && offsetof(TCardBlobDesc, key_low) == 12 &&
              offsetof(TCardBlobDesc, key_high) == 16 && offsetof(TCardBlobDesc, reserved) == 18);
