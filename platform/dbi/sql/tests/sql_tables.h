#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include "platform/dbi/sql/stack_program.h"
#include "platform/dbi/sql/table_cursor.h"
#include "platform/dbi/sql/table_def.h"

namespace Zantor::Sql {

// A table for the tests: the row search is not needed here.
class TestTable : public CTableDef {
 public:
  explicit TestTable(std::string_view name) : CTableDef(name) {}
  bool Move(int32_t, int64_t&, bool&, CSQLStatement&, CTableCursor&) override { return false; }
  bool Locate(const int64_t*, bool&, int64_t&, bool, CSQLStatement&, CTableCursor&) override { return false; }
};

// A field source that counts the reads of each field.
class CountingSource : public CFieldSource {
 public:
  explicit CountingSource(const CFieldSource& inner) : inner_(inner) {}
  bool FieldValue(uint32_t field_id, const uint8_t** address, bool* no_row) const override {
    ++reads[field_id];
    return inner_.FieldValue(field_id, address, no_row);
  }
  mutable std::map<uint32_t, int> reads;

 private:
  const CFieldSource& inner_;
};

// A stored value of a record (unaligned).
template <typename T>
T Read(const uint8_t* data) {
  T value;
  std::memcpy(&value, data, sizeof(value));
  return value;
}

// The units of a stored STRING value.
inline std::u16string ReadText(const uint8_t* data) {
  std::u16string text(Read<uint16_t>(data), u'\0');
  std::memcpy(text.data(), data + sizeof(uint16_t), text.size() * sizeof(char16_t));
  return text;
}

}  // namespace Zantor::Sql
