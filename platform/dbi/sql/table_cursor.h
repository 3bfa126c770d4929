#pragma once

#include <cstdint>
#include <vector>

#include "platform/dbi/sql/field_condition.h"
#include "platform/dbi/sql/record_buffer.h"

// Where a statement stands in one of its FROM tables, with the current row.

namespace Zantor::Sql {

class CTableDef;

inline constexpr int64_t kBeforeFirst = -1;
inline constexpr int64_t kAfterLast = -2;

class CTableCursor {
 public:
  explicit CTableCursor(CTableDef* table);
  CTableCursor(const CTableCursor&) = delete;
  CTableCursor& operator=(const CTableCursor&) = delete;

  // Before the first record (forward) or after the last (backward), or at the
  // restore record id when one is set.
  void Reset(bool backward);
  void ClearRestore();
  // Whether this cursor answers for the packed field id; then the value's
  // address (null when absent or without a row) and whether there is no row.
  bool GetFieldValue(uint32_t field_id, const uint8_t** address, bool* no_row) const;

  bool Located = false;
  CTableDef* Table;
  int64_t RecordId = kBeforeFirst;
  int64_t RestoreRecordId = kBeforeFirst;
  bool Restore = false;
  bool HasRow = false;
  CTableRecordBuffer RecordBuffer;
  CTableRecordBuffer* ActiveBuffer;
  std::vector<CFieldCondition> Conditions;
};

inline bool IsValidRecordId(int64_t record_id) {
  return record_id != kBeforeFirst && record_id != kAfterLast;
}

}  // namespace Zantor::Sql
