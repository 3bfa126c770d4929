// A value record of the action library's match-template calls that owns the
// BSTR in its Text field: it frees one it still holds when it is cleared or
// destroyed, so no BSTR outlives the call the record was made for.
#pragma once

#include "platform/actions/include/plx_actions.h"

namespace PlxPLC {

class TPlcValueRecord {
 public:
  TPlcValueRecord() = default;
  ~TPlcValueRecord();
  TPlcValueRecord(const TPlcValueRecord&) = delete;
  TPlcValueRecord& operator=(const TPlcValueRecord&) = delete;

  // Frees the BSTR and sets the whole record to zero.
  void Clear();
  // Frees the BSTR and sets the field to null.
  void FreeText();

  TPlxValueRecord Record{};
};

// Frees the BSTR of a record and sets the field to null.
void FreeRecordText(TPlxValueRecord& record);

}  // namespace PlxPLC
