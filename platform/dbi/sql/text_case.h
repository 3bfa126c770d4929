#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The engine's upper-casing: names of tables and fields by ASCII rules, string
// values per UTF-16 unit by the Unicode simple mapping (surrogates unchanged).
// Counts above 65535 are clipped with a debug line.

namespace Zantor::Sql {

std::string UpperName(std::string_view name);
std::u16string UpperText(std::u16string_view text);
// The unit UpperText makes of `unit`.
inline char16_t UpperUnit(char16_t unit);
char16_t UpperWideUnit(char16_t unit);  // units from 0x80 up
// `count` limited to 65535; a larger one is reported to the debug output.
size_t ClipCount(size_t count);

inline char16_t UpperUnit(char16_t unit) {
  if (unit < 0x80) return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - u'a' + u'A') : unit;
  return UpperWideUnit(unit);
}

}  // namespace Zantor::Sql
