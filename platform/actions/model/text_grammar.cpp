#include "platform/actions/model/text_grammar.h"

#include <locale>

// The grammar of the text form, which the text form's scanner reads
// (text_scanner.cpp); the pieces, joined in this order:
//   identifier  ([[:alpha:]][[:alnum:]]*)
//   quoted      "((?:[^\\"]|\\.)*\\?)"     a backslash takes the next character in
//   name        (?:identifier|quoted)
//   integer     ([+-]?\d+)
//   real        ([+-]?\d+\.\d+(?:[eE][+-]?\d+)?)
//   rect        \{ n , n , n , n \}          n = ([+-]?\d+), blanks allowed
//   channel     \{ n , n , quoted \}        id, number, name
//   event       \{ n , quoted \}            id, name
//   resource    \{ quoted , quoted \}       GUID text, name
//   item        \{ n , n , n , n , n , quoted \}
//   item list   (\{\s*(item\s*,?\s*)*\s*\})  "{ }" is an empty list
//   value       (?:integer|real|quoted|rect|channel|event|resource|item list)
//   header      ^\s*([@!?])?\s*name\s*\(
//   parameter   \s*(?:name\s*:\s*)?value\s*(?:(?=\))|,\s*)
//   end         ^\s*\)
// Numbers of the tuples take a sign, so that negative values written read back.

namespace PlxPLC {

boost::wregex CompileTextPattern(const std::wstring& pattern) {
  static const std::locale locale = [] {
    try {
      return std::locale("C.UTF-8");
    } catch (const std::runtime_error&) {
      return std::locale::classic();
    }
  }();
  boost::wregex expression;
  expression.imbue(locale);
  expression.assign(pattern, boost::regex::perl);
  return expression;
}

namespace {

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The length of the UTF-8 sequence at `at` and its code point, or 0 when it is invalid.
size_t DecodeUtf8(std::string_view source, size_t at, char32_t& out) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(source[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) {
    out = lead;
    return 1;
  }
  size_t length = 0;
  char32_t value = 0;
  char32_t least = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  if (at + length > source.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    value = (value << 6) | (byte(at + i) & 0x3F);
  }
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  out = value;
  return length;
}

TPlxTextGrammar Build() {
  const std::wstring kGuidShape = LR"re(\w{8}-\w{4}-\w{4}-\w{4}-\w{12})re";
  const std::wstring kDateShape = LR"re(\d{4}/\d{2}/\d{2}\s\d{2}:\d{2}:\d{2},\d{3}\s[[:alnum:]]{3}[+ -]\d{2}:\d{2})re";
  // An XML or HTML tag, comment or CDATA section. A name runs to its last
  // name character and an unquoted value to the next blank or ">" (no
  // backtracking into them), so that a text that is no tag fails in linear time.
  const std::wstring kTag =
      LR"re(<(?:([a-zA-Z\?][\w:\-]*+)(\s(?:\s*[a-zA-Z][\w:\-]*+(?:\s*=(?:\s*"(?:\\"|[^"])*"|\s*'(?:\\'|[^'])*'|[^\s>]++))?)*)?(\s*[\/\?]?)|\/([a-zA-Z][\w:\-]*)\s*|!--((?:[^\-]|-(?!->))*)--|!\[CDATA\[((?:[^\]]|\](?!\]>))*)\]\])>)re";
  return {CompileTextPattern(std::wstring(kIdentifierPattern)), CompileTextPattern(kGuidShape),
          CompileTextPattern(kDateShape), CompileTextPattern(kTag)};
}

}  // namespace

const TPlxTextGrammar& TextGrammar() {
  static const TPlxTextGrammar grammar = Build();
  return grammar;
}

namespace {

// Built while the library loads.
[[maybe_unused]] const TPlxTextGrammar& loaded = TextGrammar();

}  // namespace

TPlxRegexText RegexTextFromUtf16(std::u16string_view source) {
  TPlxRegexText out;
  out.text.reserve(source.size());
  out.offsets.reserve(source.size() + 1);
  for (size_t at = 0; at < source.size();) {
    out.offsets.push_back(at);
    const char16_t unit = source[at];
    if (IsHighSurrogate(unit) && at + 1 < source.size() && IsLowSurrogate(source[at + 1])) {
      out.text.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (source[at + 1] - 0xDC00)));
      at += 2;
    } else {
      out.text.push_back(static_cast<wchar_t>(unit));
      ++at;
    }
  }
  out.offsets.push_back(source.size());
  return out;
}

TPlxRegexText RegexTextFromUtf8(std::string_view source) {
  TPlxRegexText out;
  out.text.reserve(source.size());
  out.offsets.reserve(source.size() + 1);
  for (size_t at = 0; at < source.size();) {
    out.offsets.push_back(at);
    char32_t value = 0;
    const size_t length = DecodeUtf8(source, at, value);
    out.text.push_back(static_cast<wchar_t>(length ? value : 0xFFFD));
    at += length ? length : 1;
  }
  out.offsets.push_back(source.size());
  return out;
}

std::u16string Utf16FromRegex(std::wstring_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (const wchar_t c : text) {
    const auto value = static_cast<char32_t>(c);
    if (value > 0xFFFF) {
      out.push_back(static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(value));
    }
  }
  return out;
}

bool MatchesWhole(const boost::wregex& pattern, std::wstring_view text) {
  return boost::regex_match(text.begin(), text.end(), pattern);
}

}  // namespace PlxPLC
