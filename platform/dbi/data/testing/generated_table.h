#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/dbi/data/engine_table.h"

// A table of computed rows for the tests, the probe and the benchmark. Row r
// (position r, 0-based) of a table with n rows holds, by column:
//    0 ID   INT64 key  r
//    1 I32  INT32      3r - 1000 (cut to 32 bits)
//    2 DBL  DOUBLE     r / 4, NULL when r % 5 == 4
//    3 TXT  STRING     "R" and r in decimal
//    4 FLG  BOOL       r % 2
//    5 U8   UINT8      r % 256
//    6 U16  UINT16     7r % 65536
//    7 U32  UINT32     2654435761 r % 2^32
//    8 TS   DATETIME   UTC milliseconds 13000000000000 + 1000 r, bias 60
//    9 VEC  VECTOR     the first r % 3 of {r, -r, r * r}
//   10 BLB  BLOB       position 4096 r, length r % 100, key r; NULL when r % 7 == 3
// The test hooks: reads that fail with EDbiFileError, a routine called before
// each row is read, more rows later, and counts of what was read.

namespace Zantor::Sql {
class CSQLCatalog;
}

class TGeneratedTable : public TSqlCustomTable {
 public:
  static constexpr int kColumnCount = 11;
  static constexpr int64_t kFirstTime = 13000000000000;
  static constexpr int16_t kBias = 60;

  TGeneratedTable(std::string_view name, int64_t rows) : TSqlCustomTable(name), rows_(rows) {}

  // Registers a table with its first `columns` columns (1 to 11).
  static TGeneratedTable* Register(Zantor::Sql::CSQLCatalog& catalog, std::string_view name, int64_t rows,
                                   int columns);

  bool ReadRow(int32_t direction, const Zantor::FileTime& now, int64_t& position,
               Zantor::Sql::CTableCursor& cursor) override;
  bool LoadRow(Zantor::Sql::CTableCursor& cursor, int64_t position, Zantor::Sql::CTableRecordBuffer& buffer) override;

  void SetRowCount(int64_t rows) { rows_.store(rows); }
  int64_t RowCount() const { return rows_.load(); }
  // The next `count` reads raise EDbiFileError(message, code, class_value).
  void FailReads(int count, std::string message, int32_t code, int32_t class_value);
  // Called with the position of each row about to be read.
  void OnRead(std::function<void(int64_t position)> hook);

  int64_t ReadCalls() const { return read_calls_.load(); }
  uint64_t LastFileTime() const { return last_time_.load(); }

 private:
  std::atomic<int64_t> rows_;
  std::atomic<int64_t> read_calls_{0};
  std::atomic<uint64_t> last_time_{0};
  std::mutex lock_;
  int failures_ = 0;
  std::string failure_message_;
  int32_t failure_code_ = 0;
  int32_t failure_class_ = 0;
  std::function<void(int64_t)> on_read_;
};
