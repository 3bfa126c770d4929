#pragma once

#include <cstddef>
#include <cstdint>

// Bits of one H.264 or HEVC NAL unit, most significant first, with the
// emulation prevention bytes (0x03 after two zero bytes) dropped. Reads past
// the end give zero bits.

namespace H26x {

class BitReader {
 public:
  // A leading run of zero bytes and the byte after it (a start code) are skipped.
  void Start(const uint8_t* data, size_t length);

  // 1 to 32 bits as unsigned.
  uint32_t ReadBits(int count);
  bool ReadFlag() { return ReadBits(1) != 0; }
  // Exp-Golomb codes; more than 31 leading zero bits mark the reader failed and give 0.
  uint32_t ReadUE();
  int32_t ReadSE();
  void SkipBits(uint32_t count);

  // Input bits not yet consumed (never below 0).
  int64_t BitsLeft() const;
  // True once a read went beyond the last input bit.
  bool PastEnd() const { return bits_consumed_ > total_bits_; }
  bool Failed() const { return failed_; }
  void Fail() { failed_ = true; }

 private:
  void Refill();

  const uint8_t* next_ = nullptr;
  const uint8_t* end_ = nullptr;
  uint64_t cache_ = 0;
  int cache_bits_ = 0;
  int zero_run_ = 0;
  int64_t bits_consumed_ = 0;
  int64_t total_bits_ = 0;
  bool failed_ = false;
};

}  // namespace H26x
