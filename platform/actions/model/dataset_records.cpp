#include "platform/actions/model/dataset_records.h"

#include <utility>

#include "compat/com/com.h"
#include "platform/actions/model/bstr.h"

namespace PlxPLC {

namespace {

BSTR CopyName(BSTR name) { return name ? NewBstr(BstrView(name)) : nullptr; }

}  // namespace

bool DataSetRecordEquals(const TPlcDataSetRecord& a, const TPlcDataSetRecord& b) {
  return a.value1 == b.value1 && a.value2 == b.value2 && a.value3 == b.value3 && a.value4 == b.value4 &&
         a.value5 == b.value5 && BstrView(a.name) == BstrView(b.name);
}

bool DataSetRecordsDiffer(const TPlcDataSetRecord* a, size_t count_a, const TPlcDataSetRecord* b, size_t count_b) {
  if (count_a != count_b) return true;
  for (size_t i = 0; i < count_a; ++i) {
    if (!DataSetRecordEquals(a[i], b[i])) return true;
  }
  return false;
}

TPlxDataSetRecords::TPlxDataSetRecords(const TPlxDataSetRecords& other) { *this = other; }

TPlxDataSetRecords::TPlxDataSetRecords(TPlxDataSetRecords&& other) noexcept
    : records_(std::exchange(other.records_, {})) {}

TPlxDataSetRecords& TPlxDataSetRecords::operator=(const TPlxDataSetRecords& other) {
  if (this == &other) return *this;
  std::vector<TPlcDataSetRecord> copy;
  copy.reserve(other.records_.size());
  try {
    for (const TPlcDataSetRecord& record : other.records_) {
      copy.push_back(record);
      copy.back().name = CopyName(record.name);
    }
  } catch (...) {
    for (TPlcDataSetRecord& record : copy) SysFreeString(record.name);
    throw;
  }
  Clear();
  records_ = std::move(copy);
  return *this;
}

TPlxDataSetRecords& TPlxDataSetRecords::operator=(TPlxDataSetRecords&& other) noexcept {
  if (this != &other) {
    Clear();
    records_ = std::exchange(other.records_, {});
  }
  return *this;
}

TPlxDataSetRecords::~TPlxDataSetRecords() { Clear(); }

void TPlxDataSetRecords::Add(int16_t value1, int16_t value2, int16_t value3, int16_t value4, int32_t value5,
                             const char16_t* name) {
  records_.reserve(records_.size() + 1);
  records_.push_back({value1, value2, value3, value4, value5, name ? NewBstr(name) : nullptr});
}

void TPlxDataSetRecords::Add(int16_t value1, int16_t value2, int16_t value3, int16_t value4, int32_t value5,
                             std::u16string_view name) {
  records_.reserve(records_.size() + 1);
  records_.push_back({value1, value2, value3, value4, value5, NewBstr(name)});
}

void TPlxDataSetRecords::Clear() {
  for (TPlcDataSetRecord& record : records_) SysFreeString(record.name);
  records_.clear();
}

}  // namespace PlxPLC
