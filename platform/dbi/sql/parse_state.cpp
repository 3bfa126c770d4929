#include "platform/dbi/sql/parse_state.h"

#include <cstring>

namespace Zantor::Sql {

void CopyTextBounded(char* buffer, size_t size, std::string_view text) {
  if (size == 0) return;
  const size_t count = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(buffer, text.data(), count);
  buffer[count] = '\0';
}

void CParseState::SetSlot(int index, std::string_view text) {
  CopyTextBounded(slots[index], kSlotSize, text);
}

void CParseState::ResetRegisters() {
  for (auto& slot : slots) slot[0] = '\0';
  join_kind = 0;
  list_counter = 0;
  ascending = 1;
  minus = 0;
  time_zone_given = 0;
  gmt = 0;
}

void CParseState::Reset() {
  ResetRegisters();
  token = CSqlToken();
  second_text.clear();
}

}  // namespace Zantor::Sql
