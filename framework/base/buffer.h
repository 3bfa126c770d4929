#pragma once

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/base/exception.h"
#include "framework/base/flat_memory.h"
#include "framework/base/guid.h"
#include "framework/base/reference.h"

// The framework's growable byte buffer.
//
// Values are stored as tagged values: one type byte (the variant type code),
// then the value. Fixed-size types store their raw bytes, little-endian;
// strings, binary data and blobs store a uint32 byte count and the bytes.
// Type 11 (8-bit text) counts the characters and one zero byte, type 12
// (UTF-16) 2 x units + 2 including one zero unit.
//
// Aligned block (no tag): the byte 16, a byte p (0..15), p zero bytes, then
// the block, which starts at a multiple of 16 from the start of the data.

namespace Zantor {

// Variant type codes, which are also the tags of the buffer form.
enum VariantTypeCode : uint8_t {
  kVariantBool = 0,
  kVariantChar = 1,
  kVariantUInt8 = 2,
  kVariantInt8 = 3,
  kVariantInt16 = 4,
  kVariantUInt16 = 5,
  kVariantUInt32 = 6,
  kVariantInt32 = 7,
  kVariantInt64 = 8,
  kVariantFloat = 9,
  kVariantDouble = 10,
  kVariantString = 11,
  kVariantWString = 12,
  kVariantBinaryData = 13,
  kVariantBlobPtr = 14,
  kVariantFileTime = 15,
  kVariantDateTime = 16,
  kVariantReferencePointer = 17,
  kVariantGuid = 18,
  kVariantLong = 19,
  kVariantUInt64 = 20,  // accepted on creation and when read; written as 8
};

// Error code 0, class value 0.
class BufferException : public ZantorException {
 public:
  explicit BufferException(const char* message);
};

[[noreturn]] void ThrowBufferException(const char* message);
// "read failed - not enough bytes in buffer"
[[noreturn]] void ThrowBufferUnderrun();

// Packet fields that the communication layer keeps with a buffer; the
// packet's request identifier is the buffer's content id.
struct BufferCommunication {
  enum Flags : uint32_t {
    kCompressed = 1,
    kCompressionPermitted = 4,
    kKeyExchange = 8,
    kCloseAfterSending = 16,
  };
  int32_t packet_type = 0;
  int32_t logical_channel = 0;
  uint32_t flags = 0;
  int32_t encryption = 0;  // 0, or 0x80 plus the pad count
  uint8_t command_group = 0;
  uint32_t command = 0;
  int32_t payload_type = -1;  // of a received packet, set when its handler takes it
};

// The data and the lower-level operations of a buffer. The write offset is
// always the data size; the data never exceed 4 GiB - 1.
class BufferData {
 public:
  static constexpr uint32_t kNotFound = 0xFFFFFFFF;
  static constexpr uint8_t kAlignment = 16;

  uint32_t DataSize() const { return data_size_; }
  uint32_t WriteOffset() const { return data_size_; }
  uint32_t ReadOffset() const { return read_offset_; }
  uint32_t Remaining() const { return data_size_ - read_offset_; }
  size_t Capacity() const { return memory_.Capacity(); }
  uint8_t* Data() const { return memory_.Data(); }

  uint64_t ContentId() const { return content_id_; }
  void SetContentId(uint64_t id) { content_id_ = id; }
  BufferCommunication& Communication() { return communication_; }
  const BufferCommunication& Communication() const { return communication_; }
  uint32_t ReuseCount() const { return reuse_count_.load(std::memory_order_relaxed); }
  bool Pooled() const { return pooled_; }

  // Appends at the write offset; a size beyond 4 GiB - 1 raises OutOfMemoryException.
  void Append(const void* bytes, size_t count);
  // Appends count unwritten bytes; returns their offset.
  uint32_t Reserve(size_t count) {
    const uint32_t offset = data_size_;
    if (count <= memory_.Capacity() - data_size_ && count <= size_t(0xFFFFFFFFu - data_size_)) {
      data_size_ += uint32_t(count);
      return offset;
    }
    return ReserveGrowing(count);
  }
  // Appends the aligned-block header, its padding and count unwritten bytes;
  // returns the block's offset.
  uint32_t ReserveAlignedBlock(uint32_t count);
  // Reads an aligned-block header and padding; returns the block's offset and
  // moves the read offset past the block.
  uint32_t ReadAlignedBlock(uint32_t count);
  // Copies count bytes from the read offset and moves it.
  void Read(void* destination, uint32_t count);
  // Returns the read offset and moves it by count.
  uint32_t ReadInPlace(uint32_t count);
  void Skip(uint32_t count) { ReadInPlace(count); }
  // Truncates to the position (read offset clamped).
  void SetWriteOffset(uint32_t position);
  void SetReadOffset(uint32_t position);
  // Grows by unwritten bytes or truncates; 0 clears everything (Clear).
  void SetSize(uint32_t size);
  // Removes the first count bytes; 0 or more than the data size does nothing.
  void DiscardFront(uint32_t count);
  // The first match of the pattern's low `width` bytes (1, 2 or 4, lowest
  // first) at or after start that lies wholly inside the data, or kNotFound.
  uint32_t Find(uint32_t pattern, uint32_t width, uint32_t start) const;
  // A pointer at the offset; the data size itself is allowed.
  uint8_t* CheckedPointer(uint32_t offset) const;
  // Sizes, offsets, content id and communication fields to 0; capacity,
  // reuse count and pooled flag stay.
  void Clear() {
    read_offset_ = 0;
    data_size_ = 0;
    content_id_ = 0;
    communication_ = {};
  }

 protected:
  BufferData() = default;
  ~BufferData() = default;

  // Makes room for count more bytes after the data (capacity 1.5 x the need).
  void Grow(size_t count);
  uint32_t ReserveGrowing(size_t count);

  friend class BufferPool;

  uint32_t read_offset_ = 0;
  uint32_t data_size_ = 0;
  FlatMemory memory_;
  uint64_t content_id_ = 0;
  BufferCommunication communication_;
  std::atomic<uint32_t> reuse_count_{0};
  bool pooled_ = false;
};

// A tag 12 value read in place: its units (little-endian, possibly unaligned)
// inside the buffer and their number without the zero unit.
struct WideStringInPlace {
  const uint8_t* units = nullptr;
  uint32_t length = 0;
};

// Buffers come from BufferPool::Allocate; the final release returns a pooled
// buffer to the pool and deletes any other. Each buffer has cache lines of its
// own, so that threads working on neighbouring buffers do not share lines.
class alignas(64) Buffer final : public ReferenceBaseClass<>, public BufferData {
 public:
  using PtrType = ReferencePointer<Buffer>;

  // As the base's, with the calls bound at compile time.
  int32_t ReleaseReference() override { return ReleaseThrough(this); }
  void FinalRelease() override;
  // <buffer datasize="…" buffersize="…" readoffset="…" writeoffset="…"/>
  std::string ToString() const;

  // Moves min(count, size - position) bytes at the position to the end of
  // target; the bytes after them move down. Returns true.
  bool Move(uint32_t position, uint32_t count, Buffer& target);
  // The offset of the first occurrence of the text's bytes (without its
  // zero) at or after start; -1 when there is none.
  int64_t FindText(const char* text, uint32_t start) const;
  void ReadAlignedBlockCopy(void* destination, uint32_t count);

  // Raw little-endian values.
  void AppendUInt8(uint8_t value) { Append(&value, 1); }
  void AppendUInt16(uint16_t value) { AppendRaw(value); }
  void AppendInt32(int32_t value) { AppendRaw(value); }
  void AppendUInt32(uint32_t value) { AppendRaw(value); }
  void AppendInt64(int64_t value) { AppendRaw(value); }
  void AppendFloat(float value) { AppendRaw(value); }
  void AppendDouble(double value) { AppendRaw(value); }
  void AppendGuid(const Guid& value) { AppendRaw(value); }
  uint8_t ReadRawUInt8() { return ReadRaw<uint8_t>(); }
  uint16_t ReadRawUInt16() { return ReadRaw<uint16_t>(); }
  int32_t ReadRawInt32() { return ReadRaw<int32_t>(); }
  uint32_t ReadRawUInt32() { return ReadRaw<uint32_t>(); }
  int64_t ReadRawInt64() { return ReadRaw<int64_t>(); }
  float ReadRawFloat() { return ReadRaw<float>(); }
  double ReadRawDouble() { return ReadRaw<double>(); }
  Guid ReadRawGuid() { return ReadRaw<Guid>(); }

  // Tagged texts.
  void WriteString(const std::string& text);
  void WriteWideString(const std::u16string& text);
  // A null text counts as empty.
  void WriteWideString(const char16_t* text, size_t length);
  // Tag 11 (12) directly; another tag is read as a variant and converted.
  void ReadString(std::string& out);
  void ReadWideString(std::u16string& out);
  // Tag 12 in place; another tag gives no units and length 0.
  void ReadWideStringInPlace(WideStringInPlace& out);
  // As ReadWideStringInPlace; another tag raises "ReadString(WStringPtr) failed - type mismatch".
  void ReadWideStringChecked(WideStringInPlace& out);
  // Tag 7 directly; another tag is read as a variant and converted.
  int32_t ReadInt32();

  // Buffer objects alive in the process.
  static uint64_t LiveCount();

 private:
  friend class BufferPool;
  friend struct ThreadCache;
  Buffer();
  ~Buffer() override;
  // Makes a pool's spare buffer object (no memory, not counted as live);
  // defined in buffer_pool.cpp, its only user.
  inline void ToSpare();

  template <class T>
  void AppendRaw(const T& value) {
    static_assert(std::endian::native == std::endian::little);
    Append(&value, sizeof value);
  }
  template <class T>
  T ReadRaw() {
    T value;
    Read(&value, sizeof value);
    return value;
  }
  // Tag, count (text plus one zero unit), the units and the zero unit.
  void AppendTaggedText(uint8_t tag, const void* text, size_t length, size_t unit);
  // Reads the uint32 count of a string value and checks that its bytes remain.
  uint32_t ReadStringCount();
};

}  // namespace Zantor
