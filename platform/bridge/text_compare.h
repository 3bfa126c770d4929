#pragma once

#include <string>
#include <string_view>

// The comparison of the connection list's texts without regard to case: a
// text of fewer bytes sorts first, so texts of different byte length are never
// equal; texts of equal length compare character by character after lower-case
// mapping in "C.UTF-8" (ASCII letters only where that locale is missing). A
// text of equal length that is not UTF-8 raises Plx::SystemException naming
// "CompareString".

namespace Plx {

// Below, equal to or above 0 as a sorts before, with or after b.
int CompareNoCase(std::string_view a, std::string_view b);

inline bool EqualNoCase(std::string_view a, std::string_view b) { return CompareNoCase(a, b) == 0; }

struct NoCaseLess {
  bool operator()(const std::string& a, const std::string& b) const { return CompareNoCase(a, b) < 0; }
};

}  // namespace Plx
