// The display texts of every enumeration value (Bool, type 5, among them),
// from MrvActions, by (type, value) in ascending order.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "dialogs/mirrane/model/name_strings.h"

namespace MrvPLC {

class TPlcEnumValuesInfo {
 public:
  using Key = std::pair<int32_t, int32_t>;  // (type, value)

  // Every value of every type; of two records with one key the first stays.
  TPlcEnumValuesInfo();
  // The same from records already enumerated.
  explicit TPlcEnumValuesInfo(const std::vector<TMrvEnumPlainInfo>& records);

  // The display name, or the empty text for a key the map lacks. Refers to
  // text that this object holds.
  const std::u16string& GetText(int32_t type, int32_t value) const;
  // The value of the first entry of the type (in key order) whose display
  // name equals text without regard to letter case. Throws
  // TPlcConversionException with the type's display names otherwise.
  int32_t GetValue(int32_t type, const std::u16string& text) const;
  // The display names of one type in ascending value order.
  std::vector<std::u16string> DisplayNames(int32_t type) const;

  const std::map<Key, TPlcNameStrings>& Values() const { return values_; }

 private:
  std::map<Key, TPlcNameStrings> values_;
  std::u16string emptyText_;
};

}  // namespace MrvPLC
