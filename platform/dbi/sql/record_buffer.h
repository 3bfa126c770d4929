#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/dbi/backup/blob_desc.h"
#include "platform/dbi/sql/field_condition.h"

// One row of a table: per field an offset into a byte area (0xFFFFFFFF: no
// value). Values are appended unaligned in the stored forms of field_def.h;
// a row stays at most 8 MiB.

namespace Zantor::Sql {

class CTableDef;

class CTableRecordBuffer {
 public:
  static constexpr uint32_t kAbsent = 0xFFFFFFFF;
  static constexpr uint32_t kInitialSize = 8192;
  static constexpr uint32_t kMaxRowSize = 8388608;
  static constexpr size_t kMaxCount = 65535;  // string units, vector elements

  explicit CTableRecordBuffer(const CTableDef* table);
  CTableRecordBuffer(const CTableRecordBuffer&) = delete;
  CTableRecordBuffer& operator=(const CTableRecordBuffer&) = delete;
  ~CTableRecordBuffer();

  // The field's value, or null when it is absent.
  const uint8_t* FieldData(int32_t field_index) const;
  void NewRow();
  // The other buffer's row (fields beyond this table's count are left out).
  void Assign(const CTableRecordBuffer& other);

  bool SetBool(int32_t field_index, bool value);
  bool SetUInt8(int32_t field_index, uint8_t value);
  bool SetUInt16(int32_t field_index, uint16_t value);
  bool SetUInt32(int32_t field_index, uint32_t value);
  bool SetInt32(int32_t field_index, int32_t value);
  bool SetInt64(int32_t field_index, int64_t value);
  bool SetDouble(int32_t field_index, double value);
  // UTC milliseconds since 1601 (48 bits) and the bias in minutes.
  bool SetDateTime(int32_t field_index, uint64_t utc_milliseconds, int16_t bias);
  bool SetString(int32_t field_index, std::u16string_view value);
  bool SetStringUtf8(int32_t field_index, std::string_view value);
  bool SetVector(int32_t field_index, std::span<const int64_t> value);
  bool SetBlob(int32_t field_index, const TZbkBlobDesc& value);
  bool SetBlob(int32_t field_index, const TCardBlobDesc& value);

  // Room for a value of `size` bytes for the field, its offset recorded; the
  // area grows by the payload size as the setters do. Null when the index is
  // outside the row or the row would pass kMaxRowSize (nothing changes).
  uint8_t* AppendValue(int32_t field_index, size_t size, size_t payload_size);

  const std::vector<uint32_t>& Offsets() const { return offsets_; }
  std::vector<uint32_t>& Offsets() { return offsets_; }
  uint32_t Capacity() const { return capacity_; }
  uint32_t Used() const { return static_cast<uint32_t>(write_ - data_); }
  const CTableDef* Table() const { return table_; }

 private:
  // Appends head, payload and tail as one value; growth is sized by the payload.
  bool Append(int32_t field_index, const void* head, size_t head_size, const void* payload, size_t payload_size,
              size_t tail_size);
  void Reserve(size_t payload_size);

  std::vector<uint32_t> offsets_;
  uint8_t* data_ = nullptr;
  uint8_t* write_ = nullptr;
  uint32_t capacity_ = 0;
  const CTableDef* table_;
};

// The WITH conditions on the buffer's row: IS NULL and IS NOT NULL by presence,
// the others fail without a value and else ask the field's definition.
bool MatchesConditions(const CTableRecordBuffer& buffer, const std::vector<CFieldCondition>& conditions);

}  // namespace Zantor::Sql
