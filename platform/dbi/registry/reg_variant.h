#pragma once

#include <cstddef>
#include <cstdint>

// A value in transit between a tree and its callers, also across the exports:
// the type, then the payload at offset 8. Types 2 and 3 use one byte, 4 sixteen
// bits, 5 and 10 thirty-two bits, 6 to 9 and 11 the 8-byte value; 12 and 13 a
// byte count with a pointer to the bytes, 18 and 19 a count of 16-bit units
// with a pointer to the units; 14 to 17 the target node (null when the link
// has no target in the tree). Pointers point into the tree's own buffers and
// stay valid until the value changes.

namespace Zantor {

class TPlxRegNode;

struct TPlxRegVariantBuffer {
  int32_t count;
  const void* data;
};

struct TPlxRegVariant {
  int32_t type;
  union {
    uint8_t bool_value;
    int8_t int8_value;
    int16_t int16_value;
    int32_t int32_value;
    int64_t int64_value;
    uint64_t file_time;
    uint64_t date_time;  // TZantorDateTime's 8 bytes
    float float_value;
    double double_value;
    TPlxRegVariantBuffer buffer;
    TPlxRegNode* node;
  };
};

static_assert(sizeof(TPlxRegVariant) == 24);
static_assert(offsetof(TPlxRegVariant, type) == 0);
static_assert(offsetof(TPlxRegVariant, int64_value) == 8);
static_assert(offsetof(TPlxRegVariant, buffer) + offsetof(TPlxRegVariantBuffer, count) == 8);
static_assert(offsetof(TPlxRegVariant, buffer) + offsetof(TPlxRegVariantBuffer, data) == 16);
static_assert(offsetof(TPlxRegVariant, node) == 8);

}  // namespace Zantor
