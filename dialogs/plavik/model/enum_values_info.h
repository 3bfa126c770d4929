// The display texts of the catalogue's enumeration values, Bool's two values
// (type code 1) among them, through which Bool and enumerated parameters are
// shown, read back and offered in pick lists.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "dialogs/plavik/model/name_strings.h"

namespace PlxPLC {

class TPlavikPlcEnumValuesInfo {
 public:
  // (type code, value): by type code as unsigned, then by value as signed.
  using Key = std::pair<uint32_t, int32_t>;
  using Map = std::map<Key, TPlcNameStrings>;

  // Every value of every type from the action library; of a key the library
  // lists twice the first record is kept.
  TPlavikPlcEnumValuesInfo();

  // The display name of the value, or the empty text.
  const std::u16string& GetText(uint32_t type, int32_t value) const;
  // The smallest value of the type whose display name equals the text, ASCII
  // letters compared without regard to case. Else throws
  // TPlavikPlcConversionException (value type 0, the type, the text, the
  // type's display names by ascending value).
  int32_t GetValue(uint32_t type, const std::u16string& text) const;
  // The display names of the type's values by ascending value.
  std::vector<std::u16string> PlainNames(uint32_t type) const;

  // In key order: the values of one type together, ascending.
  Map::const_iterator begin() const { return values_.begin(); }
  Map::const_iterator end() const { return values_.end(); }
  size_t size() const { return values_.size(); }

 private:
  Map values_;
  std::u16string empty_;
};

}  // namespace PlxPLC
