#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "framework/base/buffer.h"
#include "platform/dbi/sql/bookmark.h"

// The rows of a result buffer. All integers little-endian:
//   uint8  answer flag: 1 rows follow; 0 the far end's error record follows
//          (read by whoever completes the transfer, before ReadPacket)
//   int32  status: 0 on a row, 1 at the beginning, 2 at the end, 3 a locate
//          found no row, 0x7FFFFFFF aborted
//   int32  record count, then per record:
//     bookmark  24-byte header (int32 table count n first), n x 12 bytes
//     entries   uint16 field index, then the value bytes of that field's type
//     uint16    0xFFFF
// A field without an entry is NULL. A Blob or Int64Vector header holds the
// absolute position of its data in the buffer; reading rewrites it to the
// distance from the header's end ({0, 0}: empty).

using Zantor::Sql::TPlxBookmark;
using Zantor::Sql::TSQLBookmark;

class TPlxSQLFieldDefs;

// One row: its bookmark (pointing into the result buffer) and one value
// reference per field, null for NULL.
struct TPlxRecord {
  TPlxBookmark Bookmark;
  std::span<const uint8_t* const> Values;
};

// The rows of one result, in order, read with the field types they were read
// with.
class TPlxRecordList {
 public:
  size_t Count() const { return bookmarks_.size(); }
  size_t FieldCount() const { return types_.size(); }
  int32_t FieldType(size_t field) const { return types_[field]; }
  // Unchecked.
  TPlxRecord At(size_t index) const;
  void Clear();

 private:
  friend void ReadPacket(int32_t& status, TPlxRecordList& records, Zantor::Buffer& buffer,
                         const TPlxSQLFieldDefs& fields);

  std::vector<int32_t> types_;
  std::vector<TPlxBookmark> bookmarks_;
  std::vector<const uint8_t*> values_;  // FieldCount() per record
};

// Reads the status and the records at the buffer's read position (the answer
// flag already read) into `records`, which is cleared first. Records are added
// as they are read: a failure raises and leaves the complete records before
// it. A short buffer raises "read failed - not enough bytes in buffer".
void ReadPacket(int32_t& status, TPlxRecordList& records, Zantor::Buffer& buffer, const TPlxSQLFieldDefs& fields);
// One record's entries up to and including 0xFFFF into `values` (one slot per
// field type); an index beyond them raises EDBI "ReadFieldsOnly: FieldIndex
// invalid." (code 7).
void ReadFieldsOnly(std::span<const uint8_t*> values, std::span<const int32_t> types, Zantor::Buffer& buffer);
// One value of the type at the read position: `value` points at it in the
// buffer. An unknown type nulls `value` and raises the mismatch error
// ("ReadFieldData").
void ReadFieldData(const uint8_t*& value, Zantor::Buffer& buffer, int32_t type);

// The data of a Blob or Int64Vector value as read (null for an empty one) and
// its size in bytes.
struct TPlxValueData {
  const uint8_t* Data = nullptr;
  size_t Size = 0;
};
TPlxValueData BlobData(const uint8_t* value);
TPlxValueData VectorData(const uint8_t* value);
// The units of a String value (little-endian, unaligned) and their count.
TPlxValueData StringUnits(const uint8_t* value);
