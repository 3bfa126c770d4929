#pragma once

#include <string_view>

// Equality of UTF-16 texts without regard to letter case, folded by the
// process's current locale (towlower and towupper of the C library: the "C"
// locale folds ASCII letters only, a UTF-8 locale every letter).

namespace Zantor::Text {

// Texts of different lengths are unequal without being looked at. A lone
// surrogate in a compared text raises SystemException 87 "CompareString".
bool EqualW(std::u16string_view a, std::u16string_view b);
// Zero-terminated; null counts as empty.
bool EqualW(const char16_t* a, const char16_t* b);

}  // namespace Zantor::Text
