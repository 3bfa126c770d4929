#pragma once

#include <cstdint>

#include "framework/base/simple_bit_array.h"

// The UTF-16 code units of a slot's texts (72 bytes):
//
//   +0 uint32  bit 31: min and max valid; bits 0-30: texts added
//   +4 uint16  smallest code unit
//   +6 uint16  largest code unit
//   +8 512 bits, bit (u & 0x1FF) set for every code unit u
//
// Written for text columns; no condition is answered from it.
struct __attribute__((packed)) TIndexTextSummary {
  static constexpr uint32_t kMinMaxValid = 0x80000000u;

  uint32_t Header = 0;
  uint16_t Min = 0;
  uint16_t Max = 0;
  Zantor::TSimpleBitArray<512> Units;

  // A null text changes nothing; an empty one only counts.
  void Add(const char16_t* text, uint32_t length);
  uint32_t TextCount() const { return Header & ~kMinMaxValid; }
  bool MinMaxValid() const { return (Header & kMinMaxValid) != 0; }
};
static_assert(sizeof(TIndexTextSummary) == 72);
