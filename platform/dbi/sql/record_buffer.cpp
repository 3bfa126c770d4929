#include "platform/dbi/sql/record_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "framework/base/exception.h"
#include "framework/base/text_convert.h"
#include "platform/dbi/sql/table_def.h"
#include "platform/dbi/sql/text_case.h"

namespace Zantor::Sql {

namespace {

constexpr const char* kReallocContext = "CTableRecordBuffer::ReallocBuffer";
constexpr size_t kReserve = 32;
constexpr size_t kGrowth = 2048;

}  // namespace

CTableRecordBuffer::CTableRecordBuffer(const CTableDef* table)
    : offsets_(ClipCount(table->FieldCount()), kAbsent), table_(table) {
  data_ = static_cast<uint8_t*>(std::malloc(kInitialSize));
  if (data_ == nullptr) throw OutOfMemoryException(kInitialSize, kReallocContext);
  write_ = data_;
  capacity_ = kInitialSize;
}

CTableRecordBuffer::~CTableRecordBuffer() {
  std::free(data_);
}

const uint8_t* CTableRecordBuffer::FieldData(int32_t field_index) const {
  if (field_index < 0 || static_cast<size_t>(field_index) >= offsets_.size()) return nullptr;
  const uint32_t offset = offsets_[field_index];
  return offset < capacity_ ? data_ + offset : nullptr;
}

void CTableRecordBuffer::NewRow() {
  std::fill(offsets_.begin(), offsets_.end(), kAbsent);
  write_ = data_;
}

void CTableRecordBuffer::Assign(const CTableRecordBuffer& other) {
  if (&other == this) return;
  NewRow();
  const uint32_t used = other.Used();
  Reserve(used);
  if (used != 0) std::memcpy(data_, other.data_, used);
  write_ = data_ + used;
  std::copy_n(other.offsets_.begin(), std::min(offsets_.size(), other.offsets_.size()), offsets_.begin());
}

void CTableRecordBuffer::Reserve(size_t payload_size) {
  const size_t used = Used();
  if (capacity_ - used >= payload_size + kReserve) return;
  const size_t size = used + payload_size + kReserve + kGrowth;
  auto* grown = static_cast<uint8_t*>(std::realloc(data_, size));
  if (grown == nullptr) throw OutOfMemoryException(size, kReallocContext);
  data_ = grown;
  write_ = grown + used;
  capacity_ = static_cast<uint32_t>(size);
}

uint8_t* CTableRecordBuffer::AppendValue(int32_t field_index, size_t size, size_t payload_size) {
  if (field_index < 0 || static_cast<size_t>(field_index) >= offsets_.size()) return nullptr;
  if (Used() + size > kMaxRowSize) return nullptr;
  Reserve(payload_size);
  uint8_t* value = write_;
  offsets_[field_index] = Used();
  write_ += size;
  return value;
}

bool CTableRecordBuffer::Append(int32_t field_index, const void* head, size_t head_size, const void* payload,
                                size_t payload_size, size_t tail_size) {
  uint8_t* out = AppendValue(field_index, head_size + payload_size + tail_size, payload_size);
  if (out == nullptr) return false;
  std::memcpy(out, head, head_size);
  out += head_size;
  if (payload_size != 0) std::memcpy(out, payload, payload_size);
  std::memset(out + payload_size, 0, tail_size);
  return true;
}

bool CTableRecordBuffer::SetBool(int32_t field_index, bool value) {
  const uint8_t byte = value ? 1 : 0;
  return Append(field_index, &byte, 0, &byte, 1, 0);
}

bool CTableRecordBuffer::SetUInt8(int32_t field_index, uint8_t value) {
  return Append(field_index, &value, 0, &value, sizeof(value), 0);
}

bool CTableRecordBuffer::SetUInt16(int32_t field_index, uint16_t value) {
  return Append(field_index, &value, 0, &value, sizeof(value), 0);
}

bool CTableRecordBuffer::SetUInt32(int32_t field_index, uint32_t value) {
  return Append(field_index, &value, 0, &value, sizeof(value), 0);
}

bool CTableRecordBuffer::SetInt32(int32_t field_index, int32_t value) {
  return Append(field_index, &value, 0, &value, sizeof(value), 0);
}

bool CTableRecordBuffer::SetInt64(int32_t field_index, int64_t value) {
  return Append(field_index, &value, 0, &value, sizeof(value), 0);
}

bool CTableRecordBuffer::SetDouble(int32_t field_index, double value) {
  return Append(field_index, &value, 0, &value, sizeof(value), 0);
}

bool CTableRecordBuffer::SetDateTime(int32_t field_index, uint64_t utc_milliseconds, int16_t bias) {
  const uint64_t stored =
      (utc_milliseconds & 0xFFFFFFFFFFFFull) | static_cast<uint64_t>(static_cast<uint16_t>(bias)) << 48;
  return Append(field_index, &stored, 0, &stored, sizeof(stored), 0);
}

bool CTableRecordBuffer::SetString(int32_t field_index, std::u16string_view value) {
  const auto count = static_cast<uint16_t>(value.size() > kMaxCount ? kMaxCount : value.size());
  return Append(field_index, &count, sizeof(count), value.data(), count * sizeof(char16_t), sizeof(char16_t));
}

bool CTableRecordBuffer::SetStringUtf8(int32_t field_index, std::string_view value) {
  return SetString(field_index, Utf8ToWide(value));
}

bool CTableRecordBuffer::SetVector(int32_t field_index, std::span<const int64_t> value) {
  const auto count = static_cast<uint32_t>(value.size() > kMaxCount ? kMaxCount : value.size());
  return Append(field_index, &count, sizeof(count), value.data(), count * sizeof(int64_t), 0);
}

bool CTableRecordBuffer::SetBlob(int32_t field_index, const TZbkBlobDesc& value) {
  return Append(field_index, &value, 0, &value, sizeof(value), 0);
}

bool CTableRecordBuffer::SetBlob(int32_t field_index, const TCardBlobDesc& value) {
  return Append(field_index, &value, 0, &value, sizeof(value), 0);
}

bool MatchesConditions(const CTableRecordBuffer& buffer, const std::vector<CFieldCondition>& conditions) {
  for (const CFieldCondition& condition : conditions) {
    const uint8_t* data = condition.field == nullptr ? nullptr : buffer.FieldData(condition.field->Index);
    bool passed;
    if (condition.kind == kCondIsNull) {
      passed = data == nullptr;
    } else if (condition.kind == kCondIsNotNull) {
      passed = data != nullptr;
    } else {
      passed = data != nullptr && condition.field->MatchesCondition(data, condition);
    }
    if (!passed) return false;
  }
  return true;
}

}  // namespace Zantor::Sql
