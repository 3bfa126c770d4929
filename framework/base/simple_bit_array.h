#pragma once

#include <cstdint>
#include <cstring>

#include "framework/base/exception.h"

// A fixed-size bit array with the stored layout of 32-bit little-endian words:
// bit i is bit i % 32 of word i / 32 (so bit i % 8 of byte i / 8). It is kept
// as bytes, so it can sit at any offset of a packed record. Every access checks
// the index.

namespace Zantor {

// "TSimpleBitArray: Bit-Index out of range\n", error code 0, class value 0.
class TBitArrayException : public ZantorException {
 public:
  TBitArrayException();
};

[[noreturn]] void ThrowBitArrayIndex();

template <uint32_t N>
class __attribute__((packed)) TSimpleBitArray {
 public:
  static_assert(N > 0, "a bit array holds at least one bit");
  static constexpr uint32_t kBits = N;
  static constexpr uint32_t kBytes = (N + 31) / 32 * 4;

  bool Test(uint32_t index) const {
    Check(index);
    return (bytes_[index / 8] >> (index % 8) & 1) != 0;
  }
  // Sets the bit; its previous state.
  bool Set(uint32_t index) {
    const bool previous = Test(index);
    bytes_[index / 8] = uint8_t(bytes_[index / 8] | 1u << (index % 8));
    return previous;
  }
  void Clear(uint32_t index) {
    Check(index);
    bytes_[index / 8] = uint8_t(bytes_[index / 8] & ~(1u << (index % 8)));
  }
  void ClearAll() { std::memset(bytes_, 0, sizeof(bytes_)); }
  // Whether any bit is set.
  bool Any() const {
    for (uint8_t byte : bytes_) {
      if (byte != 0) return true;
    }
    return false;
  }

 private:
  static void Check(uint32_t index) {
    if (index >= N) ThrowBitArrayIndex();
  }

  uint8_t bytes_[kBytes] = {};
};

}  // namespace Zantor
