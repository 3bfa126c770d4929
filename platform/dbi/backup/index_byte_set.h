#pragma once

#include <cstdint>

#include "framework/base/simple_bit_array.h"
#include "platform/dbi/sql/field_condition.h"

// The byte values a slot's column took: bit x of 256 (32 bytes) is set when
// the value x occurred. Operands are taken as their low 8 bits.
struct __attribute__((packed)) TIndexByteSet {
  Zantor::TSimpleBitArray<256> Bits;

  void Add(uint8_t x) { Bits.Set(x); }
  bool CanMatch(const Zantor::Sql::CFieldCondition& condition) const;
};
static_assert(sizeof(TIndexByteSet) == 32);
