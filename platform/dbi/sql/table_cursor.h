#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/dbi/sql/field_condition.h"
#include "platform/dbi/sql/record_buffer.h"

// Where a statement stands in one of its FROM tables, with the current row.

namespace Zantor::Sql {

class CTableDef;
class CSQLStatement;
struct CJoinDescriptor;

// What a table keeps with a cursor between its moves, for its own use; the
// owner marks whose it is.
class CCursorTableState {
 public:
  virtual ~CCursorTableState() = default;
  const void* Owner = nullptr;
};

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
  // One step of the row search on this cursor: through the joins that locate
  // it by key when there are any (`located_by`, in join order), else the next
  // (prior) record, or the restore record first. Whether the cursor now has a row.
  bool FindRow(bool backward, bool exact, bool relative, const std::vector<const CJoinDescriptor*>& located_by,
               CSQLStatement& statement);

  bool Located = false;
  CTableDef* Table;
  int64_t RecordId = kBeforeFirst;
  int64_t RestoreRecordId = kBeforeFirst;
  bool Restore = false;
  bool HasRow = false;
  CTableRecordBuffer RecordBuffer;
  CTableRecordBuffer* ActiveBuffer;
  std::vector<CFieldCondition> Conditions;
  // The statement whose search last moved the cursor (its abort state), or null.
  CSQLStatement* Statement = nullptr;
  // Set by the statement before it searches: the joins that locate this
  // cursor, and one byte per field of the table, non-zero for the fields the
  // statement reads (the result columns, its conditions, its program and its
  // joins); empty when the statement has not said, which wants every field.
  std::vector<const CJoinDescriptor*> LocatedBy;
  std::vector<uint8_t> WantedFields;
  std::unique_ptr<CCursorTableState> TableState;
};

inline bool IsValidRecordId(int64_t record_id) {
  return record_id != kBeforeFirst && record_id != kAfterLast;
}

}  // namespace Zantor::Sql
