#include "platform/bridge/text_compare.h"

#include <locale.h>
#include <wctype.h>

#include <cstdint>

#include "platform/bridge/bridge_errors.h"

namespace Plx {

namespace {

// ERROR_NO_UNICODE_TRANSLATION.
constexpr uint32_t kNoUnicodeTranslation = 1113;

// The one locale of the comparisons, made once; null when "C.UTF-8" is missing.
locale_t CaseLocale() {
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return locale;
}

const bool g_locale_made = (CaseLocale(), true);

// The code point at `at` (moved past it); false for bytes that are not UTF-8:
// stray continuation bytes, cut or overlong sequences, surrogates, values above U+10FFFF.
bool NextCodePoint(std::string_view text, size_t& at, char32_t& code_point) {
  const auto lead = static_cast<unsigned char>(text[at]);
  size_t length;
  char32_t value;
  char32_t least;
  if (lead < 0x80) {
    code_point = lead;
    ++at;
    return true;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07, least = 0x10000;
  } else {
    return false;
  }
  if (text.size() - at < length) return false;
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return false;
    value = value << 6 | (next & 0x3F);
  }
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
  code_point = value;
  at += length;
  return true;
}

void RequireUtf8(std::string_view text) {
  char32_t ignored;
  for (size_t at = 0; at < text.size();) {
    if (!NextCodePoint(text, at, ignored)) throw SystemException(kNoUnicodeTranslation, "CompareString");
  }
}

char32_t Lower(char32_t code_point) {
  if (locale_t locale = CaseLocale()) return static_cast<char32_t>(towlower_l(static_cast<wint_t>(code_point), locale));
  return code_point >= U'A' && code_point <= U'Z' ? code_point + (U'a' - U'A') : code_point;
}

}  // namespace

int CompareNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  RequireUtf8(a);
  RequireUtf8(b);
  size_t at_a = 0;
  size_t at_b = 0;
  while (at_a < a.size() && at_b < b.size()) {
    char32_t ca;
    char32_t cb;
    NextCodePoint(a, at_a, ca);
    NextCodePoint(b, at_b, cb);
    const char32_t la = Lower(ca);
    const char32_t lb = Lower(cb);
    if (la != lb) return la < lb ? -1 : 1;
  }
  if (at_a < a.size()) return 1;
  if (at_b < b.size()) return -1;
  return 0;
}

}  // namespace Plx
