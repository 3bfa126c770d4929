#include "dialogs/mirrane/value_conversions.h"

#include "framework/base/date_text.h"
#include "framework/base/exception.h"
#include "framework/base/text_convert.h"

namespace MrvPLC {

namespace {

constexpr uint32_t kDateTimeMode = Zantor::dtsmDateTime | Zantor::dtsmFormatSlash;

bool IsSpace(char16_t c) { return c == u' '; }

bool StartsWithNoCase(std::u16string_view text, const char* word) {
  for (size_t i = 0; word[i] != 0; ++i) {
    if (i >= text.size()) return false;
    char16_t c = text[i];
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    if (c != static_cast<char16_t>(word[i])) return false;
  }
  return true;
}

// The zone word is required. The offset's hours go up to 14, so that the
// zones east of +13, which DateTimeText writes, read back.
int16_t ParseZone(std::u16string_view text) {
  size_t start = 0;
  while (start < text.size() && IsSpace(text[start])) ++start;
  const std::u16string_view rest = text.substr(start);
  if (!StartsWithNoCase(rest, "UTC") && !StartsWithNoCase(rest, "GMT")) {
    throw Zantor::EZantorDateTime(std::string("UTC or GMT in date/time string expected."), 11);
  }
  return Zantor::StrToBias(rest, nullptr, Zantor::DateTextForm::kCurrent);
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

bool InRange(uint8_t b, uint8_t low, uint8_t high) { return b >= low && b <= high; }

// The length of the well-formed UTF-8 sequence at p, or 0.
size_t SequenceLength(const uint8_t* p, size_t n) {
  const uint8_t lead = p[0];
  if (lead < 0x80) return 1;
  uint8_t low = 0x80;
  uint8_t high = 0xBF;
  size_t length;
  if (InRange(lead, 0xC2, 0xDF)) {
    length = 2;
  } else if (InRange(lead, 0xE0, 0xEF)) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (InRange(lead, 0xF0, 0xF4)) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
  } else {
    return 0;
  }
  if (n < length || !InRange(p[1], low, high)) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (!InRange(p[i], 0x80, 0xBF)) return 0;
  }
  return length;
}

}  // namespace

Zantor::TZantorDateTime ParseDateTimeText(std::u16string_view text) {
  int consumed = 0;
  const Zantor::SystemTime local = Zantor::ParseDateTimeString(text, &consumed, nullptr);
  const int16_t bias = ParseZone(text.substr(static_cast<size_t>(consumed)));
  Zantor::TZantorDateTime value;
  value.SetFromLocalSystemTime(local, bias);
  return value;
}

std::u16string DateTimeText(const Zantor::TZantorDateTime& value) {
  char16_t text[80];
  size_t n = Zantor::DateTimeToStrW(text, sizeof text / sizeof text[0], value.ToLocalSystemTime(), kDateTimeMode);
  n += Zantor::BiasToStr(text + n, sizeof text / sizeof text[0] - n, value.Bias(), u" ");
  return std::u16string(text, n);
}

Zantor::Guid ParseGuidText(std::u16string_view text) {
  const std::string bytes = Zantor::WideToMultiByte(Zantor::kCodePageAnsi, 0, text);
  Zantor::Guid guid;
  Zantor::StrToGuid(bytes.c_str(), guid);
  return guid;
}

std::u16string GuidText(const Zantor::Guid& guid) { return Zantor::GuidToWideString(guid, false); }

std::string WideToSystemText(std::u16string_view text) {
  std::u16string mended;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    const bool paired = IsHighSurrogate(c) ? i + 1 < text.size() && IsLowSurrogate(text[i + 1])
                                           : !IsLowSurrogate(c) || (i > 0 && IsHighSurrogate(text[i - 1]));
    if (paired) continue;
    if (mended.empty()) mended.assign(text);
    mended[i] = u'?';
  }
  return Zantor::WideToMultiByte(Zantor::kCodePageAnsi, 0, mended.empty() ? text : std::u16string_view(mended));
}

std::u16string SystemTextToWide(std::string_view text) {
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  std::u16string out;
  size_t run = 0;  // start of the well-formed bytes not yet converted
  size_t i = 0;
  while (i < text.size()) {
    const size_t length = SequenceLength(p + i, text.size() - i);
    if (length != 0) {
      i += length;
      continue;
    }
    out += Zantor::MultiByteToWide(Zantor::kCodePageAnsi, 0, text.substr(run, i - run));
    out += u'\xFFFD';
    run = ++i;
  }
  out += Zantor::MultiByteToWide(Zantor::kCodePageAnsi, 0, text.substr(run));
  return out;
}

}  // namespace MrvPLC
