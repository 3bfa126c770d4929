#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbi/sql/table_def.h"

// An in-memory table for the tests, the probe and the benchmarks: rows of
// typed cells, record id = row number from 0, Move and Locate as the table
// readers do them (every candidate through the statement's record test), and
// counters of what was read.

namespace Zantor::Sql {

class CTableRecordBuffer;

// One value of a row in its field's type.
struct CMemoryCell {
  bool present = false;
  int64_t integer = 0;  // BOOL, the integer types; DATETIME: UTC milliseconds since 1601
  int16_t bias = 0;     // DATETIME
  double real = 0;
  std::u16string text;
  std::vector<int64_t> vector;
};

class CMemoryTable : public CTableDef {
 public:
  explicit CMemoryTable(std::string_view name) : CTableDef(name) {}

  bool Move(int32_t mode, int64_t& record_id, bool& found, CSQLStatement& statement, CTableCursor& cursor) override;
  bool Locate(const int64_t* key, bool& found, int64_t& record_id, bool outer, CSQLStatement& statement,
              CTableCursor& cursor) override;

  // One cell per field; the first row with a key value is the one located by it.
  void AddRow(std::vector<CMemoryCell> row);
  // The row stays counted but is never read again; its record id is not reused.
  // False for an unknown or already deleted row.
  bool DeleteRow(size_t index);
  size_t RowCount() const { return rows_.size(); }
  void LoadRow(size_t index, CTableRecordBuffer& buffer) const;

  struct Counters {
    int64_t moves = 0;        // Move calls
    int64_t move_reads = 0;   // records Move read
    int64_t locates = 0;      // Locate calls
    int64_t locate_reads = 0; // records Locate read by key
  };
  Counters Reads;

  // With keys that rise with the record ids, Move reads only the records
  // whose keys the cursor's key conditions leave, as a reader with a key index
  // does (off by default: the counters then show every record read).
  void SetKeySeek(bool on) { key_seek_ = on; }

 private:
  // Reads the record into the cursor; whether it passes the record test.
  bool TryRecord(size_t index, CSQLStatement& statement, CTableCursor& cursor) const;
  // The record ids from `first` to `last` that the key conditions leave.
  void KeyBounds(const CTableCursor& cursor, int64_t* first, int64_t* last) const;

  std::vector<std::vector<CMemoryCell>> rows_;
  std::vector<bool> deleted_;
  std::map<int64_t, size_t> keys_;
  std::vector<int64_t> row_keys_;  // per row while the keys rise
  int32_t key_field_ = -1;
  bool ascending_keys_ = true;
  bool key_seek_ = false;
};

}  // namespace Zantor::Sql
