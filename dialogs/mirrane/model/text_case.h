// Texts compared without regard to letter case.
#pragma once

#include <string>
#include <string_view>

namespace MrvPLC {

// Each UTF-16 unit by the simple upper-case mapping of the C.UTF-8 locale;
// surrogates stay as they are.
std::u16string UpperCaseText(std::u16string_view text);

}  // namespace MrvPLC
