#include "platform/dbi/media/bit_stream.h"

#include <algorithm>
#include <cstring>

// The output buffer grows to kOutputBufferSize with the first byte.
CBitStream::CBitStream() = default;

CBitStream::~CBitStream() = default;

void CBitStream::PutByte(uint8_t byte) {
  if (capturing_) {
    if (capture_size_ == capture_.size()) capture_.resize(capture_.size() * 2);
    capture_[capture_size_++] = byte;
  }
  if (output_size_ == output_.size()) output_.resize(output_.empty() ? kOutputBufferSize : output_.size() * 2);
  output_[output_size_++] = byte;
  if (output_size_ >= kOutputBufferSize && !hold_output_) Flush();
}

void CBitStream::PutBits(uint32_t value, int count) {
  // Up to a byte's free bit positions at a time, most significant bits first.
  while (count > 0) {
    const int take = count < free_bits_ ? count : free_bits_;
    count -= take;
    const uint32_t bits = (value >> count) & ((1u << take) - 1);
    partial_ = static_cast<uint8_t>((static_cast<uint32_t>(partial_) << take) | bits);
    free_bits_ -= take;
    if (free_bits_ == 0) {
      const uint8_t byte = partial_;
      partial_ = 0;
      free_bits_ = 8;
      PutByte(byte);
    }
  }
}

void CBitStream::PutBytes(const void* data, size_t length) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < length; ++i) PutBits(bytes[i], 8);
}

void CBitStream::PutText(const char* text) {
  if (text != nullptr) PutBytes(text, std::strlen(text));
}

void CBitStream::Align() {
  if (free_bits_ != 8) PutBits(0, free_bits_);
}

void CBitStream::PutStartCode(uint8_t code) {
  Align();
  PutBits(0x000001, 24);
  PutBits(code, 8);
}

void CBitStream::Flush() {
  if (output_size_ == 0) return;
  const size_t size = output_size_;
  output_size_ = 0;
  if (output_.size() > kOutputBufferSize) {
    std::vector<uint8_t> held;
    held.swap(output_);
    output_.resize(kOutputBufferSize);
    Write(held.data(), size);
    return;
  }
  Write(output_.data(), size);
}

void CBitStream::StartCapture() {
  Align();
  if (capture_.empty()) capture_.resize(kCaptureBufferSize);
  std::fill(capture_.begin(), capture_.end(), uint8_t{0});
  capture_size_ = 0;
  capturing_ = true;
}
