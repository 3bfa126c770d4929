#pragma once

#include <cstdint>
#include <string_view>

#include "framework/base/system_time.h"
#include "platform/dbi/sql/table_cursor.h"
#include "platform/dbi/sql/table_def.h"

// The tables of the local engine whose rows are read by position: -1 before
// the first row, -2 after the last, other values the rows. The engine's row
// search moves them through MoveRow, which hides passing file errors and ends
// on an abort of the running query.

namespace Zantor::Sql {
class CSQLStatement;
class CTableRecordBuffer;
}  // namespace Zantor::Sql

// Raised by a table's scan when the running query is to stop.
class TSqlAbortException {};

// Whether the position stands before the first or after the last row.
inline bool IsOffRow(int64_t position) {
  return position == Zantor::Sql::kBeforeFirst || position == Zantor::Sql::kAfterLast;
}

class TSqlCustomTable : public Zantor::Sql::CTableDef {
 public:
  // Directions of ReadRow.
  enum ReadDirection : int32_t { kReadFirst = 0, kReadNext = 1, kReadLast = 2, kReadPrior = 3, kReadAt = 4 };
  // Kinds of MoveRow.
  enum MoveKind : int32_t { kMoveAt = 0, kMoveNext = 1, kMovePrior = 2 };
  static constexpr int kReadAttempts = 8;

  explicit TSqlCustomTable(std::string_view name) : CTableDef(name) {}

  // Moves the position by the direction and reads that row for the cursor;
  // whether there was one. `now` is the current system time. The reading of
  // the row's data belongs here, so that its EDbiFileError is retried; a seen
  // abort raises TSqlAbortException.
  virtual bool ReadRow(int32_t direction, const Zantor::FileTime& now, int64_t& position,
                       Zantor::Sql::CTableCursor& cursor) = 0;
  // Fills the buffer with the row at the position that ReadRow read for the
  // cursor; a position off the rows gives every field absent. False when the
  // row cannot be given.
  virtual bool LoadRow(Zantor::Sql::CTableCursor& cursor, int64_t position, Zantor::Sql::CTableRecordBuffer& buffer) = 0;

  // Kind 0 the row at the position, 1 the next one (from -1 the first), 2 the
  // prior one (from -2 the last). Off an end: found false, and a move that
  // reads no row leaves the position at that end. Up to eight attempts on
  // EDbiFileError, then that error again; an abort gives found false and
  // false, as does another kind. Otherwise true.
  bool MoveRow(int32_t kind, int64_t& position, bool& found, Zantor::Sql::CTableCursor& cursor);

  // The engine's moves: MoveRow until a row passes the statement's record
  // test (kind 0: that row only); false on an abort.
  bool Move(int32_t mode, int64_t& record_id, bool& found, Zantor::Sql::CSQLStatement& statement,
            Zantor::Sql::CTableCursor& cursor) override;
  // The key is the row's position: that row when it passes the record test;
  // with `outer`, where no row has the key, the row of absent fields when it
  // passes.
  bool Locate(const int64_t* key, bool& found, int64_t& record_id, bool outer, Zantor::Sql::CSQLStatement& statement,
              Zantor::Sql::CTableCursor& cursor) override;

  // Whether the query that moves the cursor is to stop (its abort handler at
  // level 0); never for a cursor no statement has moved.
  static bool CursorAborted(const Zantor::Sql::CTableCursor& cursor);
};

// A table without rows.
class TSqlEmptyTable : public TSqlCustomTable {
 public:
  explicit TSqlEmptyTable(std::string_view name) : TSqlCustomTable(name) {}

  bool ReadRow(int32_t direction, const Zantor::FileTime& now, int64_t& position,
               Zantor::Sql::CTableCursor& cursor) override;
  bool LoadRow(Zantor::Sql::CTableCursor& cursor, int64_t position, Zantor::Sql::CTableRecordBuffer& buffer) override;
};

// Loads the row at the position into the cursor's buffer and runs the
// statement's record test on it (its evaluation error cleared first); false
// when the row cannot be loaded.
bool EvaluateWhereClause(TSqlCustomTable& table, Zantor::Sql::CSQLStatement& statement,
                         Zantor::Sql::CTableCursor& cursor, int64_t position);
// Loads the row into a buffer of its own and takes it into the cursor's buffer
// only when it passes the record test; whether it was taken.
bool ReadMatchingRow(TSqlCustomTable& table, Zantor::Sql::CSQLStatement& statement, Zantor::Sql::CTableCursor& cursor,
                     int64_t position);
