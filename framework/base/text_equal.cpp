#include "framework/base/text_equal.h"

#include <cstdint>
#include <cwctype>

#include "framework/base/exception.h"

namespace Zantor::Text {

namespace {

constexpr uint32_t kErrorInvalidParameter = 87;

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The code point at *position, which moves past it.
char32_t NextCodePoint(std::u16string_view text, size_t* position) {
  const char16_t unit = text[(*position)++];
  if (IsLowSurrogate(unit)) ThrowSystemError(kErrorInvalidParameter, "CompareString");
  if (!IsHighSurrogate(unit)) return unit;
  if (*position == text.size() || !IsLowSurrogate(text[*position])) {
    ThrowSystemError(kErrorInvalidParameter, "CompareString");
  }
  const char16_t low = text[(*position)++];
  return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (low - 0xDC00);
}

bool SameLetter(char32_t a, char32_t b) {
  if (a == b) return true;
  const auto wa = static_cast<wint_t>(a);
  const auto wb = static_cast<wint_t>(b);
  return std::towlower(wa) == std::towlower(wb) || std::towupper(wa) == std::towupper(wb);
}

std::u16string_view View(const char16_t* text) {
  return text == nullptr ? std::u16string_view() : std::u16string_view(text);
}

}  // namespace

bool EqualW(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  size_t pa = 0;
  size_t pb = 0;
  bool equal = true;
  // Both texts are walked to their ends, so a bad unit raises wherever it is.
  while (pa < a.size() || pb < b.size()) {
    if (pa == a.size() || pb == b.size()) {
      equal = false;
      if (pa < a.size()) NextCodePoint(a, &pa);
      if (pb < b.size()) NextCodePoint(b, &pb);
      continue;
    }
    const char32_t ca = NextCodePoint(a, &pa);
    const char32_t cb = NextCodePoint(b, &pb);
    if (!SameLetter(ca, cb)) equal = false;
  }
  return equal;
}

bool EqualW(const char16_t* a, const char16_t* b) { return EqualW(View(a), View(b)); }

}  // namespace Zantor::Text
