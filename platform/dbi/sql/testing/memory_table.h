#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbi/sql/table_def.h"

// An in-memory table for the tests, the probe and the benchmarks: rows given
// as typed cells and kept in the record buffer's layout, record id = row
// number from 0, Move and Locate as the table readers do them (every
// candidate through the statement's record test, read in place), and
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
  explicit CMemoryTable(std::string_view name);
  ~CMemoryTable() override;

  bool Move(int32_t mode, int64_t& record_id, bool& found, CSQLStatement& statement, CTableCursor& cursor) override;
  bool Locate(const int64_t* key, bool& found, int64_t& record_id, bool outer, CSQLStatement& statement,
              CTableCursor& cursor) override;

  // One cell per field; the first row with a key value is the one located by it.
  void AddRow(std::vector<CMemoryCell> row);
  // The row stays counted but is never read again; its record id is not reused.
  // False for an unknown or already deleted row.
  bool DeleteRow(size_t index);
  size_t RowCount() const { return rows_.size(); }
  // A copy of the row in the buffer.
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
  // A row as the record buffer lays it out: one offset per field, then the
  // values, kept in blocks that never move.
  struct StoredRow {
    const uint32_t* offsets = nullptr;
    const uint8_t* data = nullptr;
    uint32_t size = 0;
  };
  struct KeyRange;

  // The record ids from `first` to `last` that the key conditions leave, and
  // the conditions (bit i: the cursor's condition i) that every record
  // between them satisfies.
  struct Bounds {
    int64_t first = 0;
    int64_t last = -1;
    uint64_t holding = 0;
  };

  // Reads the record into the cursor, in place; whether it passes the record
  // test, with the conditions of `holding` taken as met.
  bool TryRecord(size_t index, CSQLStatement& statement, CTableCursor& cursor, uint64_t holding = 0) const;
  Bounds KeyBounds(const CTableCursor& cursor) const;
  // KeyBounds, found when a scan starts from an end and kept with the
  // cursor while the scan goes on.
  Bounds CursorKeyBounds(CTableCursor& cursor, bool from_an_end) const;
  // The row of a key, or -1.
  int64_t RowOfKey(int64_t key) const;
  uint8_t* Allocate(size_t size);

  std::vector<StoredRow> rows_;
  std::vector<std::unique_ptr<uint8_t[]>> blocks_;
  size_t block_free_ = 0;
  std::vector<uint8_t> deleted_;
  std::map<int64_t, size_t> keys_;
  std::vector<int64_t> row_keys_;  // per row: its key (rising while ascending_keys_), or 0
  std::vector<bool> has_key_;
  size_t block_size_ = 0;
  int32_t key_field_ = -1;
  bool ascending_keys_ = true;
  bool key_seek_ = false;
  std::unique_ptr<CTableRecordBuffer> encoder_;
};

}  // namespace Zantor::Sql
