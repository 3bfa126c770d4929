#include "platform/dbi/sql/text_case.h"

#include <locale.h>
#include <wctype.h>

#include "framework/base/debug_out_settings.h"

namespace Zantor::Sql {

std::string UpperName(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

char16_t UpperWideUnit(char16_t unit) {
  static const locale_t utf8_locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  if ((unit >= 0xD800 && unit <= 0xDFFF) || utf8_locale == nullptr) return unit;
  const wint_t mapped = towupper_l(unit, utf8_locale);
  if (mapped <= 0xFFFF && !(mapped >= 0xD800 && mapped <= 0xDFFF)) return static_cast<char16_t>(mapped);
  return unit;
}

std::u16string UpperText(std::u16string_view text) {
  std::u16string upper(text);
  for (char16_t& unit : upper) unit = UpperUnit(unit);
  return upper;
}

size_t ClipCount(size_t count) {
  if (count <= 65535) return count;
  OutputDebugText(std::u16string_view(u"ClipSizeT failed - Size > MaxSize"));
  return 65535;
}

}  // namespace Zantor::Sql
