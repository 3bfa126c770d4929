#include "tools/tavitext/rk4_types.h"

#include <bitset>

#include "dialogs/common/utf_text.h"

namespace tavitext {

namespace {

// The set as ranges of Windows-1252 codes; from A0 on these codes are the
// Unicode characters of the same number.
struct TCodeRange {
  char32_t First;
  char32_t Last;
};
constexpr TCodeRange kMatrixRanges[] = {
    {0x20, 0x22}, {0x25, 0x25}, {0x27, 0x3A}, {0x3C, 0x3F}, {0x41, 0x5A}, {0x5C, 0x5C}, {0x61, 0x7A},
    {0xB5, 0xB5}, {0xBF, 0xBF}, {0xC3, 0xC8}, {0xD6, 0xD6}, {0xD8, 0xD8}, {0xDC, 0xDC}, {0xDF, 0xDF},
    {0xE0, 0xEF}, {0xF1, 0xF6}, {0xF8, 0xFC},
};

std::bitset<256> MakeMatrixBits() {
  std::bitset<256> bits;
  for (const TCodeRange& range : kMatrixRanges)
    for (char32_t c = range.First; c <= range.Last; ++c) bits.set(c);
  return bits;
}

const std::bitset<256>& MatrixBits() {
  static const std::bitset<256> bits = MakeMatrixBits();
  return bits;
}

}  // namespace

std::string_view TableSection(int tableKind) {
  switch (tableKind) {
    case TableInputText:
      return kSectionInputText;
    case TableAlarmText:
      return kSectionAlarmText;
    case TableOutputText:
      return kSectionOutputText;
    case TableMacroText:
      return kSectionMacroText;
    case TableInputGroup:
      return kSectionInputGroup;
    case TableOutputGroup:
      return kSectionOutputGroup;
    default:
      return {};
  }
}

const std::u32string& MatrixCharSet() {
  static const std::u32string set = [] {
    std::u32string out;
    for (char32_t c = 0; c < 256; ++c)
      if (MatrixBits().test(c)) out += c;
    return out;
  }();
  return set;
}

bool IsMatrixChar(char32_t character) {
  return character < 256 && MatrixBits().test(character);
}

bool ReplaceInvalidChars(std::string& text) {
  bool replaced = false;
  std::string out;
  out.reserve(text.size());
  for (const char32_t c : Utf8CodePoints(text)) {
    if (IsMatrixChar(c)) {
      AppendUtf8(out, c);
    } else {
      out += '#';
      replaced = true;
    }
  }
  if (replaced) text = std::move(out);
  return replaced;
}

}  // namespace tavitext
