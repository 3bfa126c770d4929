#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dbi/sql/scanner.h"

// The compiler's registers between parser actions, and the current token.

namespace Zantor::Sql {

struct CParseState {
  static constexpr int kSlotCount = 6;
  static constexpr size_t kSlotSize = 33;  // 32 characters and the terminator

  // Slot `index` := `text`, cut to 32 characters.
  void SetSlot(int index, std::string_view text);
  std::string_view Slot(int index) const { return slots[index]; }
  // Slots, join kind and list counter cleared, ascending 1, minus and time
  // zone flags cleared.
  void ResetRegisters();
  // The registers, the token and both wide strings.
  void Reset();

  char slots[kSlotCount][kSlotSize] = {};
  int32_t join_kind = 0;
  int32_t list_counter = 0;
  uint8_t ascending = 1;
  uint8_t minus = 0;
  uint8_t time_zone_given = 0;
  uint8_t gmt = 0;
  CSqlToken token;
  std::u16string second_text;  // the first argument of `value`
};

// Copies up to `size` bytes including the terminator, cutting longer texts.
void CopyTextBounded(char* buffer, size_t size, std::string_view text);

}  // namespace Zantor::Sql
