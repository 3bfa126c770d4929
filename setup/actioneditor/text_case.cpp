/*
 * Maps UTF-16 text to upper case one unit at a time, and compares two texts by mapping their units
 * pairwise. UTF-8 input is converted first and then takes the same path.
 */
#include "setup/actioneditor/text_case.h"

#include <locale.h>
#include <wctype.h>

#include "dialogs/common/utf_text.h"

namespace {

bool IsSurrogate(wint_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

char16_t UpperCaseUnit(char16_t unit) {
  // Created on the first call and kept for later ones; if it is null, only a to z are mapped.
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (unit >= u'a' && unit <= u'z') return static_cast<char16_t>(unit - u'a' + u'A');
  if (unit < 0x80 || IsSurrogate(unit) || utf8 == static_cast<locale_t>(nullptr)) return unit;
  const wint_t mapped = towupper_l(unit, utf8);
  // Keeps the result to one unit, so a text never changes length.
  return mapped <= 0xFFFF && !IsSurrogate(mapped) ? static_cast<char16_t>(mapped) : unit;
}

}  // namespace

std::u16string UpperCaseText(std::u16string_view text) {
  std::u16string upper(text);
  for (char16_t& unit : upper) unit = UpperCaseUnit(unit);
  return upper;
}

bool SameTextNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperCaseUnit(a[i]) != UpperCaseUnit(b[i])) return false;
  }
  return true;
}

bool SameTextNoCase(std::string_view a, std::string_view b) { return SameTextNoCase(Utf8ToUtf16(a), Utf8ToUtf16(b)); }
