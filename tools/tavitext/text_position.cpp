#include "tools/tavitext/text_position.h"

#include <stdexcept>
#include <string>

namespace tavitext {

bool TTextPosition::Equals(const TTextPosition& other) const {
  return LineNo == other.LineNo && HorizontalAlign == other.HorizontalAlign &&
         VerticalAlign == other.VerticalAlign && Active == other.Active;
}

void TTextPosition::Assign(const TTextPosition& source) {
  VerticalAlign = source.VerticalAlign;
  HorizontalAlign = source.HorizontalAlign;
  LineNo = source.LineNo;
  Active = source.Active;
}

const TTextPosition& TPositionEntry::Position(int index) const {
  if (index < 0 || index >= static_cast<int>(m_positions.size()))
    throw std::out_of_range("Index out of range (" + std::to_string(index) + ")");
  return m_positions[static_cast<size_t>(index)];
}

TTextPosition& TPositionEntry::Position(int index) {
  return const_cast<TTextPosition&>(static_cast<const TPositionEntry&>(*this).Position(index));
}

void TPositionEntry::Assign(const TPositionEntry& source) {
  Kind = source.Kind;
  for (size_t i = 0; i < m_positions.size(); ++i) m_positions[i].Assign(source.m_positions[i]);
}

}  // namespace tavitext
