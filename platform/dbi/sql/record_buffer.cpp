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
constexpr size_t kGrowth = 2048;

}  // namespace

CTableRecordBuffer::CTableRecordBuffer(const CTableDef* table)
    : offsets_(ClipCount(table->FieldCount()), kAbsent),
      field_count_(static_cast<uint32_t>(offsets_.size())),
      table_(table) {
  data_ = static_cast<uint8_t*>(std::malloc(kInitialSize));
  if (data_ == nullptr) throw OutOfMemoryException(kInitialSize, kReallocContext);
  write_ = data_;
  capacity_ = kInitialSize;
  read_data_ = data_;
  read_capacity_ = capacity_;
}

CTableRecordBuffer::~CTableRecordBuffer() {
  std::free(data_);
}

void CTableRecordBuffer::NewRow() {
  std::fill(offsets_.begin(), offsets_.end(), kAbsent);
  write_ = data_;
  read_data_ = data_;
  read_capacity_ = capacity_;
}

void CTableRecordBuffer::Assign(const CTableRecordBuffer& other) {
  if (&other == this) return;
  NewRow();
  const uint32_t used = other.Used();
  Reserve(used);
  if (used != 0) std::memcpy(data_, other.read_data_, used);
  write_ = data_ + used;
  std::copy_n(other.offsets_.begin(), std::min(offsets_.size(), other.offsets_.size()), offsets_.begin());
}

void CTableRecordBuffer::ViewRow(const uint32_t* offsets, const uint8_t* data, uint32_t size) {
  if (!offsets_.empty()) std::memcpy(offsets_.data(), offsets, offsets_.size() * sizeof(uint32_t));
  write_ = data_;
  read_data_ = data;
  read_capacity_ = size;
  // An empty row has nothing to read: the own area stands in for it.
  if (data == nullptr || data == data_) {
    read_data_ = data_;
    read_capacity_ = capacity_;
    std::fill(offsets_.begin(), offsets_.end(), kAbsent);
  }
}

bool CTableRecordBuffer::CopyRow(const uint32_t* offsets, const uint8_t* data, uint32_t size) {
  NewRow();
  if (size > kMaxRowSize) return false;
  Reserve(size);
  if (size != 0) std::memcpy(data_, data, size);
  write_ = data_ + size;
  if (!offsets_.empty()) std::memcpy(offsets_.data(), offsets, offsets_.size() * sizeof(uint32_t));
  return true;
}

void CTableRecordBuffer::Adopt() {
  const uint8_t* data = read_data_;
  const uint32_t size = read_capacity_;
  read_data_ = data_;
  read_capacity_ = capacity_;
  write_ = data_;
  Reserve(size);
  if (size != 0) std::memcpy(data_, data, size);
  write_ = data_ + size;
}

void CTableRecordBuffer::Reserve(size_t payload_size) {
  const size_t used = write_ - data_;
  if (capacity_ - used >= payload_size + kReserve) return;
  const size_t size = used + payload_size + kReserve + kGrowth;
  auto* grown = static_cast<uint8_t*>(std::realloc(data_, size));
  if (grown == nullptr) throw OutOfMemoryException(size, kReallocContext);
  data_ = grown;
  write_ = grown + used;
  capacity_ = static_cast<uint32_t>(size);
  read_data_ = data_;
  read_capacity_ = capacity_;
}

uint8_t* CTableRecordBuffer::AppendValue(int32_t field_index, size_t size, size_t payload_size) {
  if (field_index < 0 || static_cast<size_t>(field_index) >= offsets_.size()) return nullptr;
  EndView();
  if (Used() + size > kMaxRowSize) return nullptr;
  Reserve(payload_size);
  uint8_t* value = write_;
  offsets_[field_index] = Used();
  write_ += size;
  return value;
}

bool CTableRecordBuffer::Append(int32_t field_index, const void* head, size_t head_size, const void* payload,
                                size_t payload_size, size_t tail_size) {
  if (!Wants(field_index)) return true;
  uint8_t* out = AppendValue(field_index, head_size + payload_size + tail_size, payload_size);
  if (out == nullptr) return false;
  std::memcpy(out, head, head_size);
  out += head_size;
  if (payload_size != 0) std::memcpy(out, payload, payload_size);
  std::memset(out + payload_size, 0, tail_size);
  return true;
}

bool CTableRecordBuffer::SetString(int32_t field_index, std::u16string_view value) {
  const auto count = static_cast<uint16_t>(value.size() > kMaxCount ? kMaxCount : value.size());
  return Append(field_index, &count, sizeof(count), value.data(), count * sizeof(char16_t), sizeof(char16_t));
}

bool CTableRecordBuffer::SetStringUtf8(int32_t field_index, std::string_view value) {
  if (!Wants(field_index)) return true;
  return SetString(field_index, Utf8ToWide(value));
}

bool CTableRecordBuffer::SetVector(int32_t field_index, std::span<const int64_t> value) {
  const auto count = static_cast<uint32_t>(value.size() > kMaxCount ? kMaxCount : value.size());
  return Append(field_index, &count, sizeof(count), value.data(), count * sizeof(int64_t), 0);
}

bool MatchesConditions(const CTableRecordBuffer& buffer, const std::vector<CFieldCondition>& conditions) {
  for (const CFieldCondition& condition : conditions) {
    if (!MatchesCondition(buffer, condition)) return false;
  }
  return true;
}

}  // namespace Zantor::Sql
