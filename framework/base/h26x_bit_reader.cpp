#include "framework/base/h26x_bit_reader.h"

namespace H26x {

void BitReader::Start(const uint8_t* data, size_t length) {
  next_ = data;
  end_ = data + length;
  cache_ = 0;
  cache_bits_ = 0;
  zero_run_ = 0;
  bits_consumed_ = 0;
  total_bits_ = int64_t(length) * 8;
  failed_ = false;
  if (next_ != end_ && *next_ == 0) {
    while (next_ != end_ && *next_ == 0) ++next_;
    if (next_ != end_) ++next_;
    bits_consumed_ = (next_ - data) * 8;
  }
}

void BitReader::Refill() {
  while (cache_bits_ <= 56 && next_ != end_) {
    uint8_t byte = *next_++;
    if (byte == 0x03 && zero_run_ == 2) {
      bits_consumed_ += 8;  // the dropped byte
      zero_run_ = 0;
      if (next_ == end_) break;
      byte = *next_++;
    }
    zero_run_ = byte == 0 ? zero_run_ + 1 : 0;
    cache_ |= uint64_t(byte) << (56 - cache_bits_);
    cache_bits_ += 8;
  }
}

uint32_t BitReader::ReadBits(int count) {
  if (cache_bits_ < count) Refill();
  const uint32_t value = uint32_t(cache_ >> (64 - count));
  cache_ <<= count;
  cache_bits_ = cache_bits_ > count ? cache_bits_ - count : 0;
  bits_consumed_ += count;
  return value;
}

void BitReader::SkipBits(uint32_t count) {
  for (; count >= 32; count -= 32) ReadBits(32);
  if (count > 0) ReadBits(int(count));
}

uint32_t BitReader::ReadUE() {
  int zeros = 0;
  while (ReadBits(1) == 0) {
    if (++zeros > 31) {
      failed_ = true;
      return 0;
    }
  }
  if (zeros == 0) return 0;
  return uint32_t((uint64_t(1) << zeros) - 1 + ReadBits(zeros));
}

int32_t BitReader::ReadSE() {
  const uint64_t k = ReadUE();
  return k & 1 ? int32_t((k + 1) / 2) : -int32_t(k / 2);
}

int64_t BitReader::BitsLeft() const {
  return bits_consumed_ < total_bits_ ? total_bits_ - bits_consumed_ : 0;
}

}  // namespace H26x
