#pragma once

#include <cstdint>
#include <map>

#include "framework/base/simple_bit_array.h"

// Sets of 64-bit IDs, grouped in blocks of 65536 consecutive values. A block
// holds the 16-bit offsets of its IDs in a form that grows with its count:
//   mode 0  up to two offsets inline, ascending
//   mode 1  a sorted C-heap array of exactly count offsets (at most 4096)
//   mode 2  a 65536-bit array (8192 bytes)
// Count and mode share one 32-bit word: count in bits 0..23, mode in 24..31.

inline constexpr const char* kIdSetInvalidMode = "Invalid mode!";

class TIdSet16 {
 public:
  static constexpr uint8_t kInline = 0;
  static constexpr uint8_t kSorted = 1;
  static constexpr uint8_t kBits = 2;
  static constexpr uint32_t kMaxSorted = 4096;
  using BitArray = Zantor::TSimpleBitArray<65536>;

  TIdSet16() = default;
  ~TIdSet16();
  TIdSet16(const TIdSet16&) = delete;
  TIdSet16& operator=(const TIdSet16&) = delete;

  // True when the offset was not held yet. A growth the heap refuses raises
  // Zantor::OutOfMemoryException and leaves the block as it was; a mode other
  // than 0..2 raises "Invalid mode!".
  bool Insert(uint16_t offset);

  uint32_t Count() const { return word_ & 0xFFFFFF; }
  uint8_t Mode() const { return uint8_t(word_ >> 24); }
  // The held offsets in ascending order for modes 0 and 1 (null in mode 2).
  const uint16_t* Offsets() const;
  bool Contains(uint16_t offset) const;

  // Test hooks: the mode byte as it stands, and a heap that refuses sizes.
  void SetModeForTest(uint8_t mode) { SetWord(Count(), mode); }
  static bool (*RefuseAllocationForTest)(uint64_t bytes);

 private:
  void SetWord(uint32_t count, uint8_t mode) { word_ = (count & 0xFFFFFF) | uint32_t(mode) << 24; }
  void InsertSorted(uint16_t* offsets, uint32_t at, uint16_t offset);
  bool InsertBit(uint16_t offset);
  void Release();

  union {
    uint16_t inline_[2] = {0, 0};
    uint16_t* sorted_;
    BitArray* bits_;
  };
  uint32_t word_ = 0;
};

class TIdSet {
 public:
  // True when the ID was new; the count then grows by one.
  bool Insert(int64_t id);
  uint64_t Count() const { return count_; }
  // Blocks by key (the ID with its low 16 bits cleared), ordered as signed numbers.
  const std::map<int64_t, TIdSet16>& Blocks() const { return blocks_; }
  std::map<int64_t, TIdSet16>& BlocksForTest() { return blocks_; }

 private:
  std::map<int64_t, TIdSet16> blocks_;
  uint64_t count_ = 0;
};
