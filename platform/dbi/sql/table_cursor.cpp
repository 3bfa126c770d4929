#include "platform/dbi/sql/table_cursor.h"

#include "platform/dbi/sql/table_def.h"

namespace Zantor::Sql {

CTableCursor::CTableCursor(CTableDef* table) : Table(table), RecordBuffer(table), ActiveBuffer(&RecordBuffer) {}

void CTableCursor::Reset(bool backward) {
  RecordId = backward ? kAfterLast : kBeforeFirst;
  if (IsValidRecordId(RestoreRecordId)) {
    RecordId = RestoreRecordId;
    Restore = true;
  }
  HasRow = false;
  Located = false;
}

void CTableCursor::ClearRestore() {
  RestoreRecordId = kBeforeFirst;
  Restore = false;
}

bool CTableCursor::GetFieldValue(uint32_t field_id, const uint8_t** address, bool* no_row) const {
  const uint32_t field_index = field_id & 0xFFFF;
  if (static_cast<int32_t>(field_id >> 16) != Table->Index || field_index >= Table->FieldCount() ||
      Table->Fields[field_index] == nullptr) {
    return false;
  }
  if (HasRow) {
    *address = ActiveBuffer->FieldData(static_cast<int32_t>(field_index));
    *no_row = false;
  } else {
    *address = nullptr;
    *no_row = true;
  }
  return true;
}

}  // namespace Zantor::Sql
