#pragma once

#include <cstdint>

// TDbeInt48: a record number, unsigned 48 bits in 6 bytes (uint32 low part,
// uint16 high part). Valid numbers are 1 to 2^48 - 1.

class TDbeInt48 {
 public:
  static constexpr int64_t kMaximum = (int64_t(1) << 48) - 1;

  TDbeInt48() = default;
  // Outside 1 .. 2^48 - 1 raises "TDbeInt48: Value out of range.".
  explicit TDbeInt48(int64_t value);

  // The low 48 bits of `bits`, unchecked: a stored form as it is.
  static TDbeInt48 FromBits(uint64_t bits) {
    TDbeInt48 value;
    value.low_ = uint32_t(bits);
    value.high_ = uint16_t(bits >> 32);
    return value;
  }

  uint64_t Value() const { return uint64_t(high_) << 32 | low_; }

  bool operator==(int64_t other) const { return int64_t(Value()) == other; }
  bool operator==(const TDbeInt48& other) const { return Value() == other.Value(); }
  bool operator<(const TDbeInt48& other) const { return Value() < other.Value(); }
  bool operator<=(const TDbeInt48& other) const { return Value() <= other.Value(); }
  bool operator>(const TDbeInt48& other) const { return Value() > other.Value(); }
  bool operator>=(const TDbeInt48& other) const { return Value() >= other.Value(); }

 private:
  uint32_t low_ = 0;
  uint16_t high_ = 0;
} __attribute__((packed));
static_assert(sizeof(TDbeInt48) == 6);
