#include "dialogs/plavik/model/value_record.h"

#include "compat/com/com.h"

namespace PlxPLC {

void FreeRecordText(TPlxValueRecord& record) {
  if (record.Text != nullptr) SysFreeString(record.Text);
  record.Text = nullptr;
}

TPlcValueRecord::~TPlcValueRecord() { FreeText(); }

void TPlcValueRecord::Clear() {
  FreeText();
  Record = TPlxValueRecord{};
}

void TPlcValueRecord::FreeText() { FreeRecordText(Record); }

}  // namespace PlxPLC
