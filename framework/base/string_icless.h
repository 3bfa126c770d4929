#pragma once

#include <string>
#include <string_view>

// Name order of the condition engine and its neighbours: ASCII letters compare
// without regard to case, every other byte (or UTF-16 unit) by its value.

namespace Zantor {

// <0, 0 or >0.
int CompareTextICase(std::string_view a, std::string_view b);
int CompareTextICase(std::u16string_view a, std::u16string_view b);

// Same length and equal without regard to case.
inline bool TextEqualsICase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareTextICase(a, b) == 0;
}

struct TStringICLess {
  bool operator()(std::string_view a, std::string_view b) const { return CompareTextICase(a, b) < 0; }
  using is_transparent = void;
};

}  // namespace Zantor
