// The text of a parameter value as the action selection dialog's grid shows
// it, and the reading of a text the user typed or picked back into the value.
// Numbers are written and read in the classic locale, whatever the user's
// regional settings.
#pragma once

#include <string>

#include "dialogs/plavik/model/parameter_variant.h"

namespace PlxPLC {

class TPlavikPlcEnumValuesInfo;

// The display text of the value's members of its Type. With the table, Bool
// and Int32 values with an enumeration type show their display names (the
// empty text for a value the table lacks); without it, numbers. Throws
// nothing of its own.
std::u16string ParameterValueToText(const TPlavikPlcParameterVariant& value, const TPlavikPlcEnumValuesInfo* table);

// Reads the text into the value's members of its Type; Type, View, Priority,
// EnumType and DbFieldMask never change. A number that cannot be read, or
// does not fit, leaves its member as it was. Throws
// TPlavikPlcConversionException, value unchanged, for a double quote in a
// String, EventType or Resource text, a refused date-time or GUID text, and
// (with the table) a Bool or enumeration text that is no display name of
// its type.
void ParameterTextToValue(TPlavikPlcParameterVariant& value, const std::u16string& text,
                          const TPlavikPlcEnumValuesInfo* table);

}  // namespace PlxPLC
