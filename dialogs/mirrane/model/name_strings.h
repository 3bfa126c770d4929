// The three texts of a catalogue entry, copied out of its info record.
#pragma once

#include <string>

#include "mrv_actions.h"

namespace MrvPLC {

struct TPlcNameStrings {
  std::u16string name;
  std::u16string displayName;
  std::u16string description;

  TPlcNameStrings() = default;
  TPlcNameStrings(std::u16string name, std::u16string displayName, std::u16string description);
  // A null text pointer gives the empty text.
  explicit TPlcNameStrings(const TMrvActionClassPlainInfo& record);
  explicit TPlcNameStrings(const TMrvActionPlainInfo& record);
  explicit TPlcNameStrings(const TMrvParameterPlainInfo& record);
  // An enumeration value has no description: its display name stands there too.
  explicit TPlcNameStrings(const TMrvEnumPlainInfo& record);
};

// A zero-terminated text of MrvActions, or the empty text for null.
std::u16string CopyText(const char16_t* text);

}  // namespace MrvPLC
