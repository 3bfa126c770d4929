#include "framework/base/string_icless.h"

#include <type_traits>

namespace Zantor {
namespace {

template <class Unit>
unsigned FoldUnit(Unit unit) {
  const unsigned value = static_cast<std::make_unsigned_t<Unit>>(unit);
  return value >= 'A' && value <= 'Z' ? value + ('a' - 'A') : value;
}

template <class View>
int CompareFolded(View a, View b) {
  const size_t common = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < common; ++i) {
    const unsigned x = FoldUnit(a[i]);
    const unsigned y = FoldUnit(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace

int CompareTextICase(std::string_view a, std::string_view b) { return CompareFolded(a, b); }

int CompareTextICase(std::u16string_view a, std::u16string_view b) { return CompareFolded(a, b); }

}  // namespace Zantor
