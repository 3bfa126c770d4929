#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/actions/include/plx_actions.h"

// The records of a DataSet value as one contiguous array that owns its names.

namespace PlxPLC {

// Same fields and names (code unit by code unit; a null name counts as empty).
bool DataSetRecordEquals(const TPlcDataSetRecord& a, const TPlcDataSetRecord& b);
// True when the arrays differ in length or in any record, in order.
bool DataSetRecordsDiffer(const TPlcDataSetRecord* a, size_t count_a, const TPlcDataSetRecord* b, size_t count_b);

class TPlxDataSetRecords {
 public:
  TPlxDataSetRecords() = default;
  TPlxDataSetRecords(const TPlxDataSetRecords& other);
  TPlxDataSetRecords(TPlxDataSetRecords&& other) noexcept;
  TPlxDataSetRecords& operator=(const TPlxDataSetRecords& other);
  TPlxDataSetRecords& operator=(TPlxDataSetRecords&& other) noexcept;
  ~TPlxDataSetRecords();

  // Copies the name; a null name stays null.
  void Add(int16_t value1, int16_t value2, int16_t value3, int16_t value4, int32_t value5, const char16_t* name);
  void Add(int16_t value1, int16_t value2, int16_t value3, int16_t value4, int32_t value5, std::u16string_view name);
  void Clear();

  const TPlcDataSetRecord* Data() const { return records_.data(); }
  size_t Count() const { return records_.size(); }
  const TPlcDataSetRecord& operator[](size_t index) const { return records_[index]; }

  bool operator==(const TPlxDataSetRecords& other) const {
    return !DataSetRecordsDiffer(Data(), Count(), other.Data(), other.Count());
  }

 private:
  std::vector<TPlcDataSetRecord> records_;
};

}  // namespace PlxPLC
