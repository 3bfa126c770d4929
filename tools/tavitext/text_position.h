// Where one kind of text shows on the monitor: one position per combination
// of groups, and the entry of one position kind that holds the four.
#pragma once

#include <array>
#include <cstdint>

namespace tavitext {

class TTextPosition {
 public:
  bool Active = false;         // false: the text is not shown for this combination
  int32_t LineNo = 1;          // 1..4 from the top or the bottom edge; not checked
  uint8_t VerticalAlign = 0;   // 0 top, 1 bottom
  uint8_t HorizontalAlign = 0; // 0 left, 1 centred, 2 right

  bool Equals(const TTextPosition& other) const;
  void Assign(const TTextPosition& source);
  void SetLineNo(int32_t value) { LineNo = value; }
};

class TPositionEntry {
 public:
  uint8_t Kind = 0;  // position kind 0..6

  // The position of the group combination 0..3 (I1OA, I2OA, I1OB, I2OB);
  // another index throws std::out_of_range "Index out of range (<index>)".
  TTextPosition& Position(int index);
  const TTextPosition& Position(int index) const;
  void Assign(const TPositionEntry& source);

 private:
  std::array<TTextPosition, 4> m_positions;
};

}  // namespace tavitext
