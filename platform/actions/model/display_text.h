#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The display text of an action: one line for people, with the catalogue's
// display names; parameters above the priority level are left out. Written
// only, never read back.

namespace PlxPLC {

class TPlxAction;
class TPlxActionInternalInfo;

// The process-wide priority level (5 at load), compared unsigned.
uint32_t PriorityLevel();
void SetPriorityLevel(uint32_t level);

// The text being written, the action's entry (set from the action when
// writing starts) and the shown name and value of the record being written.
// `header_end` is set to the length of the text up to the header's ";";
// `catalogue_record`, when set, is called with `context` after each record
// of one of the action's own catalogue parameters is written.
struct TPlxDisplayWriter {
  std::u16string text;
  const TPlxActionInternalInfo* entry = nullptr;
  std::u16string shown_name;
  std::u16string shown_value;
  size_t header_end = 0;
  void (*catalogue_record)(const TPlxDisplayWriter& writer, void* context) = nullptr;
  void* context = nullptr;
};

void WriteDisplayText(TPlxDisplayWriter& writer, const TPlxAction& action);

}  // namespace PlxPLC
