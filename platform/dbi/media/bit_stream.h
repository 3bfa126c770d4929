#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// MSB-first bit writer over an output buffer that a subclass drains.
//
// Completed bytes go to the capture buffer while capturing and always to the
// output buffer; a full output buffer (524,288 bytes) is handed to Write,
// unless the owner holds it (a signature placeholder is still in it), in which
// case it grows. Flush hands over what the buffer holds.
class CBitStream {
 public:
  static constexpr size_t kOutputBufferSize = 524288;
  static constexpr size_t kCaptureBufferSize = 811008;

  CBitStream();
  virtual ~CBitStream();
  CBitStream(const CBitStream&) = delete;
  CBitStream& operator=(const CBitStream&) = delete;

  // Receives every finished run of output bytes, in stream order.
  virtual void Write(const void* data, size_t length) = 0;
  // Positions the output at an absolute byte offset (not called by the writer).
  virtual void SetPosition(int64_t offset) = 0;

  void PutBits(uint32_t value, int count);
  // Each byte as 8 bits.
  void PutBytes(const void* data, size_t length);
  // The bytes of a zero-terminated text (none for null), without the zero.
  void PutText(const char* text);
  // 0 bits until the partial byte is complete.
  void Align();
  // Align, then 0x000001xx.
  void PutStartCode(uint8_t code);
  void Flush();

  // Starts capturing at a byte boundary with an empty (zero-filled) capture buffer.
  void StartCapture();
  void StopCapture() { capturing_ = false; }
  const uint8_t* CaptureData() const { return capture_.data(); }
  size_t CaptureSize() const { return capture_size_; }

  uint8_t* OutputData() { return output_.data(); }
  size_t OutputSize() const { return output_size_; }
  // While held, a full output buffer grows instead of being handed over.
  void HoldOutput(bool hold) { hold_output_ = hold; }

 private:
  void PutByte(uint8_t byte);

  uint8_t partial_ = 0;
  int free_bits_ = 8;
  std::vector<uint8_t> output_;
  size_t output_size_ = 0;
  bool hold_output_ = false;
  bool capturing_ = false;
  std::vector<uint8_t> capture_;  // allocated at first use
  size_t capture_size_ = 0;
};
