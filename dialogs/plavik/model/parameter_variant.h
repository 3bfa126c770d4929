// The typed value of one catalogue parameter with the parameter's descriptor,
// and its exchange with the action library's value record slot by slot.
//
// Where each value type (plx_actions.h) keeps its value:
//   1 Bool           BoolValue
//   2 Int32          IntValue (also every code without a row here)
//   3 Int64          Int64Value
//   4 Double         DoubleValue
//   5 String         StringValue
//   6 DateTime       DateTimeValue
//   7 GUID           GuidValue
//   8 EventType      Int64Value (the id), StringValue (its name)
//   9 MediaChannel   Int64Value (the id), IntValue (the number), StringValue (its name)
//   10 Resource      GuidValue (the id), StringValue (its name)
//   11 Rect          Int64Value (the four 16-bit values in its 8 bytes)
//   12 DataSet       StringValue (the list in its text form)
#pragma once

#include <cstdint>
#include <string>

#include "framework/base/date_time.h"
#include "platform/actions/include/plx_actions.h"

namespace PlxPLC {

struct TPlavikPlcParameterVariant {
  int32_t Type = 0;
  int32_t View = 0;      // 1: the value is a user name
  int32_t Priority = 0;  // shown only while the priority level is at least this
  int32_t EnumType = 0;
  int32_t DbFieldMask = 0;
  int32_t IntValue = 0;
  int64_t Int64Value = 0;
  double DoubleValue = 0;
  Zantor::TZantorDateTime DateTimeValue;  // its 8 bytes travel unchanged
  std::u16string StringValue;
  TPlxGuid GuidValue{};
  bool BoolValue = false;

  // The value members of Type from the record's value fields of that type
  // (the record's own type fields are not read); the other members keep
  // theirs. A null BSTR or name pointer gives the empty text.
  void SetFromRecord(const TPlxValueRecord& record);
  // Type, EnumType and the value fields of Type. String and DataSet: a BSTR
  // the record holds is freed, a new one copied from StringValue (enumeration
  // type 0); EventType, MediaChannel and Resource names point into
  // StringValue, valid while the variant is unchanged. Throws std::bad_alloc
  // when no BSTR can be made.
  void StoreInRecord(TPlxValueRecord& record) const;
};

}  // namespace PlxPLC
