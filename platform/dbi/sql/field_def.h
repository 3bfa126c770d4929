#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/dbi/backup/blob_desc.h"
#include "platform/dbi/sql/field_condition.h"
#include "platform/dbi/sql/field_match.h"
#include "platform/dbi/sql/vocabulary.h"

// Field definitions: a column of a table, and the test of a WITH condition on
// the column's stored data.
//
// Stored data: STRING is a uint16 count n, n UTF-16 units and a zero unit;
// DATETIME is 8 bytes, UTC milliseconds since 1601 in the low 48 bits and a
// signed bias in minutes (local = UTC - bias) in the high 16; VECTOR is a
// uint32 count and that many int64; BLOB a 24-byte descriptor; the others
// their natural width. Nothing is aligned.

namespace Zantor::Sql {

class CTableDef;

class CFieldDef {
 public:
  // Id and Index stay -1 until the table set registers the field.
  CFieldDef(CTableDef* table, std::string_view name, int32_t type, int32_t non_key, int32_t max_length,
            int32_t is_xml, bool hidden);
  CFieldDef(const CFieldDef&) = delete;
  CFieldDef& operator=(const CFieldDef&) = delete;

  virtual bool MatchesCondition(const uint8_t* data, const CFieldCondition& condition) const = 0;
  virtual ~CFieldDef();

  int32_t Id = -1;  // table index << 16 | field index
  int32_t Index = -1;
  CTableDef* Table;
  std::string Name;
  int32_t Type;
  int32_t NonKey;  // 0 primary key, 1 ordinary, 0x7FFFFFFF never tested by the table
  int32_t IsXml;
  int32_t MaxLength;
  bool Hidden;
};

inline bool MatchesInt64(int64_t value, const CFieldCondition& condition) {
  return MatchesValue(value, condition);
}
inline bool MatchesDouble(double value, const CFieldCondition& condition) {
  return MatchesValue(value, condition);
}

template <typename T, int32_t kType>
class CSimpleFieldDef : public CFieldDef {
 public:
  CSimpleFieldDef(CTableDef* table, std::string_view name, int32_t non_key = 1, bool hidden = false)
      : CFieldDef(table, name, kType, non_key, 0, 0, hidden) {}

  bool MatchesCondition(const uint8_t* data, const CFieldCondition& condition) const override {
    if constexpr (std::is_same_v<T, bool>) {
      return MatchesValue(data[0] != 0, condition);
    } else {
      T value;
      std::memcpy(&value, data, sizeof(value));
      // FLOAT compares as a double.
      using Compared = std::conditional_t<std::is_same_v<T, float>, double, T>;
      return MatchesValue(Compared(value), condition);
    }
  }
};

using CBoolFieldDef = CSimpleFieldDef<bool, kTypeBool>;
using CUInt8FieldDef = CSimpleFieldDef<uint8_t, kTypeUInt8>;
using CUInt16FieldDef = CSimpleFieldDef<uint16_t, kTypeUInt16>;
using CUInt32FieldDef = CSimpleFieldDef<uint32_t, kTypeUInt32>;
using CInt32FieldDef = CSimpleFieldDef<int32_t, kTypeInt32>;
using CInt64FieldDef = CSimpleFieldDef<int64_t, kTypeInt64>;
using CDoubleFieldDef = CSimpleFieldDef<double, kTypeDouble>;

class CStringFieldDef : public CFieldDef {
 public:
  CStringFieldDef(CTableDef* table, std::string_view name, int32_t max_length, int32_t is_xml = 0,
                  int32_t non_key = 1, bool hidden = false)
      : CFieldDef(table, name, kTypeString, non_key, max_length, is_xml, hidden) {}
  bool MatchesCondition(const uint8_t* data, const CFieldCondition& condition) const override;
};

class CDateTimeFieldDef : public CFieldDef {
 public:
  CDateTimeFieldDef(CTableDef* table, std::string_view name, int32_t non_key = 1, bool hidden = false)
      : CFieldDef(table, name, kTypeDateTime, non_key, 0, 0, hidden) {}
  bool MatchesCondition(const uint8_t* data, const CFieldCondition& condition) const override;
  // The stored value as a file time: UTC under `gmt`, else local time.
  static int64_t FileTime(const uint8_t* data, bool gmt) {
    uint64_t stored;
    std::memcpy(&stored, data, sizeof(stored));
    const int64_t milliseconds = static_cast<int64_t>(stored & 0xFFFFFFFFFFFFull);
    const int64_t bias = static_cast<int16_t>(stored >> 48);
    return gmt ? milliseconds * 10000 : (milliseconds - bias * 60000) * 10000;
  }
};

template <typename TBlobDesc>
class CBlobFieldDef : public CFieldDef {
 public:
  static_assert(sizeof(TBlobDesc) == 24);
  CBlobFieldDef(CTableDef* table, std::string_view name, bool hidden = false)
      : CFieldDef(table, name, kTypeBlob, 0x7FFFFFFF, 0, 0, hidden) {}
  bool MatchesCondition(const uint8_t*, const CFieldCondition&) const override { return true; }
};

template <typename T, int32_t kType>
class CVectorFieldDef : public CFieldDef {
 public:
  CVectorFieldDef(CTableDef* table, std::string_view name, int32_t non_key = 1, bool hidden = false)
      : CFieldDef(table, name, kType, non_key, 0, 0, hidden) {}
  bool MatchesCondition(const uint8_t* data, const CFieldCondition& condition) const override;
};

using CInt64VectorFieldDef = CVectorFieldDef<int64_t, kTypeVector>;

extern template class CVectorFieldDef<int64_t, kTypeVector>;

// A new definition of the class for the type code (BLOB with the descriptor
// TBlobDesc); null for a type without one (INT16, FLOAT, unknown codes).
template <typename TBlobDesc>
CFieldDef* NewFieldDef(CTableDef* table, std::string_view name, int32_t type, int32_t non_key, int32_t max_length,
                       int32_t is_xml, bool hidden);

extern template CFieldDef* NewFieldDef<TZbkBlobDesc>(CTableDef*, std::string_view, int32_t, int32_t, int32_t, int32_t,
                                                     bool);
extern template CFieldDef* NewFieldDef<TCardBlobDesc>(CTableDef*, std::string_view, int32_t, int32_t, int32_t,
                                                      int32_t, bool);

}  // namespace Zantor::Sql
