// Texts compared without regard to letter case: each UTF-16 unit by the
// simple upper-case mapping of the C.UTF-8 locale (ASCII letters only where
// that locale is missing); surrogates stay as they are.
#pragma once

#include <string>
#include <string_view>

std::u16string UpperCaseText(std::u16string_view text);

bool SameTextNoCase(std::u16string_view a, std::u16string_view b);
// The same for UTF-8 texts (captions), compared in their UTF-16 form.
bool SameTextNoCase(std::string_view a, std::string_view b);
