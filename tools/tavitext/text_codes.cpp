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

namespace {

// What is left of a text while it is expanded: a macro's text that came in
// place of its reference, before the rest of the source. Both are read from
// the front, so each character of the source is looked at a fixed number of
// times.
class TRest {
 public:
  explicit TRest(const std::u32string& source) : m_source(source) {}

  size_t Size() const { return m_pending.size() - m_head + m_source.size() - m_at; }
  bool Empty() const { return Size() == 0; }
  // The k-th character; k < Size().
  char32_t At(size_t k) const {
    const size_t pending = m_pending.size() - m_head;
    return k < pending ? m_pending[m_head + k] : m_source[m_at + k - pending];
  }
  std::u32string Take(size_t count) {
    std::u32string taken;
    for (size_t k = 0; k < count; ++k) taken += At(k);
    Drop(count);
    return taken;
  }
  void Drop(size_t count) {
    const size_t pending = m_pending.size() - m_head;
    if (count <= pending) {
      m_head += count;
      return;
    }
    m_head = m_pending.size();
    m_at += count - pending;
  }
  // The text goes before what is left.
  void Prepend(const std::u32string& text) {
    m_pending = text + m_pending.substr(m_head);
    m_head = 0;
  }

 private:
  const std::u32string& m_source;
  size_t m_at = 0;
  std::u32string m_pending;
  size_t m_head = 0;
};

// Whether the rest starts with a code: a code letter after its "%", or a
// reference "%nnn%" of a number up to 100.
bool StartsWithCode(const TRest& rest) {
  if (rest.Size() < 2) return false;
  if (IsCodeLetter(rest.At(1))) return true;
  if (rest.Size() < 5 || rest.At(4) != U'%') return false;
  const std::u32string digits{rest.At(1), rest.At(2), rest.At(3)};
  int number = 0;
  return ReadNumber(digits, number) && number <= 100;
}

}  // namespace

TTextExpansion ExpandText(std::string_view source, const compat::CalendarTime& now, const TTableList& macros,
                          size_t maxLength) {
  TTextExpansion result;
  // "\%" stands for a percent sign; "#" cannot be typed, so it holds its place.
  const std::u32string typed = Utf8CodePoints(source);
  std::u32string text;
  text.reserve(typed.size());
  for (size_t i = 0; i < typed.size(); ++i) {
    if (typed[i] == U'\\' && i + 1 < typed.size() && typed[i + 1] == U'%') {
      text += U'#';
      ++i;
    } else {
      text += typed[i];
    }
  }
  // One pass from the front: what precedes the first "%" is done, each code
  // at that "%" is replaced; a macro's text is read on as part of the rest.
  // The expansion ends at the first "%" that begins no code, at a reference
  // to no macro, or at one to a macro whose own text holds a code.
  std::u32string out;
  TRest rest(text);
  const auto tooLong = [&] { return out.size() > maxLength; };
  while (!rest.Empty() && !tooLong()) {
    if (rest.At(0) != U'%') {
      out += rest.At(0);
      rest.Drop(1);
      continue;
    }
    if (!StartsWithCode(rest)) break;
    const char32_t letter = rest.At(1);
    if (IsCodeLetter(letter)) {
      switch (letter) {
        case U'D': out += TwoDigits(now.day); break;
        case U'M': out += TwoDigits(now.month); break;
        case U'h': out += TwoDigits(now.hour); break;
        case U'm': out += TwoDigits(now.minute); break;
        case U's': out += TwoDigits(now.second); break;
        case U'Y': out += TwoDigits(now.year); break;
        default: out += U"0000"; break;  // I and O
      }
      rest.Drop(2);
      continue;
    }
    const std::u32string caption{rest.At(1), rest.At(2), rest.At(3)};
    const std::string* macro = MacroText(macros, caption);
    if (!macro) break;
    if (HasTextCode(*macro)) {
      result.MacroWithCodes = true;
      break;
    }
    rest.Drop(5);
    rest.Prepend(Utf8CodePoints(*macro));
  }
  while (!rest.Empty() && !tooLong()) out += rest.Take(1);
  result.TooLong = tooLong();
  if (result.TooLong) out.resize(maxLength + 1);
  result.Invalid = out.find(U'\\') != std::u32string::npos || out.find(U'%') != std::u32string::npos;
  for (char32_t& c : out)
    if (c == U'#') c = U'%';
  result.Expanded = Utf8(out);
  return result;
}

bool RefersToMacroWithCodes(std::string_view source, const TTableList& macros) {
  const std::u32string text = Utf8CodePoints(source);
  bool refers = false;
  for (size_t p = text.find(U'%'); p != std::u32string::npos; p = text.find(U'%', p)) {
    if (p + 4 >= text.size()) break;
    if (IsReference(text, p)) {
      if (const std::string* macro = MacroText(macros, std::u32string_view(text).substr(p + 1, 3))) {
        if (HasTextCode(*macro)) refers = true;
        p += 5;
        continue;
      }
    }
    ++p;
  }
  return refers;
}

}  // namespace tavitext
