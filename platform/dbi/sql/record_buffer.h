#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "platform/dbi/backup/blob_desc.h"
#include "platform/dbi/sql/field_condition.h"
#include "platform/dbi/sql/field_def.h"

// One row of a table: per field an offset into a byte area (0xFFFFFFFF: no
// value). Values are appended unaligned in the stored forms of field_def.h;
// a row stays at most 8 MiB.
//
// A buffer may also read a row that a table keeps in this same form in its
// own storage, in place (ViewRow): the offsets are copied, the values are
// read where they lie until the buffer is next changed, which first copies
// them into the buffer's own area.
//
// A table that fills the buffer may be told which fields its reader wants
// (SetWantedFields): the setters then leave the other fields absent and
// answer true for them.

namespace Zantor::Sql {

class CTableDef;

class CTableRecordBuffer {
 public:
  static constexpr uint32_t kAbsent = 0xFFFFFFFF;
  static constexpr uint32_t kInitialSize = 8192;
  static constexpr uint32_t kMaxRowSize = 8388608;
  static constexpr size_t kMaxCount = 65535;  // string units, vector elements
  static constexpr size_t kReserve = 32;  // kept free behind every value

  explicit CTableRecordBuffer(const CTableDef* table);
  CTableRecordBuffer(const CTableRecordBuffer&) = delete;
  CTableRecordBuffer& operator=(const CTableRecordBuffer&) = delete;
  ~CTableRecordBuffer();

  // The field's value, or null when it is absent.
  const uint8_t* FieldData(int32_t field_index) const {
    if (static_cast<uint32_t>(field_index) >= field_count_) return nullptr;
    const uint32_t offset = offsets_[static_cast<uint32_t>(field_index)];
    return offset < read_capacity_ ? read_data_ + offset : nullptr;
  }
  void NewRow();
  // For a row refilled field by field: the area is empty again while the
  // fields keep their offsets until each is cleared before it is set anew
  // (a field must not be read between the two).
  void RestartArea() {
    EndView();
    write_ = data_;
  }
  void ClearField(int32_t field_index) {
    if (static_cast<uint32_t>(field_index) < field_count_) offsets_[static_cast<uint32_t>(field_index)] = kAbsent;
  }
  // The other buffer's row (fields beyond this table's count are left out).
  void Assign(const CTableRecordBuffer& other);
  // A stored row read in place: one offset per field of the table into
  // `data` of `size` bytes. The bytes must stay until the buffer is changed
  // or views another row.
  void ViewRow(const uint32_t* offsets, const uint8_t* data, uint32_t size);
  // The same, copied into the buffer's own area; false when it passes the row limit.
  bool CopyRow(const uint32_t* offsets, const uint8_t* data, uint32_t size);
  bool Viewing() const { return read_data_ != data_; }

  // One byte per field of the table, non-zero for a wanted field; null wants
  // every field. The array must outlive its use.
  void SetWantedFields(const uint8_t* wanted) { wanted_ = wanted; }
  const uint8_t* WantedFields() const { return wanted_; }
  bool Wants(int32_t field_index) const {
    return wanted_ == nullptr || static_cast<uint32_t>(field_index) >= field_count_ ||
           wanted_[static_cast<uint32_t>(field_index)] != 0;
  }

  bool SetBool(int32_t field_index, bool value) {
    const uint8_t byte = value ? 1 : 0;
    return SetFixed(field_index, &byte, 1);
  }
  bool SetUInt8(int32_t field_index, uint8_t value) { return SetFixed(field_index, &value, sizeof(value)); }
  bool SetUInt16(int32_t field_index, uint16_t value) { return SetFixed(field_index, &value, sizeof(value)); }
  bool SetUInt32(int32_t field_index, uint32_t value) { return SetFixed(field_index, &value, sizeof(value)); }
  bool SetInt32(int32_t field_index, int32_t value) { return SetFixed(field_index, &value, sizeof(value)); }
  bool SetInt64(int32_t field_index, int64_t value) { return SetFixed(field_index, &value, sizeof(value)); }
  bool SetDouble(int32_t field_index, double value) { return SetFixed(field_index, &value, sizeof(value)); }
  // UTC milliseconds since 1601 (48 bits) and the bias in minutes.
  bool SetDateTime(int32_t field_index, uint64_t utc_milliseconds, int16_t bias) {
    const uint64_t stored =
        (utc_milliseconds & 0xFFFFFFFFFFFFull) | static_cast<uint64_t>(static_cast<uint16_t>(bias)) << 48;
    return SetFixed(field_index, &stored, sizeof(stored));
  }
  bool SetString(int32_t field_index, std::u16string_view value);
  bool SetStringUtf8(int32_t field_index, std::string_view value);
  bool SetVector(int32_t field_index, std::span<const int64_t> value);
  bool SetBlob(int32_t field_index, const TZbkBlobDesc& value) { return SetFixed(field_index, &value, sizeof(value)); }
  bool SetBlob(int32_t field_index, const TCardBlobDesc& value) {
    return SetFixed(field_index, &value, sizeof(value));
  }

  // Room for a value of `size` bytes for the field, its offset recorded; the
  // area grows by the payload size as the setters do. Null when the index is
  // outside the row or the row would pass kMaxRowSize (nothing changes).
  uint8_t* AppendValue(int32_t field_index, size_t size, size_t payload_size);

  const std::vector<uint32_t>& Offsets() const { return offsets_; }
  std::vector<uint32_t>& Offsets() {
    EndView();
    return offsets_;
  }
  uint32_t Capacity() const { return read_capacity_; }
  // The first byte of the row's values (offsets count from here).
  const uint8_t* Data() const { return read_data_; }
  uint32_t Used() const { return Viewing() ? read_capacity_ : static_cast<uint32_t>(write_ - data_); }
  const CTableDef* Table() const { return table_; }

 private:
  // A viewed row is copied into the own area.
  void EndView() {
    if (Viewing()) Adopt();
  }
  void Adopt();
  // A value of natural width; a field the reader does not want is left absent.
  // Where the area has room (as Append would find it) the value is stored here.
  bool SetFixed(int32_t field_index, const void* value, size_t size) {
    if (wanted_ != nullptr && !Wants(field_index)) return true;
    const size_t used = static_cast<size_t>(write_ - data_);
    if (!Viewing() && static_cast<uint32_t>(field_index) < field_count_ && capacity_ - used >= size + kReserve &&
        used + size <= kMaxRowSize) {
      std::memcpy(write_, value, size);
      offsets_[static_cast<uint32_t>(field_index)] = static_cast<uint32_t>(used);
      write_ += size;
      return true;
    }
    return Append(field_index, value, 0, value, size, 0);
  }
  // Appends head, payload and tail as one value; growth is sized by the payload.
  bool Append(int32_t field_index, const void* head, size_t head_size, const void* payload, size_t payload_size,
              size_t tail_size);
  void Reserve(size_t payload_size);

  std::vector<uint32_t> offsets_;
  uint32_t field_count_;  // offsets_.size()
  uint8_t* data_ = nullptr;
  uint8_t* write_ = nullptr;
  uint32_t capacity_ = 0;
  // Where FieldData reads: the own area, or a viewed row.
  const uint8_t* read_data_ = nullptr;
  uint32_t read_capacity_ = 0;
  const uint8_t* wanted_ = nullptr;
  const CTableDef* table_;
};

// The WITH conditions on the buffer's row: IS NULL and IS NOT NULL by presence,
// the others fail without a value and else ask the field's definition.
bool MatchesConditions(const CTableRecordBuffer& buffer, const std::vector<CFieldCondition>& conditions);
// One of them on the field's value at `data` (present), the condition's field set.
inline bool MatchesPresentValue(const uint8_t* data, const CFieldCondition& condition) {
  if (condition.kind == kCondIsNull) return false;
  if (condition.kind == kCondIsNotNull) return true;
  return condition.field->MatchesCondition(data, condition);
}
// One of them on the buffer's row.
inline bool MatchesCondition(const CTableRecordBuffer& buffer, const CFieldCondition& condition) {
  const uint8_t* data = condition.field == nullptr ? nullptr : buffer.FieldData(condition.field->Index);
  if (data == nullptr) return condition.kind == kCondIsNull;
  return MatchesPresentValue(data, condition);
}

}  // namespace Zantor::Sql
