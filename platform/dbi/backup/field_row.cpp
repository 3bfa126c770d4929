#include "platform/dbi/backup/field_row.h"

#include <cstring>

#include "framework/base/buffer_pool.h"
#include "framework/base/text_convert.h"

using Zantor::Sql::CTableRecordBuffer;

namespace {

constexpr uint32_t kRowBufferHint = 256;

}  // namespace

TBufferedFieldRow::TBufferedFieldRow(size_t column_count)
    : buffer_(Zantor::BufferPool::Instance()->Allocate(kRowBufferHint)), offsets_(column_count, kNull) {}

void TBufferedFieldRow::AddInt64(size_t column, uint16_t field_number, int64_t value) {
  if (column >= offsets_.size()) return;
  buffer_->AppendUInt16(field_number);
  offsets_[column] = buffer_->WriteOffset();
  buffer_->AppendInt64(value);
}

void TBufferedFieldRow::AddText(size_t column, uint16_t field_number, std::u16string_view text) {
  if (column >= offsets_.size()) return;
  buffer_->AppendUInt16(field_number);
  offsets_[column] = buffer_->WriteOffset();
  buffer_->AppendUInt32(static_cast<uint32_t>(text.size()));
  for (char16_t unit : text) buffer_->AppendUInt16(unit);
  buffer_->AppendUInt16(0);
}

void TBufferedFieldRow::Close() {
  buffer_->AppendUInt16(kEndOfRow);
}

const uint8_t* TBufferedFieldRow::FieldValue(size_t index) const {
  if (index >= offsets_.size() || offsets_[index] == kNull) return nullptr;
  return buffer_->Data() + offsets_[index];
}

namespace BackupRow {

namespace {

constexpr size_t kMaxUnits = CTableRecordBuffer::kMaxCount;
constexpr size_t kMaxVector = CTableRecordBuffer::kMaxCount;

// A uint32 count, then each element of `width` bytes widened without sign
// to 8, then `last` when given.
bool StoreVector(CTableRecordBuffer& row, int32_t column, const void* elements, size_t width, size_t count,
                 const int64_t* last) {
  if (!row.Wants(column)) return true;
  const size_t total = count + (last != nullptr ? 1 : 0);
  uint8_t* out = row.AppendValue(column, 4 + total * 8, total * 8);
  if (out == nullptr) return false;
  const auto stored = static_cast<uint32_t>(total);
  std::memcpy(out, &stored, 4);
  out += 4;
  const auto* in = static_cast<const uint8_t*>(elements);
  for (size_t i = 0; i < count; ++i, in += width, out += 8) {
    uint64_t value = 0;
    std::memcpy(&value, in, width);
    std::memcpy(out, &value, 8);
  }
  if (last != nullptr) std::memcpy(out, last, 8);
  return true;
}

}  // namespace

bool SetText(CTableRecordBuffer& row, int32_t column, const void* units, size_t count) {
  if (!row.Wants(column)) return true;
  if (units == nullptr) count = 0;
  if (count > kMaxUnits) count = kMaxUnits;
  uint8_t* out = row.AppendValue(column, 2 + count * 2 + 2, count * 2);
  if (out == nullptr) return false;
  const auto stored = static_cast<uint16_t>(count);
  std::memcpy(out, &stored, 2);
  if (count != 0) std::memcpy(out + 2, units, count * 2);
  std::memset(out + 2 + count * 2, 0, 2);
  return true;
}

bool SetUtf8Text(CTableRecordBuffer& row, int32_t column, const char* bytes, size_t count) {
  if (!row.Wants(column)) return true;
  if (count > kMaxUnits) count = kMaxUnits;
  if (column < 0 || static_cast<size_t>(column) >= row.Offsets().size()) return false;
  return row.SetString(column, Zantor::Utf8ToWide(std::string_view(bytes, bytes == nullptr ? 0 : count)));
}

bool SetVector(CTableRecordBuffer& row, int32_t column, const void* elements, size_t count) {
  return StoreVector(row, column, elements, 8, count > kMaxVector ? kMaxVector : count, nullptr);
}

bool SetVectorPlus(CTableRecordBuffer& row, int32_t column, const void* elements, size_t count, int64_t last) {
  return StoreVector(row, column, elements, 8, count > kMaxVector - 1 ? kMaxVector - 1 : count, &last);
}

bool SetId48Vector(CTableRecordBuffer& row, int32_t column, const void* ids, size_t count) {
  return StoreVector(row, column, ids, 6, count > kMaxVector ? kMaxVector : count, nullptr);
}

bool SetId48VectorPlus(CTableRecordBuffer& row, int32_t column, const void* ids, size_t count, int64_t last) {
  return StoreVector(row, column, ids, 6, count > kMaxVector - 1 ? kMaxVector - 1 : count, &last);
}

}  // namespace BackupRow
