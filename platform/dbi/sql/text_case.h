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
// `count` limited to 65535; a larger one is reported to the debug output.
size_t ClipCount(size_t count);

}  // namespace Zantor::Sql
