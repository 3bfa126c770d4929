// TParseArabic: turns code page 1256 text in logical order into what a simple
// Arabic character display shows: display order, contextual letter forms and
// lam-alef ligatures in code page 864, optional Arabic digits and punctuation,
// optional right alignment to a line length.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

struct TArabicCharRepresentation {
  uint8_t Character = 0;
  uint8_t Isolated = 0;
  uint8_t Initial = 0;
  uint8_t Medial = 0;
  uint8_t Final = 0;
};

class TParseArabic {
 public:
  static constexpr int32_t kMaxLineLength = 200;

  // Fills the tables; mode 1 letters only, 2 also digits, 3 also punctuation,
  // 4 and above digits and punctuation. Line length 0: no alignment.
  void Prepare(int32_t mode, int32_t line_length);
  // The text ends at its first zero byte.
  std::string Transcode(const std::string& text);

  int32_t LineLength() const { return m_lineLength; }

 private:
  // Steps of Transcode; false (with the debug line written) on failure.
  std::string Filter(const std::string& text) const;
  bool ToDisplayOrder(const std::string& logical, std::string& visual, std::u32string& glyphs) const;
  std::string Shape(const std::string& visual, const std::u32string& glyphs) const;
  std::string AlignRight(const std::string& text) const;
  bool CanJoin(uint8_t follower) const;

  std::set<uint8_t> m_diacritics;
  std::set<uint8_t> m_mirrors;
  std::map<uint8_t, uint8_t> m_numbers;
  std::map<uint8_t, uint8_t> m_symbols;
  std::map<uint8_t, uint8_t> m_substitutes;
  std::map<uint8_t, TArabicCharRepresentation> m_letters;
  std::map<uint8_t, TArabicCharRepresentation> m_lamAlef;
  int32_t m_lineLength = 0;
};
