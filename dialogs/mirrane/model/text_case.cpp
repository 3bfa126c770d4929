#include "dialogs/mirrane/model/text_case.h"

#include <locale.h>
#include <wctype.h>

namespace MrvPLC {

namespace {

bool IsSurrogate(wint_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

}  // namespace

std::u16string UpperCaseText(std::u16string_view text) {
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  std::u16string upper(text);
  for (char16_t& unit : upper) {
    if (unit >= u'a' && unit <= u'z') {
      unit = static_cast<char16_t>(unit - u'a' + u'A');
    } else if (unit >= 0x80 && !IsSurrogate(unit) && utf8 != static_cast<locale_t>(nullptr)) {
      const wint_t mapped = towupper_l(unit, utf8);
      if (mapped <= 0xFFFF && !IsSurrogate(mapped)) unit = static_cast<char16_t>(mapped);
    }
  }
  return upper;
}

}  // namespace MrvPLC
