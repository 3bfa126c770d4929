// The three texts of a catalogue entry, copied out of its info record.
#pragma once

#include <string>

#include "platform/actions/include/plx_actions.h"

namespace PlxPLC {

struct TPlcNameStrings {
  std::u16string Name;       // the catalogue name, by which the action library addresses the entry
  std::u16string PlainName;  // the display name
  std::u16string Description;

  TPlcNameStrings() = default;
  // The UTF-16 texts of the record; a null text pointer gives the empty text.
  explicit TPlcNameStrings(const TPlavikActionClassPlainInfo& record);
  explicit TPlcNameStrings(const TPlavikEnumPlainInfo& record);
  explicit TPlcNameStrings(const TPlavikActionPlainInfo& record);
  explicit TPlcNameStrings(const TPlavikParameterPlainInfo& record);
};

// A zero-terminated text of the action library, or the empty text for null.
std::u16string CopyText(const char16_t* text);

}  // namespace PlxPLC
