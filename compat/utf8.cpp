#include "compat/utf8.h"

#include <algorithm>
#include <type_traits>

namespace compat {

size_t Utf8PrefixLength(std::string_view text, size_t max_bytes) {
  if (text.size() <= max_bytes) return text.size();
  // Step back over continuation bytes (10xxxxxx) to the start of the sequence that was split.
  // A sequence is at most 4 bytes; longer runs are not UTF-8 and are cut where asked.
  size_t cut = max_bytes;
  for (int step = 0; step < 3 && cut > 0; ++step) {
    if ((static_cast<unsigned char>(text[cut]) & 0xC0) != 0x80) return cut;
    --cut;
  }
  return (static_cast<unsigned char>(text[cut]) & 0xC0) != 0x80 ? cut : max_bytes;
}

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Appends the ASCII characters of text from pos on, as they are, to out;
// returns the position of the first other character (or the end). Blocks of
// units are checked and copied without a branch per unit.
template <class Char, class Out>
size_t AppendAsciiRun(std::basic_string_view<Char> text, size_t pos, Out& out) {
  using Unit = std::make_unsigned_t<Char>;
  using OutChar = typename Out::value_type;
  constexpr size_t kBlock = 32;
  OutChar block[kBlock];
  // Whole blocks: a loop of fixed length the compiler turns into vector code.
  while (text.size() - pos >= kBlock) {
    Unit bits = 0;
    for (size_t k = 0; k < kBlock; ++k) {
      const Unit unit = static_cast<Unit>(text[pos + k]);
      bits |= unit;
      block[k] = static_cast<OutChar>(unit);
    }
    if (bits >= 0x80) break;
    out.append(block, kBlock);
    pos += kBlock;
  }
  // Less than a block is left, or the block holds another character: at most a block of ASCII follows.
  size_t end = pos;
  while (end < text.size() && static_cast<Unit>(text[end]) < 0x80) {
    block[end - pos] = static_cast<OutChar>(text[end]);
    ++end;
  }
  out.append(block, end - pos);
  return end;
}

// Decodes one code point at text[*pos] and moves *pos past it.
char32_t DecodeUtf8(std::string_view text, size_t* pos) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(*pos);
  size_t length;
  char32_t cp;
  char32_t min;
  if (lead < 0x80) {
    ++*pos;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, cp = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, cp = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, cp = lead & 0x07, min = 0x10000;
  } else {
    ++*pos;
    return kReplacement;
  }
  if (*pos + length > text.size()) {
    ++*pos;
    return kReplacement;
  }
  for (size_t i = 1; i < length; ++i) {
    if ((byte(*pos + i) & 0xC0) != 0x80) {
      ++*pos;
      return kReplacement;
    }
    cp = (cp << 6) | (byte(*pos + i) & 0x3F);
  }
  *pos += length;
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
  return cp;
}

void AppendUtf8(char32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

bool IsUtf8(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size()) {
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;
      continue;
    }
    const size_t start = pos;
    // A well-formed sequence decodes to U+FFFD only when it is EF BF BD.
    if (DecodeUtf8(text, &pos) == kReplacement && text.substr(start, pos - start) != "\xEF\xBF\xBD") return false;
  }
  return true;
}

bool HasLoneSurrogate(std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit < 0xD800 || unit > 0xDFFF) continue;
    if (unit > 0xDBFF || i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return true;
    ++i;
  }
  return false;
}

void AppendUtf8AsUtf16(std::string_view text, std::u16string& out) {
  out.reserve(out.size() + text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    // ASCII runs are widened as they are; the rest code point by code point.
    pos = AppendAsciiRun(text, pos, out);
    if (pos == text.size()) break;
    char32_t cp = DecodeUtf8(text, &pos);
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 | (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 | (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
}

void AppendUtf16AsUtf8(std::u16string_view text, std::string& out) {
  // ASCII runs are copied as they are; the rest code point by code point.
  size_t i = 0;
  while (i < text.size()) {
    i = AppendAsciiRun(text, i, out);
    if (i == text.size()) break;
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacement;
    }
    AppendUtf8(cp, &out);
    ++i;
  }
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  AppendUtf8AsUtf16(text, out);
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendUtf16AsUtf8(text, out);
  return out;
}

}  // namespace compat
