#pragma once

#include <cstdint>

#include "platform/dbi/sql/field_condition.h"

// The OR of a slot's flag bytes:
//
//   +0 uint8 OR of every value added, +1 three zero bytes, +4 uint32 count c
//
// Only the presence kinds are answered from it: kind 0 c != n, kind 1 c > 0,
// every other kind true.
struct __attribute__((packed)) TIndexFlagsOr {
  uint8_t Or = 0;
  uint8_t Reserved[3] = {};
  uint32_t Count = 0;

  void Add(uint8_t x) {
    Or = Count == 0 ? x : uint8_t(Or | x);
    ++Count;
  }
  bool CanMatch(const Zantor::Sql::CFieldCondition& condition, uint32_t n) const;
};
static_assert(sizeof(TIndexFlagsOr) == 8);
