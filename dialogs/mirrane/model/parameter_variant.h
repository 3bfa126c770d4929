// The typed value of one parameter of a recording-product action, its text
// form in both directions and its entry in a message buffer.
//
// Where each type keeps its value (type codes as in mrv_actions.h):
//   0 Int32, 8 TMediaChannelID    int32Value (8: the channel number; its id in
//                                 int64Value, its name in wideText)
//   1 Int64, 101 Int16x4          int64Value (Int16x4: four signed 16-bit
//                                 words, word 0 in bits 0-15)
//   2 TZantorDateTime             dateTime
//   3 String                      ansiText (8-bit, the system code page)
//   4 WideString, 102 ItemList    wideText
//   5 Bool                        boolValue
//   6 GUID                        guid
//   7 TEventTypeID                int64Value (the id), wideText (its name)
//   9 TResourceID                 guid (the id), wideText (its name)
//   100 Double                    doubleValue
//   any other code                enumValue, a value of that enumeration type
#pragma once

#include <cstdint>
#include <string>

#include "framework/base/date_time.h"
#include "framework/base/guid.h"
#include "mrv_actions.h"

namespace MrvPLC {

class CInternalDlgsMessageBuffer;
class TPlcEnumValuesInfo;

struct TPlcParameterVariant {
  int32_t type = 0;
  int32_t hint = 0;  // 1 on a String or WideString: a user name
  int32_t int32Value = 0;
  int64_t int64Value = 0;
  double doubleValue = 0;
  Zantor::TZantorDateTime dateTime;
  std::string ansiText;
  std::u16string wideText;
  Zantor::Guid guid;
  bool boolValue = false;
  int32_t enumValue = 0;

  TPlcParameterVariant() = default;
  // The record's type and hint, every number 0, texts empty, false; a date
  // and time the present moment, a GUID or resource the null GUID (both as
  // the library's conversions give them for no text).
  explicit TPlcParameterVariant(const TMrvParameterPlainInfo& record);

  // The text shown for the value. Bool and enumerations show their display
  // names in enums (the empty text for a value it lacks).
  std::u16string ToText(const TPlcEnumValuesInfo& enums) const;
  // Stores the value of text. Numbers are read as a stream in the classic
  // locale reads them (white space, sign, digits, the rest ignored); a text
  // without a number in range leaves the value. Throws
  // TPlcConversionException for a text the type refuses.
  void FromText(const std::u16string& text, const TPlcEnumValuesInfo& enums);

  // This type's entry; present gets its flag byte, and the value fields change
  // only for a present entry. The buffer's valid flag.
  bool ReadFromBuffer(CInternalDlgsMessageBuffer& buffer, bool& present);
  // Appends this type's entry with the given flag. The buffer's valid flag.
  bool WriteToBuffer(CInternalDlgsMessageBuffer& buffer, bool present) const;
};

}  // namespace MrvPLC
