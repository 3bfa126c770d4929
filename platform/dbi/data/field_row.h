#pragma once

#include <cstddef>
#include <cstdint>

// One row of field values handed to a record encoder, whether fetched from a
// server or built locally. A value is in the data-packet row encoding of its
// column's type (a 64-bit integer as 8 bytes; a text as a uint32 unit count,
// the UTF-16 units and a zero unit); null for NULL.
class TDBIFieldRow {
 public:
  virtual ~TDBIFieldRow() = default;
  virtual size_t FieldCount() const = 0;
  virtual const uint8_t* FieldValue(size_t index) const = 0;
};
