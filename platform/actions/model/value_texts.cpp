#include "platform/actions/model/value_texts.h"

#include <locale.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <limits>

#include "framework/base/guid.h"
#include "framework/base/text_convert.h"
#include "framework/base/text_format.h"

namespace PlxPLC {

namespace {

bool IsSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// The lower case of every UTF-16 unit, made once under C.UTF-8.
const std::array<char16_t, 0x10000>& LowerTable() {
  static const std::array<char16_t, 0x10000> table = [] {
    std::array<char16_t, 0x10000> lower{};
    locale_t locale = newlocale(LC_ALL_MASK, "C.UTF-8", nullptr);
    for (uint32_t unit = 0; unit < 0x10000; ++unit) {
      const wint_t mapped = locale ? towlower_l(static_cast<wint_t>(unit), locale) : std::towlower(unit);
      const bool keep =
          IsSurrogate(static_cast<char16_t>(unit)) || mapped > 0xFFFF || IsSurrogate(static_cast<char16_t>(mapped));
      lower[unit] = static_cast<char16_t>(keep ? unit : mapped);
    }
    if (locale) freelocale(locale);
    return lower;
  }();
  return table;
}

bool IsBlank(uint32_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool IsDigit(uint32_t c) { return c >= '0' && c <= '9'; }

// A sign and decimal digits at `pos` (after blanks), saturated to int64;
// false without a digit. `pos` moves past what was read.
template <typename Char>
bool ReadInteger(std::basic_string_view<Char> text, size_t& pos, int64_t& out) {
  size_t at = pos;
  while (at < text.size() && IsBlank(text[at])) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == Char('-') || text[at] == Char('+'))) {
    negative = text[at] == Char('-');
    ++at;
  }
  if (at >= text.size() || !IsDigit(text[at])) return false;
  // Accumulated as a negative number, which reaches the lower limit.
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  int64_t value = 0;
  bool saturated = false;
  for (; at < text.size() && IsDigit(text[at]); ++at) {
    const int digit = static_cast<int>(text[at] - Char('0'));
    if (value < (kMin + digit) / 10) {
      saturated = true;
    } else if (!saturated) {
      value = value * 10 - digit;
    }
  }
  if (saturated) {
    out = negative ? kMin : std::numeric_limits<int64_t>::max();
  } else if (negative) {
    out = value;
  } else {
    out = value == kMin ? std::numeric_limits<int64_t>::max() : -value;
  }
  pos = at;
  return true;
}

template <typename T>
T Saturate(int64_t value) {
  if (value < std::numeric_limits<T>::min()) return std::numeric_limits<T>::min();
  if (value > std::numeric_limits<T>::max()) return std::numeric_limits<T>::max();
  return static_cast<T>(value);
}

template <typename T>
T DoubleToInteger(double value) {
  if (std::isnan(value)) return 0;
  const double truncated = std::trunc(value);
  // -2^n and 2^n are doubles; the upper limit 2^n - 1 need not be.
  const double limit = std::ldexp(1.0, std::numeric_limits<T>::digits);
  if (truncated <= -limit) return std::numeric_limits<T>::min();
  if (truncated >= limit) return std::numeric_limits<T>::max();
  return static_cast<T>(truncated);
}

int16_t Cut16(int64_t value) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(value))); }

int32_t Cut32(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value))); }

// Drops zeros at the end of the digits after a point; the point stays.
void DropTrailingZeros(std::string& digits) {
  if (digits.find('.') == std::string::npos) return;
  while (digits.back() == '0') digits.pop_back();
}

std::u16string RectFields(const char16_t* pattern, const TPlcRect& rect) {
  return Zantor::Text::Format(pattern, rect.left, rect.top, rect.right, rect.bottom);
}

std::u16string Name(const char16_t* name) { return name ? std::u16string(name) : std::u16string(); }

// Stored form, one record: five numbers, then the name between single quotes.
// The closing quote is the first one followed by blanks and a comma or the end.
bool ReadStoredRecord(std::u16string_view text, size_t& pos, TPlxDataSetRecords& records) {
  int64_t numbers[5];
  for (int64_t& number : numbers) {
    if (!ReadInteger(text, pos, number)) return false;
  }
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
  if (pos >= text.size() || text[pos] != u'\'') return false;
  const size_t begin = pos + 1;
  for (size_t close = text.find(u'\'', begin); close != std::u16string_view::npos;
       close = text.find(u'\'', close + 1)) {
    size_t after = close + 1;
    while (after < text.size() && IsBlank(text[after])) ++after;
    if (after < text.size() && text[after] != u',') continue;
    std::u16string_view name = text.substr(begin, close - begin);
    while (!name.empty() && name.front() == u'\'') name.remove_prefix(1);
    while (!name.empty() && name.back() == u'\'') name.remove_suffix(1);
    records.Add(Cut16(numbers[0]), Cut16(numbers[1]), Cut16(numbers[2]), Cut16(numbers[3]), Cut32(numbers[4]), name);
    pos = after;
    return true;
  }
  return false;
}

TPlxDataSetRecords StoredFromText(std::u16string_view text) {
  TPlxDataSetRecords records;
  size_t pos = 0;
  while (ReadStoredRecord(text, pos, records)) {
    if (pos >= text.size()) break;
    ++pos;  // the comma
  }
  return records;
}

// One record of the bracketed form at `pos` (a '{'), by the expression
//   \{\s*([+-]?\d+)\s*,\s*([+-]?\d+)\s*,\s*([+-]?\d+)\s*,\s*([+-]?\d+)\s*,\s*([+-]?\d+)\s*,\s*"([^"]*)"\s*\}
// matched by hand, so that a long name cannot exhaust the stack.
bool MatchBracketedRecord(std::u16string_view text, size_t& pos, TPlxDataSetRecords& records) {
  size_t at = pos + 1;
  const auto blanks = [&] {
    while (at < text.size() && IsBlank(text[at])) ++at;
  };
  const auto expect = [&](char16_t unit) {
    blanks();
    if (at >= text.size() || text[at] != unit) return false;
    ++at;
    return true;
  };
  int64_t numbers[5];
  for (int i = 0; i < 5; ++i) {
    blanks();
    const size_t begin = at;
    if (at < text.size() && (text[at] == u'-' || text[at] == u'+')) ++at;
    if (at >= text.size() || !IsDigit(text[at])) return false;
    while (at < text.size() && IsDigit(text[at])) ++at;
    size_t read = 0;
    ReadInteger(text.substr(begin, at - begin), read, numbers[i]);
    if (!expect(u',')) return false;
  }
  if (!expect(u'"')) return false;
  const size_t close = text.find(u'"', at);
  if (close == std::u16string_view::npos) return false;
  const std::u16string_view name = text.substr(at, close - at);
  at = close + 1;
  if (!expect(u'}')) return false;
  records.Add(Cut16(numbers[0]), Cut16(numbers[1]), Cut16(numbers[2]), Cut16(numbers[3]), Cut32(numbers[4]), name);
  pos = at;
  return true;
}

// Every record found searching from left to right, as a regular expression search would.
TPlxDataSetRecords BracketedFromText(std::u16string_view text) {
  TPlxDataSetRecords records;
  size_t pos = text.find(u'{');
  while (pos != std::u16string_view::npos) {
    if (!MatchBracketedRecord(text, pos, records)) ++pos;
    pos = text.find(u'{', pos);
  }
  return records;
}

}  // namespace

std::u16string MakeParameterKey(std::u16string_view name) {
  const auto& lower = LowerTable();
  std::u16string key(name);
  for (char16_t& unit : key) unit = lower[unit];
  return key;
}

int32_t ReadInt32Text(std::string_view text) { return Saturate<int32_t>(ReadInt64Text(text)); }

int64_t ReadInt64Text(std::string_view text) {
  size_t pos = 0;
  int64_t value = 0;
  return ReadInteger(text, pos, value) ? value : 0;
}

double ReadDoubleText(const std::string& text) {
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
  return strtod_l(text.c_str(), nullptr, c_locale);
}

int32_t DoubleToInt32(double value) { return DoubleToInteger<int32_t>(value); }

int64_t DoubleToInt64(double value) { return DoubleToInteger<int64_t>(value); }

std::u16string DoubleToText(double value) {
  if (std::isnan(value)) return u"nan";
  if (std::isinf(value)) return value < 0 ? u"-inf" : u"inf";
  if (value == 0.0) return u"0.";
  // The exponent of the value rounded to six digits decides the notation.
  char scientific[32];
  std::snprintf(scientific, sizeof scientific, "%.5e", value);
  const char* e = std::strchr(scientific, 'e');
  const int exponent = std::atoi(e + 1);
  std::string text;
  if (exponent >= -1 && exponent < 6) {
    char fixed[32];
    std::snprintf(fixed, sizeof fixed, "%.*f", 5 - exponent, value);
    text = fixed;
    DropTrailingZeros(text);
  } else {
    std::string mantissa(scientific, static_cast<size_t>(e - scientific));
    DropTrailingZeros(mantissa);
    char tail[16];
    std::snprintf(tail, sizeof tail, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    text = mantissa + tail;
  }
  return Zantor::AnsiToWide(text);
}

std::u16string RectValueText(const TPlcRect& rect) { return u"{" + RectFields(u"{0}, {1}, {2}, {3}", rect) + u"}"; }

std::u16string RectToText(const TPlcRect& rect) { return u"{" + RectFields(u" {0}, {1}, {2}, {3} ", rect) + u"}"; }

std::u16string DataSetToText(const TPlcDataSetRecord* records, size_t count, TDataSetTextForm form) {
  const bool stored = form == TDataSetTextForm::Stored;
  std::u16string text = stored ? u"" : u"{ ";
  for (size_t i = 0; i < count; ++i) {
    const TPlcDataSetRecord& r = records[i];
    if (i > 0) text += u", ";
    const std::u16string name = Name(r.name);
    if (stored) {
      text +=
          Zantor::Text::Format(u"{0} {1} {2} {3} {4} '{5}'", r.value1, r.value2, r.value3, r.value4, r.value5, name);
    } else {
      text += u"{ " +
              Zantor::Text::Format(u"{0}, {1}, {2}, {3}, {4}, \"{5}\"", r.value1, r.value2, r.value3, r.value4,
                                   r.value5, name) +
              u" }";
    }
  }
  if (!stored) text += u" }";
  return text;
}

TPlxDataSetRecords DataSetFromText(std::u16string_view text, TDataSetTextForm form) {
  return form == TDataSetTextForm::Stored ? StoredFromText(text) : BracketedFromText(text);
}

std::u16string WideStringPropertyText(std::u16string_view text) {
  return Zantor::Text::Format(u"\"{0}\"", std::u16string(text));
}

std::u16string EventTypePropertyText(const TEventTypeID& event_type) {
  return u"{ " + Zantor::Text::Format(u"{0}, \"{1}\"", event_type.id, Name(event_type.name)) + u" }";
}

std::u16string ResourcePropertyText(const TResourceID& resource) {
  const auto guid = std::bit_cast<Zantor::Guid>(resource.id);
  return u"{ " + Zantor::Text::Format(u"\"{0}\", \"{1}\"", Zantor::GuidToWideString(guid, false), Name(resource.name)) +
         u" }";
}

}  // namespace PlxPLC
