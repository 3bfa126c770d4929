#include "dialogs/mirrane/message_buffer.h"

#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

namespace MrvPLC {

CInternalDlgsMessageBuffer::CInternalDlgsMessageBuffer(const void* data, size_t size)
    : bytes_(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size) {}

bool CInternalDlgsMessageBuffer::Read(void* out, size_t n) {
  if (!valid_) return false;
  // Counted as what remains, so that nothing wraps; the position stays 32-bit.
  if (bytes_.size() - read_position_ < n || n > std::numeric_limits<uint32_t>::max() - read_position_) {
    valid_ = false;
    return false;
  }
  if (n != 0) std::memcpy(out, bytes_.data() + read_position_, n);
  read_position_ += static_cast<uint32_t>(n);
  return true;
}

uint64_t CInternalDlgsMessageBuffer::ReadUint(int bytes, bool& ok) {
  uint8_t b[8] = {};
  ok = Read(b, static_cast<size_t>(bytes));
  uint64_t value = 0;
  for (int i = 0; ok && i < bytes; ++i) value |= static_cast<uint64_t>(b[i]) << (8 * i);
  return value;
}

bool CInternalDlgsMessageBuffer::ReadFlag(bool& value) {
  bool ok = false;
  const uint64_t b = ReadUint(1, ok);
  if (ok) value = b != 0;
  return ok;
}

bool CInternalDlgsMessageBuffer::ReadInt32(int32_t& value) {
  bool ok = false;
  const uint64_t v = ReadUint(4, ok);
  if (ok) value = static_cast<int32_t>(static_cast<uint32_t>(v));
  return ok;
}

bool CInternalDlgsMessageBuffer::ReadInt64(int64_t& value) {
  bool ok = false;
  const uint64_t v = ReadUint(8, ok);
  if (ok) value = static_cast<int64_t>(v);
  return ok;
}

bool CInternalDlgsMessageBuffer::ReadDouble(double& value) {
  bool ok = false;
  const uint64_t bits = ReadUint(8, ok);
  if (ok) std::memcpy(&value, &bits, sizeof value);
  return ok;
}

bool CInternalDlgsMessageBuffer::ReadDateTime(TZantorDateTimeRecord& value) {
  uint8_t b[8];
  if (!Read(b, sizeof b)) return false;
  value.UTCLow = static_cast<uint32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24);
  value.UTCHigh = static_cast<uint16_t>(b[4] | b[5] << 8);
  value.Bias = static_cast<int16_t>(static_cast<uint16_t>(b[6] | b[7] << 8));
  return true;
}

bool CInternalDlgsMessageBuffer::ReadGuid(MrvGuid& value) {
  uint8_t b[16];
  if (!Read(b, sizeof b)) return false;
  value.Data1 = static_cast<uint32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24);
  value.Data2 = static_cast<uint16_t>(b[4] | b[5] << 8);
  value.Data3 = static_cast<uint16_t>(b[6] | b[7] << 8);
  std::memcpy(value.Data4, b + 8, 8);
  return true;
}

const uint8_t* CInternalDlgsMessageBuffer::ReadText(size_t unit_size) {
  int32_t count = 0;
  if (!ReadInt32(count)) return nullptr;
  if (count == 0) return nullptr;
  // In 64 bits: a negative count or one beyond what remains fails like a read past the end.
  const int64_t length = static_cast<int64_t>(count) * static_cast<int64_t>(unit_size);
  const size_t remaining = bytes_.size() - read_position_;
  if (count < 0 || static_cast<uint64_t>(length) > remaining ||
      static_cast<uint64_t>(length) > std::numeric_limits<uint32_t>::max() - read_position_) {
    valid_ = false;
    return nullptr;
  }
  const uint8_t* text = bytes_.data() + read_position_;
  // A text must end in its zero: else a caller reading up to it would run past the bytes.
  for (size_t i = 0; i < unit_size; ++i) {
    if (text[length - 1 - static_cast<int64_t>(i)] != 0) {
      valid_ = false;
      return nullptr;
    }
  }
  read_position_ += static_cast<uint32_t>(length);
  return text;
}

bool CInternalDlgsMessageBuffer::ReadString(const char*& text) {
  const uint8_t* bytes = ReadText(1);
  text = bytes != nullptr ? reinterpret_cast<const char*>(bytes) : kEmptyText;
  return valid_;
}

bool CInternalDlgsMessageBuffer::ReadWideString(const char16_t*& text) {
  const uint8_t* bytes = ReadText(2);
  text = bytes != nullptr ? reinterpret_cast<const char16_t*>(bytes) : kEmptyWideText;
  return valid_;
}

void CInternalDlgsMessageBuffer::Append(const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  bytes_.insert(bytes_.end(), p, p + n);
}

void CInternalDlgsMessageBuffer::AppendUint(uint64_t value, int bytes) {
  uint8_t b[8];
  for (int i = 0; i < bytes; ++i) b[i] = static_cast<uint8_t>(value >> (8 * i));
  Append(b, static_cast<size_t>(bytes));
}

void CInternalDlgsMessageBuffer::WriteFlag(bool value) { AppendUint(value ? 1 : 0, 1); }

void CInternalDlgsMessageBuffer::WriteInt32(int32_t value) { AppendUint(static_cast<uint32_t>(value), 4); }

void CInternalDlgsMessageBuffer::WriteInt64(int64_t value) { AppendUint(static_cast<uint64_t>(value), 8); }

void CInternalDlgsMessageBuffer::WriteDouble(double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  AppendUint(bits, 8);
}

void CInternalDlgsMessageBuffer::WriteDateTime(const TZantorDateTimeRecord& value) {
  AppendUint(value.UTCLow, 4);
  AppendUint(value.UTCHigh, 2);
  AppendUint(static_cast<uint16_t>(value.Bias), 2);
}

void CInternalDlgsMessageBuffer::WriteGuid(const MrvGuid& value) {
  AppendUint(value.Data1, 4);
  AppendUint(value.Data2, 2);
  AppendUint(value.Data3, 2);
  Append(value.Data4, sizeof value.Data4);
}

namespace {

// The count of a text of `units` units and its zero.
int32_t TextCount(size_t units) {
  if (units >= static_cast<size_t>(std::numeric_limits<int32_t>::max())) throw std::length_error("text too long");
  return static_cast<int32_t>(units + 1);
}

}  // namespace

void CInternalDlgsMessageBuffer::WriteString(const char* text) {
  if (text == nullptr) {
    WriteInt32(0);
    return;
  }
  const int32_t count = TextCount(std::strlen(text));
  WriteInt32(count);
  Append(text, static_cast<size_t>(count));
}

void CInternalDlgsMessageBuffer::WriteWideString(const char16_t* text) {
  if (text == nullptr) {
    WriteInt32(0);
    return;
  }
  const int32_t count = TextCount(std::char_traits<char16_t>::length(text));
  WriteInt32(count);
  for (int32_t i = 0; i < count; ++i) AppendUint(text[i], 2);
}

}  // namespace MrvPLC
