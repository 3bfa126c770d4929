#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "framework/base/critical_section.h"
#include "platform/dbi/data/engine_table.h"

// A table over records of one size sorted by their 48-bit key (uint32 low,
// uint16 high at byte 4 of each record). A row's position is its key; next
// and prior find the neighbour key by binary search.
class TSqlVectorTable : public TSqlCustomTable {
 public:
  explicit TSqlVectorTable(std::string_view name) : TSqlCustomTable(name) {}

  bool ReadRow(int32_t direction, const Zantor::FileTime& now, int64_t& position,
               Zantor::Sql::CTableCursor& cursor) override;
  bool LoadRow(Zantor::Sql::CTableCursor& cursor, int64_t position, Zantor::Sql::CTableRecordBuffer& buffer) override;

  static constexpr size_t kKeyOffset = 4;

 protected:
  virtual size_t RecordCount() const = 0;
  // Record i in key order; each holds at least kKeyOffset + 6 bytes.
  virtual const uint8_t* RecordAt(size_t i) const = 0;
  virtual void WriteRow(const uint8_t* record, Zantor::Sql::CTableRecordBuffer& row) const = 0;

 private:
  int64_t KeyAt(size_t i) const;
  // The first record whose key is not below `key`.
  size_t LowerBound(int64_t key) const;

  Zantor::CriticalSection lock_{1000};
};
