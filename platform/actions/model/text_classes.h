#pragma once

#include <array>
#include <cstdint>

#include <boost/regex.hpp>

// The character classes and line starts of the text forms' expressions, for
// the scanners that read those forms without a search: \s, \d, [[:alpha:]]
// and [[:alnum:]] as the expressions test them (the C.UTF-8 locale), and the
// line separators after which "^" matches. Included only by the scanners.

namespace PlxPLC {

inline constexpr uint8_t kClassSpace = 1;
inline constexpr uint8_t kClassDigit = 2;
inline constexpr uint8_t kClassAlpha = 4;
inline constexpr uint8_t kClassAlnum = 8;

class TTextClasses {
 public:
  TTextClasses();
  // The classes of a character, as bits.
  uint8_t Of(wchar_t c) const {
    return c >= 0 && static_cast<size_t>(c) < ascii_.size() ? ascii_[static_cast<size_t>(c)] : Classify(c);
  }

 private:
  using TClass = boost::regex_traits<wchar_t>::char_class_type;

  uint8_t Classify(wchar_t c) const;

  boost::regex_traits<wchar_t> traits_;
  TClass space_{};
  TClass digit_{};
  TClass alpha_{};
  TClass alnum_{};
  std::array<uint8_t, 128> ascii_{};
};

// Built once, on first use.
const TTextClasses& TextClasses();

// A line separator as the expression engine sees one (it compares the low
// sixteen bits for the wide ones).
inline bool IsLineSeparator(wchar_t c) {
  const auto low = static_cast<uint16_t>(c);
  return c == L'\n' || c == L'\r' || c == L'\f' || low == 0x2028 || low == 0x2029 || low == 0x85;
}

// "^" matches at `at` of a text whose characters before it are given: after
// a line separator, but not between CR and LF.
inline bool IsLineStart(wchar_t before, bool next_is_lf) {
  return IsLineSeparator(before) && !(before == L'\r' && next_is_lf);
}

}  // namespace PlxPLC
