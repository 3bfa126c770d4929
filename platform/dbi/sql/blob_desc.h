#pragma once

#include <cstdint>

// The 24-byte blob descriptors that BLOB fields store in a row.

namespace Zantor::Sql {

// A blob in a backup file: where its bytes start, how many, and the 48-bit key
// of the row that owns it.
struct TZbkBlobDesc {
  uint64_t position = 0;
  uint32_t length = 0;
  uint32_t key_low = 0;
  uint16_t key_high = 0;
};
static_assert(sizeof(TZbkBlobDesc) == 24);

// A blob on a recorder card: a sector address (file number in bits 56-63), a
// size and the 48-bit sample key.
struct TCardBlobDesc {
  uint64_t address = 0;
  uint32_t size = 0;
  uint32_t key_low = 0;
  uint16_t key_high = 0;
};
static_assert(sizeof(TCardBlobDesc) == 24);

}  // namespace Zantor::Sql
