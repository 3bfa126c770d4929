#include "framework/base/buffer.h"

#include <algorithm>
#include <cstring>

#include "framework/base/buffer_pool.h"
#include "framework/base/element_text.h"
#include "framework/base/processor_dispatch.h"
#include "framework/base/variant.h"

namespace Zantor {

namespace {

constexpr uint64_t kMaxDataSize = 0xFFFFFFFFu;

}  // namespace

BufferException::BufferException(const char* message) : ZantorException(message, 0, kClassBuffer) {}

void ThrowBufferException(const char* message) {
  throw BufferException(message);
}

void ThrowBufferUnderrun() {
  ThrowBufferException("read failed - not enough bytes in buffer");
}

void BufferData::Grow(size_t count) {
  const uint64_t needed = uint64_t(data_size_) + count;
  if (count > kMaxDataSize || needed > kMaxDataSize) ThrowOutOfMemory(needed, "FlatMemory");
  if (needed <= memory_.Capacity()) return;
  uint64_t size = needed + needed / 2;
  if (size > kMaxDataSize) size = needed;
  if (memory_.Data() == nullptr) {
    memory_.ResizeEmpty(size_t(size));
    return;
  }
  memory_.Resize(size_t(size), data_size_);
}

void BufferData::Append(const void* bytes, size_t count) {
  if (count == 0) return;
  Grow(count);
  std::memcpy(memory_.Data() + data_size_, bytes, count);
  data_size_ += uint32_t(count);
}

uint32_t BufferData::ReserveGrowing(size_t count) {
  const uint32_t offset = data_size_;
  if (count == 0) return offset;
  Grow(count);
  data_size_ += uint32_t(count);
  return offset;
}

uint32_t BufferData::ReserveAlignedBlock(uint32_t count) {
  const uint8_t padding = uint8_t((kAlignment - (data_size_ + 2) % kAlignment) % kAlignment);
  uint8_t header[2 + kAlignment] = {kAlignment, padding};
  Append(header, 2 + padding);
  return Reserve(count);
}

uint32_t BufferData::ReadAlignedBlock(uint32_t count) {
  if (Remaining() < 2) ThrowBufferUnderrun();
  const uint8_t alignment = memory_.Data()[read_offset_];
  const uint8_t padding = memory_.Data()[read_offset_ + 1];
  read_offset_ += 2;
  if (padding & 0x80) ThrowBufferException("alignment error: negative offset read");
  if (padding > 0) Skip(padding);
  if (alignment == 0 || read_offset_ % alignment != 0)
    ThrowBufferException("alignment error: specified alignment not met");
  return ReadInPlace(count);
}

void BufferData::Read(void* destination, uint32_t count) {
  const uint32_t offset = ReadInPlace(count);
  if (count > 0) std::memcpy(destination, memory_.Data() + offset, count);
}

uint32_t BufferData::ReadInPlace(uint32_t count) {
  if (count > Remaining()) ThrowBufferUnderrun();
  const uint32_t offset = read_offset_;
  read_offset_ += count;
  return offset;
}

void BufferData::SetWriteOffset(uint32_t position) {
  if (position > data_size_) ThrowBufferException("set write offset failed - position beyond valid data");
  data_size_ = position;
  if (read_offset_ > position) read_offset_ = position;
}

void BufferData::SetReadOffset(uint32_t position) {
  if (position > data_size_) ThrowBufferException("set read offset failed - position beyond valid data");
  read_offset_ = position;
}

void BufferData::SetSize(uint32_t size) {
  if (size == 0) {
    Clear();
  } else if (size > data_size_) {
    Reserve(size - data_size_);
  } else {
    data_size_ = size;
    if (read_offset_ > size) read_offset_ = size;
  }
}

void BufferData::DiscardFront(uint32_t count) {
  if (count == 0 || count > data_size_) return;
  if (count == data_size_) {
    Clear();
    return;
  }
  std::memmove(memory_.Data(), memory_.Data() + count, data_size_ - count);
  data_size_ -= count;
  read_offset_ = 0;
}

uint32_t BufferData::Find(uint32_t pattern, uint32_t width, uint32_t start) const {
  if (width != 1 && width != 2 && width != 4) ThrowInvalidParameter("width", "Zantor::BufferData::Find");
  const uint8_t* from = CheckedPointer(start);
  const uint8_t bytes[4] = {uint8_t(pattern), uint8_t(pattern >> 8), uint8_t(pattern >> 16), uint8_t(pattern >> 24)};
  const uint8_t* hit = FindPattern(from, data_size_ - start, bytes, width);
  return hit == nullptr ? kNotFound : uint32_t(hit - memory_.Data());
}

uint8_t* BufferData::CheckedPointer(uint32_t offset) const {
  if (offset > data_size_) ThrowBufferException("invalid pointer request");
  return memory_.Data() + offset;
}

bool Buffer::Move(uint32_t position, uint32_t count, Buffer& target) {
  if (count == 0) return true;
  if (position > data_size_) ThrowBufferException("illegal offset in Buffer::Move");
  if (&target == this) ThrowInvalidParameter("target", "Zantor::Buffer::Move");
  const uint32_t moved = count < data_size_ - position ? count : data_size_ - position;
  target.Append(memory_.Data() + position, moved);
  std::memmove(memory_.Data() + position, memory_.Data() + position + moved, data_size_ - position - moved);
  data_size_ -= moved;
  if (read_offset_ > data_size_) read_offset_ = data_size_;
  return true;
}

int64_t Buffer::FindText(const char* text, uint32_t start) const {
  if (text == nullptr || start > data_size_) return -1;
  const uint8_t* data = memory_.Data();
  const uint8_t* end = data + data_size_;
  const size_t length = std::strlen(text);
  const uint8_t* found = std::search(data + start, end, text, text + length,
                                     [](uint8_t byte, char wanted) { return byte == static_cast<uint8_t>(wanted); });
  if (found == end && length != 0) return -1;
  return found - data;
}

void Buffer::ReadAlignedBlockCopy(void* destination, uint32_t count) {
  const uint32_t offset = ReadAlignedBlock(count);
  if (count > 0) std::memcpy(destination, memory_.Data() + offset, count);
}

void Buffer::WriteString(const std::string& text) {
  PtrType hold(this);
  AppendTaggedText(kVariantString, text.data(), text.size(), 1);
}

void Buffer::WriteWideString(const std::u16string& text) {
  WriteWideString(text.data(), text.size());
}

void Buffer::WriteWideString(const char16_t* text, size_t length) {
  PtrType hold(this);
  if (text == nullptr) length = 0;
  AppendTaggedText(kVariantWString, text, length, 2);
}

void Buffer::AppendTaggedText(uint8_t tag, const void* text, size_t length, size_t unit) {
  if (length > (kMaxDataSize - unit) / unit) ThrowOutOfMemory(uint64_t(length) * unit + unit, "FlatMemory");
  const uint32_t count = uint32_t(length * unit + unit);
  const uint8_t header[5] = {tag, uint8_t(count), uint8_t(count >> 8), uint8_t(count >> 16), uint8_t(count >> 24)};
  Grow(sizeof header + size_t(count));
  Append(header, sizeof header);
  Append(text, length * unit);
  const uint16_t zero = 0;
  Append(&zero, unit);
}

uint32_t Buffer::ReadStringCount() {
  const uint32_t count = ReadRawUInt32();
  if (count > Remaining()) ThrowBufferUnderrun();
  return count;
}

std::string Buffer::ToString() const {
  std::string out;
  AppendElementText::FourNumbers(out, "buffer", "datasize", DataSize(), "buffersize", Capacity(), "readoffset",
                                 ReadOffset(), "writeoffset", WriteOffset());
  return out;
}

void Buffer::ReadString(std::string& out) {
  PtrType hold(this);
  if (ReadRawUInt8() != kVariantString) {
    Variant value;
    value.ReadFromBuffer(this, memory_.Data()[read_offset_ - 1]);
    value.ConvertToString(out);
    return;
  }
  const uint32_t count = ReadStringCount();
  if (count == 0) ThrowBufferException("invalid string length in buffer");
  const uint32_t offset = ReadInPlace(count);
  out.assign(reinterpret_cast<const char*>(memory_.Data() + offset), count - 1);
}

void Buffer::ReadWideString(std::u16string& out) {
  PtrType hold(this);
  const uint8_t tag = ReadRawUInt8();
  if (tag != kVariantWString) {
    Variant value;
    value.ReadFromBuffer(this, tag);
    value.ConvertToWString(out);
    return;
  }
  --read_offset_;
  WideStringInPlace in_place;
  ReadWideStringInPlace(in_place);
  out.resize(in_place.length);
  if (in_place.length > 0) std::memcpy(out.data(), in_place.units, size_t(in_place.length) * 2);
}

void Buffer::ReadWideStringInPlace(WideStringInPlace& out) {
  out = {};
  if (ReadRawUInt8() != kVariantWString) return;
  const uint32_t count = ReadStringCount();
  if (count < 2 || count % 2 != 0) ThrowBufferException("invalid string length in buffer");
  const uint32_t offset = ReadInPlace(count);
  out.units = memory_.Data() + offset;
  out.length = count / 2 - 1;
}

void Buffer::ReadWideStringChecked(WideStringInPlace& out) {
  out = {};
  if (Remaining() >= 1 && memory_.Data()[read_offset_] != kVariantWString) {
    ++read_offset_;
    ThrowBufferException("ReadString(WStringPtr) failed - type mismatch");
  }
  ReadWideStringInPlace(out);
}

int32_t Buffer::ReadInt32() {
  const uint8_t tag = ReadRawUInt8();
  if (tag == kVariantInt32) return ReadRawInt32();
  Variant value;
  value.ReadFromBuffer(this, tag);
  return value.ToInt32();
}

}  // namespace Zantor
