/*
 * Converts between typed values and the text that stands for them: integers, four 16-bit numbers
 * packed in an int64_t, entry lists and doubles. The readers share one habit: they skip leading
 * blanks, take the longest usable start of the text and ignore the rest. Integer reading goes
 * through ReadNumber, which moves a position along so that calls can be chained.
 */
#include "setup/actioneditor/value_text_forms.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace ValueTexts {

const char16_t kEmptyEntryList[] = u"0 0 0 0 0 ''";

// Widens char by char, so it suits ASCII only, such as formatted numbers.
std::u16string Ascii(const std::string& text) { return std::u16string(text.begin(), text.end()); }

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f'; }

// On failure both pos and value keep their old contents.
bool ReadNumber(std::u16string_view text, size_t& pos, int64_t& value) {
  size_t at = pos;
  while (at < text.size() && IsBlank(text[at])) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) negative = text[at++] == u'-';
  const size_t digits = at;
  uint64_t magnitude = 0;
  for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
    // Stops before the multiplication could wrap: at the limit, 922337203685477580 * 10 + 9 still
    // fits in 64 unsigned bits.
    if (magnitude > (uint64_t{1} << 63) / 10) return false;
    magnitude = magnitude * 10 + static_cast<uint64_t>(text[at] - u'0');
  }
  // The negative side reaches one further, so -9223372036854775808 is accepted and
  // 9223372036854775808 is not.
  if (at == digits || magnitude > (uint64_t{1} << 63) - (negative ? 0 : 1)) return false;
  value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  pos = at;
  return true;
}

bool LeadingInt32(const std::u16string& text, int32_t& out) {
  size_t pos = 0;
  return ReadNumberIn(text, pos, INT32_MIN, INT32_MAX, out);
}

// The lowest 16 bits come first: 0x00020001 gives "1 2 0 0".
std::u16string Int16x4Text(int64_t packed) {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) text += ' ';
    text += std::to_string(static_cast<int16_t>(static_cast<uint64_t>(packed) >> (16 * i)));
  }
  return Ascii(text);
}

// Parts without a number in the text keep their previous bits, so "7" replaces only the lowest
// part.
void ReadInt16x4(const std::u16string& text, int64_t& packed) {
  uint64_t parts = static_cast<uint64_t>(packed);
  size_t pos = 0;
  for (int i = 0; i < 4; ++i) {
    int64_t number = 0;
    if (!ReadNumber(text, pos, number)) break;
    parts &= ~(uint64_t{0xFFFF} << (16 * i));
    parts |= (static_cast<uint64_t>(number) & 0xFFFF) << (16 * i);
    // Checked after storing: 70000 leaves its low 16 bits, 4464, and ends the reading.
    if (number < -32768 || number > 65535) break;
  }
  packed = static_cast<int64_t>(parts);
}

namespace {

// One entry of an entry list: four 16-bit numbers, an unsigned 32-bit one and a quoted text.
struct TPlcVideoResultData {
  int16_t Numbers[4] = {};
  uint32_t Last = 0;
  std::u16string Text;  // with its quotes
};

}  // namespace

// Rewrites the complete entries in uniform spacing and stops at the first incomplete one: "1 2 3 4
// 5 'a' , 6" becomes "1 2 3 4 5 'a'". With no complete entry the result is kEmptyEntryList.
std::u16string ParseEntryList(const std::u16string& text) {
  std::u16string output;
  std::u16string_view input(text);
  for (;;) {
    TPlcVideoResultData entry;
    size_t pos = 0;
    bool read = true;
    for (int i = 0; i < 4 && read; ++i) read = ReadNumberIn(input, pos, -32768, 65535, entry.Numbers[i]);
    if (!read || !ReadNumberIn(input, pos, 0, UINT32_MAX, entry.Last) || pos == input.size()) break;
    const size_t open = input.find(u'\'', pos);
    if (open == std::u16string_view::npos) break;
    const size_t close = input.find(u'\'', open + 1);
    if (close == std::u16string_view::npos) break;
    entry.Text = std::u16string(input.substr(open, close - open + 1));
    if (!output.empty()) output += u", ";
    std::string numbers;
    for (int16_t number : entry.Numbers) numbers += std::to_string(number) + ' ';
    numbers += std::to_string(entry.Last) + ' ';
    output += Ascii(numbers) + entry.Text;
    input = input.substr(close + 1);
    while (!input.empty() && IsBlank(input.front())) input.remove_prefix(1);
    if (input.empty() || input.front() != u',') break;
    while (!input.empty() && (input.front() == u',' || IsBlank(input.front()))) input.remove_prefix(1);
  }
  return output.empty() ? std::u16string(kEmptyEntryList) : output;
}

// %g keeps six significant digits, so 1234567 becomes "1.23457e+06".
std::u16string DoubleText(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", value);
  return Ascii(text);
}

// The leading number in the stream's form: blanks, a sign, digits with a
// point, an exponent; what follows is ignored.
bool ReadDouble(const std::u16string& text, double& value) {
  size_t at = 0;
  while (at < text.size() && IsBlank(text[at])) ++at;
  std::string number;
  const auto digits = [&] {
    size_t n = 0;
    for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at, ++n) number += static_cast<char>(text[at]);
    return n;
  };
  if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) number += static_cast<char>(text[at++]);
  size_t mantissa = digits();
  if (at < text.size() && text[at] == u'.') {
    number += '.';
    ++at;
    mantissa += digits();
  }
  // Digits on either side of the point suffice: "5." and ".5" pass, "." fails.
  if (mantissa == 0) return false;
  if (at < text.size() && (text[at] == u'e' || text[at] == u'E')) {
    const size_t mark = at;
    const size_t kept = number.size();
    number += 'e';
    ++at;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) number += static_cast<char>(text[at++]);
    // An exponent mark without digits is not part of the number, so "2em" reads as 2.
    if (digits() == 0) {
      at = mark;
      number.resize(kept);
    }
  }
  char* end = nullptr;
  const double parsed = std::strtod(number.c_str(), &end);
  // strtod follows the C locale's decimal point; a number it does not consume whole is refused and
  // value stays unchanged.
  if (end != number.c_str() + number.size()) return false;
  value = parsed;
  return true;
}

}  // namespace ValueTexts
