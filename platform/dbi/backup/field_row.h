#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "framework/base/buffer.h"
#include "framework/base/reference.h"
#include "platform/dbi/data/field_row.h"
#include "platform/dbi/data/record_number.h"
#include "platform/dbi/sql/record_buffer.h"

// A single row built in a pooled buffer in the data-packet row encoding: per
// present field its uint16 field number and value, closed by 0xFFFF. The
// offsets give each column's value (none: NULL).
class TBufferedFieldRow : public Zantor::ReferenceBaseClass<Zantor::VirtualReferenceCountBaseClass>,
                          public TDBIFieldRow {
 public:
  using PtrType = Zantor::ReferencePointer<TBufferedFieldRow>;
  static constexpr uint32_t kNull = 0xFFFFFFFF;
  static constexpr uint16_t kEndOfRow = 0xFFFF;

  explicit TBufferedFieldRow(size_t column_count);

  // Each appends one field; a column outside the row is ignored.
  void AddInt64(size_t column, uint16_t field_number, int64_t value);
  void AddText(size_t column, uint16_t field_number, std::u16string_view text);
  void Close();

  size_t FieldCount() const override { return offsets_.size(); }
  const uint8_t* FieldValue(size_t index) const override;
  const Zantor::Buffer& Encoded() const { return *buffer_; }

 private:
  Zantor::Buffer::PtrType buffer_;
  std::vector<uint32_t> offsets_;
};

// The row setters the conversions of stored records use besides the record
// buffer's own. Each answers false for a column at or past the row's columns
// and when the value would pass the row's 8 MiB (the column stays NULL), and
// true without work for a column the row does not want.
namespace BackupRow {

// A uint16 count, at most 65535 UTF-16 units as they are (unaligned) and a
// zero unit.
bool SetText(Zantor::Sql::CTableRecordBuffer& row, int32_t column, const void* units, size_t count);
// At most 65535 bytes of UTF-8, converted (invalid sequences become U+FFFD).
bool SetUtf8Text(Zantor::Sql::CTableRecordBuffer& row, int32_t column, const char* bytes, size_t count);
// A uint32 count and the 8-byte elements (unaligned); at most 65535 of them.
bool SetVector(Zantor::Sql::CTableRecordBuffer& row, int32_t column, const void* elements, size_t count);
// At most 65534 elements, then `last`.
bool SetVectorPlus(Zantor::Sql::CTableRecordBuffer& row, int32_t column, const void* elements, size_t count,
                   int64_t last);
// 6-byte IDs (unaligned) widened without sign.
bool SetId48Vector(Zantor::Sql::CTableRecordBuffer& row, int32_t column, const void* ids, size_t count);
bool SetId48VectorPlus(Zantor::Sql::CTableRecordBuffer& row, int32_t column, const void* ids, size_t count,
                       int64_t last);

}  // namespace BackupRow
