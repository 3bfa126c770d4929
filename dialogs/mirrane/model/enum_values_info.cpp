#include "dialogs/mirrane/model/enum_values_info.h"

#include <limits>

#include "dialogs/mirrane/model/conversion_exception.h"
#include "dialogs/mirrane/model/plain_records.h"
#include "dialogs/mirrane/model/text_case.h"

namespace MrvPLC {

namespace {

std::vector<TMrvEnumPlainInfo> EnumerateValues() {
  return EnumeratedRecords<TMrvEnumPlainInfo>(
      MrvAct_GetNumberOfEnumValues(MRVPARAM_ALL_TYPES),
      [](TMrvEnumPlainInfo* records, uint32_t n) { return MrvAct_EnumerateEnumValues(records, n, MRVPARAM_ALL_TYPES); });
}

}  // namespace

TPlcEnumValuesInfo::TPlcEnumValuesInfo() : TPlcEnumValuesInfo(EnumerateValues()) {}

TPlcEnumValuesInfo::TPlcEnumValuesInfo(const std::vector<TMrvEnumPlainInfo>& records) {
  for (const TMrvEnumPlainInfo& record : records) {
    values_.try_emplace(Key(record.ParameterType, record.Value), record);
  }
}

const std::u16string& TPlcEnumValuesInfo::GetText(int32_t type, int32_t value) const {
  const auto found = values_.find(Key(type, value));
  return found != values_.end() ? found->second.displayName : emptyText_;
}

int32_t TPlcEnumValuesInfo::GetValue(int32_t type, const std::u16string& text) const {
  const std::u16string wanted = UpperCaseText(text);
  const auto first = values_.lower_bound(Key(type, std::numeric_limits<int32_t>::min()));
  for (auto it = first; it != values_.end() && it->first.first == type; ++it) {
    if (UpperCaseText(it->second.displayName) == wanted) return it->first.second;
  }
  throw TPlcConversionException(type, text, DisplayNames(type));
}

std::vector<std::u16string> TPlcEnumValuesInfo::DisplayNames(int32_t type) const {
  std::vector<std::u16string> names;
  const auto first = values_.lower_bound(Key(type, std::numeric_limits<int32_t>::min()));
  for (auto it = first; it != values_.end() && it->first.first == type; ++it) names.push_back(it->second.displayName);
  return names;
}

}  // namespace MrvPLC
