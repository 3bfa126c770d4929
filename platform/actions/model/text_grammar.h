#pragma once

#include <boost/regex.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The text form's regular expressions (built once at load), the group numbers
// of its grammar's patterns, which its scanner reads (text_scanner.h), and the
// UTF-32 text they run over. Included only by the text form's own sources.

namespace PlxPLC {

// Groups of the header pattern.
inline constexpr int kHeaderPrefix = 1;
inline constexpr int kHeaderIdentifier = 2;
inline constexpr int kHeaderQuoted = 3;

// Groups of the parameter pattern.
inline constexpr int kParameterIdentifier = 1;
inline constexpr int kParameterQuoted = 2;
inline constexpr int kParameterInteger = 3;
inline constexpr int kParameterReal = 4;
inline constexpr int kParameterString = 5;
inline constexpr int kParameterRect = 6;  // 6 to 9
inline constexpr int kParameterChannelId = 10;
inline constexpr int kParameterChannelNumber = 11;
inline constexpr int kParameterChannelName = 12;
inline constexpr int kParameterEventId = 13;
inline constexpr int kParameterEventName = 14;
inline constexpr int kParameterResourceGuid = 15;
inline constexpr int kParameterResourceName = 16;
inline constexpr int kParameterItemList = 17;

struct TPlxTextGrammar {
  boost::wregex identifier;
  boost::wregex guid_shape;
  boost::wregex date_shape;
  boost::wregex tag;
};

// Perl syntax, case-sensitive, classes of the C.UTF-8 locale.
const TPlxTextGrammar& TextGrammar();

// A pattern compiled as the text form's are.
boost::wregex CompileTextPattern(const std::wstring& pattern);

// A letter, then letters and digits, as one group.
inline constexpr std::wstring_view kIdentifierPattern = LR"re(([[:alpha:]][[:alnum:]]*))re";
// A double-quoted text, its characters as one group with backslash sequences
// kept. Unambiguous, so that a failing match does not try every split of a run
// of backslashes: a lone backslash can only be the last character.
inline constexpr std::wstring_view kQuotedTextPattern = LR"re("((?:[^\\"]|\\.)*\\?)")re";

// A text as the expressions see it: one wchar_t per code point (an unpaired
// surrogate or an invalid UTF-8 byte stands for itself as one character), and
// for every character the offset of its first unit in the source, with the
// source's length at the end.
struct TPlxRegexText {
  std::wstring text;
  std::vector<size_t> offsets;
};
TPlxRegexText RegexTextFromUtf16(std::u16string_view source);
// An invalid byte becomes U+FFFD.
TPlxRegexText RegexTextFromUtf8(std::string_view source);
std::u16string Utf16FromRegex(std::wstring_view text);

// The whole of `text` matches `pattern`.
bool MatchesWhole(const boost::wregex& pattern, std::wstring_view text);

}  // namespace PlxPLC
