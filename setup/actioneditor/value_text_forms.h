// The text forms of action parameter values that both foreign action
// catalogues of the editor share: numbers read as a classic-locale stream
// reads them (blanks, a sign, digits; what follows is ignored), Double in %g,
// four 16-bit numbers in one int64, and lists of entries.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ValueTexts {

// "0 0 0 0 0 ''": the text of an empty entry list.
extern const char16_t kEmptyEntryList[];

std::u16string Ascii(const std::string& text);
bool IsBlank(char16_t c);

// A decimal number from pos (blanks, a sign, digits); pos after it. False,
// pos unchanged, when there is none or it exceeds 64 bits.
bool ReadNumber(std::u16string_view text, size_t& pos, int64_t& value);

// The same within low..high, stored into out.
template <class T>
bool ReadNumberIn(std::u16string_view text, size_t& pos, int64_t low, int64_t high, T& out) {
  size_t at = pos;
  int64_t value = 0;
  if (!ReadNumber(text, at, value) || value < low || value > high) return false;
  out = static_cast<T>(value);
  pos = at;
  return true;
}

// The leading number of a text as an int32; false, out unchanged, when it
// yields none in range.
bool LeadingInt32(const std::u16string& text, int32_t& out);

// The four 16-bit parts, lowest first, as signed decimals with single blanks.
std::u16string Int16x4Text(int64_t packed);
// Up to four numbers, each stored as its low 16 bits; one outside
// -32768..65535 is stored and ends the reading; unread parts stay.
void ReadInt16x4(const std::u16string& text, int64_t& packed);

// Entries of four 16-bit numbers, an unsigned 32-bit number and a quoted
// text, separated by commas, in their written form; kEmptyEntryList when the
// text begins with no entry. The entries after one without a comma go.
std::u16string ParseEntryList(const std::u16string& text);

// %g: six significant digits.
std::u16string DoubleText(double value);
// The leading number with a point and an exponent; false, value unchanged, for none.
bool ReadDouble(const std::u16string& text, double& value);

}  // namespace ValueTexts
