#include "tools/tavitext/text_codes.h"

#include <cstdio>

#include "dialogs/common/utf_text.h"
#include "tools/tavitext/table_list.h"

namespace tavitext {

namespace {

bool IsCodeLetter(char32_t c) {
  switch (c) {
    case U'I':
    case U'O':
    case U'D':
    case U'M':
    case U'Y':
    case U'h':
    case U'm':
    case U's':
      return true;
    default:
      return false;
  }
}

// Three characters as a number: an optional sign and digits, nothing else.
bool ReadNumber(std::u32string_view digits, int& value) {
  if (digits.size() != 3) return false;
  size_t i = 0;
  bool negative = false;
  if (digits[0] == U'+' || digits[0] == U'-') {
    negative = digits[0] == U'-';
    i = 1;
  }
  int number = 0;
  for (size_t k = i; k < digits.size(); ++k) {
    if (digits[k] < U'0' || digits[k] > U'9') return false;
    number = number * 10 + static_cast<int>(digits[k] - U'0');
  }
  value = negative ? -number : number;
  return true;
}

// Whether the "%" at p starts a reference "%nnn%" with a number of at most 100.
bool IsReference(const std::u32string& text, size_t p) {
  int number = 0;
  return p + 4 < text.size() && text[p + 4] == U'%' && ReadNumber(std::u32string_view(text).substr(p + 1, 3), number) &&
         number <= 100;
}

bool HasCode(const std::u32string& text) {
  const size_t p = text.find(U'%');
  if (p == std::u32string::npos) return false;
  if (p + 1 < text.size() && IsCodeLetter(text[p + 1])) return true;
  return IsReference(text, p);
}

std::string Utf8(const std::u32string& text) {
  std::string out;
  for (char32_t c : text) AppendUtf8(out, c);
  return out;
}

std::u32string TwoDigits(int value) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%02d", value % 100);
  return std::u32string(digits, digits + 2);
}

void ReplaceAll(std::u32string& text, std::u32string_view from, std::u32string_view to) {
  for (size_t at = text.find(from); at != std::u32string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

bool HasTextCode(std::string_view text) { return HasCode(Utf8CodePoints(text)); }

int TextLength(std::string_view text) { return static_cast<int>(Utf8CodePoints(text).size()); }

const std::string* MacroText(const TTableList& macros, std::u32string_view caption) {
  const std::string wanted = Utf8(std::u32string(caption));
  for (int i = 0; i < macros.Count(); ++i) {
    const TTableEntry& entry = macros.Entry(i);
    if (entry.Caption == wanted) return entry.Text ? &entry.Text->Text() : &entry.Cell;
  }
  return nullptr;
}

TTextExpansion ExpandText(std::string_view source, const compat::CalendarTime& now, const TTableList& macros) {
  TTextExpansion result;
  std::u32string text = Utf8CodePoints(source);
  ReplaceAll(text, U"\\%", U"#");
  // Every step uses up at least one character of the text after the code, so
  // the loop ends; a reference to no macro ends it as a stray "%".
  while (HasCode(text)) {
    const size_t p = text.find(U'%');
    const char32_t letter = p + 1 < text.size() ? text[p + 1] : 0;
    std::u32string part;
    switch (letter) {
      case U'D': part = TwoDigits(now.day); break;
      case U'M': part = TwoDigits(now.month); break;
      case U'h': part = TwoDigits(now.hour); break;
      case U'm': part = TwoDigits(now.minute); break;
      case U's': part = TwoDigits(now.second); break;
      case U'Y': part = TwoDigits(now.year); break;
      case U'I':
      case U'O': part = U"0000"; break;
      default: break;
    }
    if (IsCodeLetter(letter)) {
      text.replace(p, 2, part);
      continue;
    }
    const std::string* macro = MacroText(macros, std::u32string_view(text).substr(p + 1, 3));
    if (!macro) break;
    if (HasTextCode(*macro)) {
      result.MacroWithCodes = true;
      break;
    }
    text.replace(p, 5, Utf8CodePoints(*macro));
  }
  result.Invalid = text.find(U'\\') != std::u32string::npos || text.find(U'%') != std::u32string::npos;
  for (char32_t& c : text)
    if (c == U'#') c = U'%';
  result.Expanded = Utf8(text);
  return result;
}

bool RefersToMacroWithCodes(std::string_view source, const TTableList& macros) {
  std::u32string text = Utf8CodePoints(source);
  bool refers = false;
  for (size_t p = text.find(U'%'); p != std::u32string::npos; p = text.find(U'%')) {
    if (p + 4 >= text.size()) break;
    if (IsReference(text, p)) {
      const std::string* macro = MacroText(macros, std::u32string_view(text).substr(p + 1, 3));
      if (macro) {
        if (HasTextCode(*macro)) refers = true;
        text.erase(0, p + 5);
        continue;
      }
    }
    text.erase(0, p + 1);
  }
  return refers;
}

}  // namespace tavitext
