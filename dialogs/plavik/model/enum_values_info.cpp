#include "dialogs/plavik/model/enum_values_info.h"

#include <limits>
#include <vector>

#include "dialogs/common/enumerated_records.h"
#include "dialogs/plavik/model/conversion_exception.h"

namespace PlxPLC {

namespace {

char16_t FoldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool EqualFoldingAscii(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

// The entries of one type: from the first key of the type to the first of the next.
template <class Each>
void ForEachOfType(const TPlavikPlcEnumValuesInfo::Map& values, uint32_t type, Each each) {
  for (auto it = values.lower_bound({type, std::numeric_limits<int32_t>::min()}); it != values.end() && it->first.first == type; ++it) {
    if (each(*it)) return;
  }
}

}  // namespace

TPlavikPlcEnumValuesInfo::TPlavikPlcEnumValuesInfo() {
  // Selector 0 and type 0: the values of all types.
  const std::vector<TPlavikEnumPlainInfo> records = EnumeratedRecords<TPlavikEnumPlainInfo>(
      Plavik_Action_GetNumberOfEnumValues(0, 0), [](TPlavikEnumPlainInfo* records, uint32_t capacity) {
        return Plavik_Action_EnumerateEnumValues(records, static_cast<int32_t>(capacity), 0, 0);
      });
  for (const auto& record : records) {
    values_.try_emplace(Key(static_cast<uint32_t>(record.EnumType), record.Value), record);
  }
}

const std::u16string& TPlavikPlcEnumValuesInfo::GetText(uint32_t type, int32_t value) const {
  const auto it = values_.find(Key(type, value));
  return it != values_.end() ? it->second.PlainName : empty_;
}

int32_t TPlavikPlcEnumValuesInfo::GetValue(uint32_t type, const std::u16string& text) const {
  int32_t found = 0;
  bool matched = false;
  ForEachOfType(values_, type, [&](const Map::value_type& entry) {
    matched = EqualFoldingAscii(entry.second.PlainName, text);
    if (matched) found = entry.first.second;
    return matched;
  });
  if (matched) return found;
  TPlavikPlcConversionException refusal;
  refusal.ValueType = 0;
  refusal.EnumType = static_cast<int32_t>(type);
  refusal.Text = text;
  refusal.AllowedValues = PlainNames(type);
  throw refusal;
}

std::vector<std::u16string> TPlavikPlcEnumValuesInfo::PlainNames(uint32_t type) const {
  std::vector<std::u16string> names;
  ForEachOfType(values_, type, [&](const Map::value_type& entry) {
    names.push_back(entry.second.PlainName);
    return false;
  });
  return names;
}

}  // namespace PlxPLC
