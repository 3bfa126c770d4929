/*
 * Moves through table rows by position and applies a statement's record test to them. Move and
 * Locate go through MoveRow, which calls the table's ReadRow; the test then has LoadRow fill a
 * buffer from the row just read, so a real row must be read before it is loaded. The boolean
 * result of a move tells whether it ran to its end, while `found` tells whether there is a row.
 */
#include "platform/dbi/data/engine_table.h"

#include <memory>

#include "platform/dbi/data/dbi_errors.h"
#include "platform/dbi/sql/record_buffer.h"
#include "platform/dbi/sql/statement_search.h"
#include "platform/dbi/sql/vocabulary.h"

using Zantor::Sql::CSQLStatement;
using Zantor::Sql::CTableCursor;
using Zantor::Sql::CTableRecordBuffer;
using Zantor::Sql::kAfterLast;
using Zantor::Sql::kBeforeFirst;

bool TSqlCustomTable::MoveRow(int32_t kind, int64_t& position, bool& found, CTableCursor& cursor) {
  found = false;
  if (kind != kMoveAt && kind != kMoveNext && kind != kMovePrior) return false;
  // ReadRow may change the position before it fails, so each retry starts from the saved one.
  const int64_t start = position;
  for (int attempt = 1;; ++attempt) {
    position = start;
    found = false;
    try {
      const Zantor::FileTime now = Zantor::GetSystemTimeAsFileTime();
      switch (kind) {
        case kMoveAt:
          if (!IsOffRow(position)) found = ReadRow(kReadAt, now, position, cursor);
          break;
        case kMoveNext:
          if (position == kAfterLast) break;
          found = ReadRow(position == kBeforeFirst ? kReadFirst : kReadNext, now, position, cursor);
          // From -1 on an empty table, the failed read leaves -2, and a further next move reads
          // nothing.
          if (!found) position = kAfterLast;
          break;
        default:
          if (position == kBeforeFirst) break;
          found = ReadRow(position == kAfterLast ? kReadLast : kReadPrior, now, position, cursor);
          if (!found) position = kBeforeFirst;
          break;
      }
      return true;
    } catch (const EDbiFileError&) {
      // Seven failures are retried at once; the eighth is passed on.
      if (attempt >= kReadAttempts) throw;
    } catch (const TSqlAbortException&) {
      found = false;
      return false;
    }
  }
}

bool TSqlCustomTable::Move(int32_t mode, int64_t& record_id, bool& found, CSQLStatement& statement,
                           CTableCursor& cursor) {
  found = false;
  // Lets CursorAborted find the running statement during a scan.
  cursor.Statement = &statement;
  for (;;) {
    bool row = false;
    if (!MoveRow(mode, record_id, row, cursor)) return false;
    if (!row) return true;
    if (EvaluateWhereClause(*this, statement, cursor, record_id)) {
      found = true;
      return true;
    }
    // Without this, a rejected row would be read again and again, as the position does not
    // advance.
    if (mode == kMoveAt) return true;
    if (statement.Aborted()) return false;
  }
}

bool TSqlCustomTable::Locate(const int64_t* key, bool& found, int64_t& record_id, bool outer,
                             CSQLStatement& statement, CTableCursor& cursor) {
  found = false;
  cursor.Statement = &statement;
  if (key != nullptr && !IsOffRow(*key)) {
    int64_t position = *key;
    bool row = false;
    if (!MoveRow(kMoveAt, position, row, cursor)) return false;
    if (row) {
      if (EvaluateWhereClause(*this, statement, cursor, position)) {
        record_id = position;
        found = true;
      }
      // A row that exists but fails the test ends the search without the outer row.
      return true;
    }
  }
  // Position -1 is off the rows, so LoadRow gives absent fields; record_id stays as it was.
  if (outer) found = ReadMatchingRow(*this, statement, cursor, kBeforeFirst);
  return true;
}

bool TSqlCustomTable::CursorAborted(const CTableCursor& cursor) {
  return cursor.Statement != nullptr && cursor.Statement->Aborted();
}

bool TSqlEmptyTable::ReadRow(int32_t, const Zantor::FileTime&, int64_t&, CTableCursor&) { return false; }

bool TSqlEmptyTable::LoadRow(CTableCursor&, int64_t, CTableRecordBuffer& buffer) {
  buffer.NewRow();
  return true;
}

bool EvaluateWhereClause(TSqlCustomTable& table, CSQLStatement& statement, CTableCursor& cursor, int64_t position) {
  // Overwrites the cursor's buffer even when the test then rejects the row, unlike
  // ReadMatchingRow.
  if (!table.LoadRow(cursor, position, cursor.RecordBuffer)) return false;
  statement.EvalError = Zantor::Sql::kErrNoErr;
  return statement.TestRecord(cursor, cursor.RecordBuffer);
}

bool ReadMatchingRow(TSqlCustomTable& table, CSQLStatement& statement, CTableCursor& cursor, int64_t position) {
  const auto row = std::make_unique<CTableRecordBuffer>(&table);
  if (!table.LoadRow(cursor, position, *row)) return false;
  statement.EvalError = Zantor::Sql::kErrNoErr;
  if (!statement.TestRecord(cursor, *row)) return false;
  cursor.RecordBuffer.Assign(*row);
  return true;
}
