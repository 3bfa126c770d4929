#include "io/arabic_text.h"

#include <fribidi.h>
#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace {

constexpr uint8_t kShadda = 0xF8;
constexpr uint8_t kTatweel = 0xDC;
constexpr uint8_t kLam = 0xE1;

// Debug lines go to the debugger output: standard error.
void DebugLine(const char* text) { std::fputs(text, stderr); }

const uint8_t kSymbolPairs[][2] = {
    {0x80, 0x45}, {0x82, 0x2C}, {0x83, 0x66}, {0x84, 0x22}, {0x85, 0x2E}, {0x86, 0x24}, {0x87, 0x23}, {0x88, 0x5E},
    {0x89, 0x50}, {0x8B, 0x3C}, {0x8C, 0x4F}, {0x91, 0x27}, {0x92, 0x27}, {0x93, 0x22}, {0x94, 0x22}, {0x95, 0x82},
    {0x96, 0x2D}, {0x97, 0x2D}, {0x99, 0x54}, {0x9B, 0x3E}, {0x9C, 0x6F}, {0xA0, 0xA0}, {0xA2, 0xC0}, {0xA3, 0xA3},
    {0xA4, 0xA4}, {0xA5, 0x59}, {0xA6, 0xDB}, {0xA7, 0x23}, {0xA8, 0x22}, {0xA9, 0x43}, {0xAB, 0x97}, {0xAC, 0xDC},
    {0xAD, 0xA1}, {0xAE, 0x52}, {0xAF, 0x2D}, {0xB0, 0x80}, {0xB1, 0x93}, {0xB2, 0x32}, {0xB3, 0x33}, {0xB4, 0x27},
    {0xB5, 0x6D}, {0xB6, 0x70}, {0xB7, 0x81}, {0xB8, 0x2C}, {0xB9, 0x31}, {0xBB, 0x98}, {0xBC, 0x95}, {0xBD, 0x94},
    {0xBE, 0xFE}, {0xD7, 0xDE}, {0xE0, 0x61}, {0xE2, 0x61}, {0xE7, 0x63}, {0xE8, 0x65}, {0xE9, 0x65}, {0xEA, 0x65},
    {0xEB, 0x65}, {0xEE, 0x69}, {0xEF, 0x69}, {0xF4, 0x6F}, {0xF7, 0xDD}, {0xF9, 0x75}, {0xFB, 0x75}, {0xFC, 0x75},
    {0x9D, 0xFE}, {0x9E, 0xFE}, {0xFD, 0xFE}, {0xFE, 0xFE}, {0xA1, 0xAC}, {0xBA, 0xBB}, {0xBF, 0xBF},
};
static_assert(sizeof kSymbolPairs / sizeof kSymbolPairs[0] == 71);

const uint8_t kSubstitutePairs[][2] = {
    {0x81, 0xC8}, {0x8A, 0xCA}, {0x8D, 0xCC}, {0x8E, 0xD2}, {0x8F, 0xCF}, {0x90, 0xDF},
    {0x98, 0xDF}, {0x9A, 0xD1}, {0x9F, 0xE4}, {0xAA, 0xE5}, {0xC0, 0xE5}, {0xFF, 0xED},
};

const TArabicCharRepresentation kLetterForms[] = {
    {0xC1, 0xC1, 0x00, 0x00, 0x00}, {0xC2, 0xC2, 0x00, 0x00, 0xA2}, {0xC3, 0xC3, 0x00, 0x00, 0xA5},
    {0xC4, 0xC4, 0x00, 0x00, 0xC4}, {0xC5, 0xC7, 0x00, 0x00, 0xA8}, {0xC6, 0xFD, 0xC6, 0xC6, 0xF6},
    {0xC7, 0xC7, 0x00, 0x00, 0xA8}, {0xC8, 0xA9, 0xC8, 0xC8, 0xA9}, {0xC9, 0xC9, 0x00, 0x00, 0xC9},
    {0xCA, 0xAA, 0xCA, 0xCA, 0xAA}, {0xCB, 0xAB, 0xCB, 0xCB, 0xAB}, {0xCC, 0xAD, 0xCC, 0xCC, 0xAD},
    {0xCD, 0xAE, 0xCD, 0xCD, 0xAE}, {0xCE, 0xAF, 0xCE, 0xCE, 0xAF}, {0xCF, 0xCF, 0x00, 0x00, 0xCF},
    {0xD0, 0xD0, 0x00, 0x00, 0xD0}, {0xD1, 0xD1, 0x00, 0x00, 0xD1}, {0xD2, 0xD2, 0x00, 0x00, 0xD2},
    {0xD3, 0xBC, 0xD3, 0xD3, 0xBC}, {0xD4, 0xBD, 0xD4, 0xD4, 0xBD}, {0xD5, 0xBE, 0xD5, 0xD5, 0xBE},
    {0xD6, 0xEB, 0xD6, 0xD6, 0xEB}, {0xD8, 0xD7, 0xD7, 0xD7, 0xD7}, {0xD9, 0xD8, 0xD8, 0xD8, 0xD8},
    {0xDA, 0xDF, 0xD9, 0xEC, 0xC5}, {0xDB, 0xEE, 0xDA, 0xF7, 0xED}, {0xDC, 0xE0, 0x00, 0x00, 0x00},
    {0xDD, 0xBA, 0xE1, 0xE1, 0xBA}, {0xDE, 0xF8, 0xE2, 0xE2, 0xF8}, {0xDF, 0xFC, 0xE3, 0xE3, 0xFC},
    {0xE1, 0xFB, 0xE4, 0xE4, 0xFB}, {0xE3, 0xEF, 0xE5, 0xE5, 0xEF}, {0xE4, 0xF2, 0xE6, 0xE6, 0xF2},
    {0xE5, 0xF3, 0xE7, 0xF4, 0xF3}, {0xE6, 0xE8, 0x00, 0x00, 0xE8}, {0xEC, 0xE9, 0x00, 0x00, 0xF5},
    {0xED, 0xFD, 0xEA, 0xEA, 0xF6},
};
static_assert(sizeof kLetterForms / sizeof kLetterForms[0] == 37);

const TArabicCharRepresentation kLamAlefForms[] = {
    {0xC2, 0xF9, 0x00, 0x00, 0xFA},
    {0xC3, 0x99, 0x00, 0x00, 0x9A},
    {0xC5, 0x9D, 0x00, 0x00, 0x9E},
    {0xC7, 0x9D, 0x00, 0x00, 0x9E},
};

// Converts between code page 1256 and UTF-32; false when iconv fails. With
// lenient, a character the target lacks becomes "?" (one byte for one character).
bool Convert(const char* to, const char* from, const char* in, size_t in_size, std::string& out, size_t unit,
             bool lenient) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  out.assign(in_size * 4 + 4, '\0');
  char* src = const_cast<char*>(in);
  size_t left = in_size;
  char* dst = out.data();
  size_t room = out.size();
  bool ok = true;
  while (left > 0) {
    if (iconv(cd, &src, &left, &dst, &room) != static_cast<size_t>(-1)) break;
    if (!lenient || errno != EILSEQ || left < unit || room == 0) {
      ok = false;
      break;
    }
    *dst++ = '?';
    --room;
    src += unit;
    left -= unit;
  }
  iconv_close(cd);
  out.resize(out.size() - room);
  return ok;
}

}  // namespace

void TParseArabic::Prepare(int32_t mode, int32_t line_length) {
  m_lineLength = line_length > kMaxLineLength ? kMaxLineLength : (line_length < 0 ? 0 : line_length);
  m_diacritics = {0xF0, 0xF1, 0xF2, 0xF3, 0xF5, 0xF6, 0xFA};
  m_mirrors = {0x28, 0x29, 0x3C, 0x3E, 0x5B, 0x5D, 0x7B, 0x7D, 0x8B, 0x9B, 0xAB, 0xBB};
  m_numbers.clear();
  if (mode == 2 || mode >= 4)
    for (uint8_t d = 0; d < 10; ++d) m_numbers[static_cast<uint8_t>(0x30 + d)] = static_cast<uint8_t>(0xB0 + d);
  if (mode >= 3) {
    m_numbers[0x2C] = 0xAC;
    m_numbers[0x3B] = 0xBB;
    m_numbers[0x3F] = 0xBF;
  }
  m_symbols.clear();
  for (const auto& pair : kSymbolPairs) m_symbols[pair[0]] = pair[1];
  m_substitutes.clear();
  for (const auto& pair : kSubstitutePairs) m_substitutes[pair[0]] = pair[1];
  m_letters.clear();
  for (const auto& form : kLetterForms) m_letters[form.Character] = form;
  m_lamAlef.clear();
  for (const auto& form : kLamAlefForms) m_lamAlef[form.Character] = form;
}

std::string TParseArabic::Filter(const std::string& text) const {
  std::string copy;
  copy.reserve(text.size());
  for (char ch : text) {
    const auto c = static_cast<uint8_t>(ch);
    if (c == 0) break;
    if (m_diacritics.count(c) != 0) continue;
    auto sub = m_substitutes.find(c);
    copy += static_cast<char>(sub != m_substitutes.end() ? sub->second : c);
  }
  return copy;
}

bool TParseArabic::ToDisplayOrder(const std::string& logical, std::string& visual, std::u32string& glyphs) const {
  std::string wide;
  if (!Convert("UTF-32LE", "CP1256", logical.data(), logical.size(), wide, 1, false) ||
      wide.size() != logical.size() * 4) {
    DebugLine("ARABIC: cannot convert from CP 1256 to UNICODE\n");
    return false;
  }
  const auto len = static_cast<FriBidiStrIndex>(logical.size());
  std::vector<FriBidiChar> chars(logical.size());
  for (size_t i = 0; i < chars.size(); ++i) {
    const auto* b = reinterpret_cast<const uint8_t*>(wide.data() + 4 * i);
    chars[i] = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
  }
  std::vector<FriBidiCharType> types(chars.size());
  std::vector<FriBidiBracketType> brackets(chars.size());
  std::vector<FriBidiLevel> levels(chars.size());
  std::vector<FriBidiStrIndex> map(chars.size());
  for (size_t i = 0; i < map.size(); ++i) map[i] = static_cast<FriBidiStrIndex>(i);
  FriBidiParType direction = FRIBIDI_PAR_LTR;
  bool ok = true;
  if (len > 0) {
    fribidi_get_bidi_types(chars.data(), len, types.data());
    fribidi_get_bracket_types(chars.data(), len, types.data(), brackets.data());
    ok = fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), len, &direction, levels.data()) != 0;
    const std::vector<FriBidiLevel> logicalLevels = levels;
    if (ok) ok = fribidi_reorder_line(0, types.data(), len, 0, direction, levels.data(), nullptr, map.data()) != 0;
    if (ok) {
      std::u32string order(chars.size(), U'\0');
      glyphs.assign(chars.size(), U'\0');
      for (size_t v = 0; v < chars.size(); ++v) {
        const FriBidiChar c = chars[static_cast<size_t>(map[v])];
        order[v] = c;
        FriBidiChar mirrored = c;
        // A mirrored glyph in a right-to-left run.
        if ((logicalLevels[static_cast<size_t>(map[v])] & 1) != 0 && fribidi_get_mirror_char(c, &mirrored))
          glyphs[v] = mirrored;
        else
          glyphs[v] = c;
      }
      std::string back;
      for (char32_t c : order)
        for (int k = 0; k < 4; ++k) back += static_cast<char>((c >> (8 * k)) & 0xFF);
      if (!Convert("CP1256", "UTF-32LE", back.data(), back.size(), visual, 4, true) ||
          visual.size() != logical.size()) {
        DebugLine("ARABIC: cannot convert from UNICODE to CP 1256\n");
        return false;
      }
      return true;
    }
  }
  if (!ok) {
    DebugLine("ARABIC: cannot put string in display order\n");
    return false;
  }
  visual.clear();
  glyphs.clear();
  return true;
}

bool TParseArabic::CanJoin(uint8_t follower) const {
  if (follower == kTatweel) return true;
  auto it = m_letters.find(follower);
  return it != m_letters.end() && (it->second.Medial != 0 || it->second.Final != 0);
}

std::string TParseArabic::Shape(const std::string& visual, const std::u32string& glyphs) const {
  const auto at = [&](int i) { return static_cast<uint8_t>(visual[static_cast<size_t>(i)]); };
  std::string reversed;  // right to left
  bool joined = false;
  for (int i = static_cast<int>(visual.size()) - 1; i >= 0; --i) {
    const uint8_t c = at(i);
    int f = i - 1;
    while (f >= 0 && at(f) == kShadda) --f;
    const bool followerJoins = f >= 0 && CanJoin(at(f));
    const auto glyph = static_cast<uint8_t>(glyphs[static_cast<size_t>(i)] & 0xFF);
    const bool glyphMirror = m_mirrors.count(glyph) != 0;
    uint8_t out = c;
    if (c < 0x80) {
      if (m_mirrors.count(c) != 0 && glyphMirror) {
        out = glyph;
      } else if (auto it = m_numbers.find(c); it != m_numbers.end()) {
        out = it->second;
      }
      joined = false;
    } else if (m_mirrors.count(c) != 0 && glyphMirror) {
      auto it = m_symbols.find(glyph);
      out = it != m_symbols.end() ? it->second : 0;
      joined = false;
    } else if (c == kShadda) {
      if (joined && followerJoins) {
        out = 0xF0;
      } else {
        out = 0xF1;
        joined = false;
      }
    } else if (c == kLam && i > 0 && m_lamAlef.count(at(i - 1)) != 0) {
      const TArabicCharRepresentation& form = m_lamAlef.at(at(i - 1));
      out = joined ? form.Final : form.Isolated;
      joined = false;
      --i;
    } else if (auto letter = m_letters.find(c); letter == m_letters.end()) {
      auto it = m_symbols.find(c);
      out = it != m_symbols.end() ? it->second : c;
      joined = false;
    } else {
      const TArabicCharRepresentation& form = letter->second;
      if (joined) {
        if (form.Medial != 0 && followerJoins) {
          out = form.Medial;
        } else {
          out = form.Final != 0 ? form.Final : form.Isolated;
          joined = false;
        }
      } else if (form.Initial != 0 && followerJoins) {
        out = form.Initial;
        joined = true;
      } else {
        out = form.Isolated;
      }
    }
    reversed += static_cast<char>(out);
  }
  return std::string(reversed.rbegin(), reversed.rend());
}

std::string TParseArabic::AlignRight(const std::string& text) const {
  if (m_lineLength == 0) return text;
  std::string result;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = start;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    while (end < text.size() && (text[end] == '\r' || text[end] == '\n')) ++end;
    const size_t length = end - start;
    if (length < static_cast<size_t>(m_lineLength)) result.append(static_cast<size_t>(m_lineLength) - length, ' ');
    result.append(text, start, length);
    start = end;
  }
  return result;
}

std::string TParseArabic::Transcode(const std::string& text) {
  const std::string copy = Filter(text);
  std::string visual;
  std::u32string glyphs;
  if (!ToDisplayOrder(copy, visual, glyphs)) return copy;
  return AlignRight(Shape(visual, glyphs));
}
