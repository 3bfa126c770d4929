#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/base/critical_section.h"
#include "framework/base/huge_stream.h"
#include "framework/base/reference.h"
#include "platform/dbi/backup/local_device.h"
#include "platform/dbi/sql/field_match.h"
#include "platform/dbi/backup/row_from_record.h"
#include "platform/dbi/data/engine_table.h"
#include "platform/dbi/sql/field_condition.h"

// The tables through which the local engine reads an opened source of slots
// (a backup file): the rows of a table are the records of its slots, visited
// slot by slot in list order; a slot whose index record shows that it holds
// no matching row is skipped unread. Within a slot a record is tested against
// the cursor's conditions on those columns alone before its checksum is
// checked, and a row holds only the columns its statement reads.
//
// Positions: the low 32 bits the slot's index in the list, the high 32 bits
// the record's index in the slot (signed). -1 (-1, -1) stands before the first
// row and -2 (-2, -1) after the last.
//
// A new kind of table (another record family or another source) supplies:
// a device implementing TDBILocalDevice (ReadSlotData, ReadableSize), the
// slot entry list it collected, and one TDbiBackupTable instance per table,
// that is the record type's check (RecordIsValid), its conversion
// (RowFromRecord), its index record's CanMatch and the names of the types
// (TBackupTypeName), explicitly instantiated in backup_table.cpp.

struct TBackupSlotEntry;
struct TPlxFactory;
struct TMrvFactory;
template <class Factory>
class TZBKBackupReader;
namespace Zantor::Sql {
class CSQLCatalog;
}

namespace MirraneCompatibility {
// The older layout stores no VCAData: its table has this record and answers no row.
struct TCompatVCADataRecord {};
}  // namespace MirraneCompatibility

inline constexpr int64_t BackupRowPosition(int32_t slot, int32_t record) {
  return int64_t(uint64_t(uint32_t(slot)) | uint64_t(uint32_t(record)) << 32);
}
inline constexpr int32_t BackupRowSlot(int64_t position) { return int32_t(uint32_t(uint64_t(position))); }
inline constexpr int32_t BackupRowRecord(int64_t position) { return int32_t(uint32_t(uint64_t(position) >> 32)); }
static_assert(BackupRowPosition(-1, -1) == Zantor::Sql::kBeforeFirst);
static_assert(BackupRowPosition(-2, -1) == Zantor::Sql::kAfterLast);

// One slot's data area in page-aligned memory, kept until another slot is
// loaded (the slot's position is the key) and reallocated only when the slot
// size changes.
class TSlotDataBuffer {
 public:
  // `name`: the destructor's name in the backup error log.
  explicit TSlotDataBuffer(std::string name) : name_(std::move(name)) {}
  TSlotDataBuffer(const TSlotDataBuffer&) = delete;
  TSlotDataBuffer& operator=(const TSlotDataBuffer&) = delete;
  ~TSlotDataBuffer();

  // The slot's area is in the buffer; false without memory or without an open
  // source. An area the source cannot give in full raises EDbiFileError.
  bool Load(TDBILocalDevice& device, const TBackupSlotEntry& entry);
  // Stored record i of the loaded slot, or null when i is not one of its
  // records or the record would end beyond the buffer.
  const uint8_t* GetRecord(uint32_t i) const;
  // How many records GetRecord gives (0 to that number), and the first.
  uint32_t RecordsInBuffer() const;
  const uint8_t* FirstRecord() const { return data_.get(); }
  TSlotDataArea Area() const;
  uint64_t RunBase() const { return run_base_; }
  uint32_t RecordSize() const { return record_size_; }
  // Reads of slot areas started, and those that completed.
  uint64_t Reads() const { return reads_.load(); }
  uint64_t Loads() const { return loads_.load(); }

 private:
  struct TFree {
    void operator()(uint8_t* p) const;
  };
  std::string name_;
  Zantor::TOverlappedStruct read_;
  std::unique_ptr<uint8_t, TFree> data_;
  uint32_t record_count_ = 0;
  uint32_t record_size_ = 0;
  uint32_t size_ = 0;
  bool loaded_ = false;
  uint64_t position_ = 0;
  uint64_t run_base_ = 0;
  std::atomic<uint64_t> reads_{0};
  std::atomic<uint64_t> loads_{0};
};

// What every instance shares: the walk over the slots, the lock, the source
// reference and the key condition.
class TBackupTableBase : public TSqlCustomTable {
 public:
  ~TBackupTableBase() override;

  bool ReadRow(int32_t direction, const Zantor::FileTime& now, int64_t& position,
               Zantor::Sql::CTableCursor& cursor) override;
  bool LoadRow(Zantor::Sql::CTableCursor& cursor, int64_t position, Zantor::Sql::CTableRecordBuffer& buffer) override;
  // The record whose own key equals *key and that passes the record test, in
  // the slots whose index records admit the key and the cursor's conditions.
  bool Locate(const int64_t* key, bool& found, int64_t& record_id, bool outer, Zantor::Sql::CSQLStatement& statement,
              Zantor::Sql::CTableCursor& cursor) override;

  uint64_t SlotReads() const { return buffer_.Reads(); }
  uint64_t SlotLoads() const { return buffer_.Loads(); }
  size_t SlotCount() const;

 protected:
  TBackupTableBase(std::string_view name, TDBILocalDevice& device, const std::vector<TBackupSlotEntry>& slots,
                   std::string buffer_name);

  // False when the table never has rows.
  virtual bool HasRows() const = 0;
  // False when no record of the slot can satisfy every condition; tables
  // without summaries admit every slot.
  virtual bool SlotAdmits(const TBackupSlotEntry& entry, const std::vector<Zantor::Sql::CFieldCondition>& conditions)
      const = 0;
  // The stored record's check (size: the slot's record size).
  virtual bool RecordIsSound(const uint8_t* record, uint32_t size) const = 0;
  // The record's own key, or false when the record is too short to hold it.
  virtual bool RecordKey(const uint8_t* record, uint32_t size, int64_t& key) const = 0;
  virtual void Convert(const uint8_t* record, uint32_t size, const TSlotDataArea& area, uint64_t run_base,
                       Zantor::Sql::CTableRecordBuffer& row) const = 0;
  // In the loaded slot, from record `first` on in steps of `step` (1 or -1)
  // while before `end` (after it, going back): the first sound record that passes the cursor's
  // conditions, or -1. Records are tested against the conditions first, on
  // their conditions' columns alone (decoded into the filter row as a
  // condition asks for them), and only those that pass are checked for
  // soundness. The abort test follows every unsound record and every
  // kRejectsPerAbortTest records the conditions turned away.
  virtual int64_t ScanSlot(int64_t first, int64_t end, int64_t step, Zantor::Sql::CTableCursor& cursor) = 0;

  static constexpr uint32_t kRejectsPerAbortTest = 64;
  TSlotDataBuffer buffer_;
  // The filter row, which wants only the conditions' columns, and the plan
  // of the conditions' test: per condition in order, the column to decode
  // before it (-1 when an earlier condition's decoding serves), and for a
  // comparison on an INT64 or DATETIME field its interval, tested on the
  // column's eight bytes where the record holds them at a fixed place.
  enum TFilterValue : int32_t { kFilterByField, kFilterInt64, kFilterUtc, kFilterLocal };
  struct TFilterStep {
    const Zantor::Sql::CFieldCondition* condition;
    int32_t column;  // the condition's field index as the plan saw it
    int32_t decode;
    TFilterValue field;  // the field's kind: by field, INT64 or DATETIME (kFilterUtc)
    TFilterValue test;
    Zantor::Sql::TInt64Interval interval;
  };
  // Sets each step's test from its condition's kind and values.
  void RefreshFilterValues();
  std::unique_ptr<Zantor::Sql::CTableRecordBuffer> filter_row_;
  std::vector<uint8_t> filter_fields_;
  std::vector<TFilterStep> filter_plan_;
  const Zantor::Sql::CFieldCondition* filter_for_ = nullptr;  // the conditions the plan was made for
  uint32_t filter_rejected_ = 0;

 private:
  // The next (forward) or prior sound record from (s, r) that may pass the
  // cursor's conditions; false off the list.
  bool Scan(bool forward, int32_t s, int32_t r, int64_t& position, Zantor::Sql::CTableCursor& cursor);
  // Whether slot s's record r is sound, its slot loaded; false on a failed load.
  bool Sound(uint32_t s, uint32_t r);
  // The columns of the cursor's conditions, which the filter row decodes.
  void PrepareFilter(const Zantor::Sql::CTableCursor& cursor);

  Zantor::CriticalSection lock_{1000};
  Zantor::ReferencePointer<TDBILocalDevice> device_;
  const std::vector<TBackupSlotEntry>& slots_;
  std::vector<Zantor::Sql::CFieldCondition> key_condition_;
};

template <class Factory, class Record, class IndexRecord>
class TDbiBackupTable final : public TBackupTableBase {
 public:
  TDbiBackupTable(std::string_view name, TDBILocalDevice& device, const std::vector<TBackupSlotEntry>& slots);
  // "TDbiBackupTable<struct F,struct R,struct I>::TSlotDataBuffer::~TSlotDataBuffer".
  static std::string BufferDestructorName();

 protected:
  bool HasRows() const override;
  bool SlotAdmits(const TBackupSlotEntry& entry,
                  const std::vector<Zantor::Sql::CFieldCondition>& conditions) const override;
  bool RecordIsSound(const uint8_t* record, uint32_t size) const override;
  bool RecordKey(const uint8_t* record, uint32_t size, int64_t& key) const override;
  void Convert(const uint8_t* record, uint32_t size, const TSlotDataArea& area, uint64_t run_base,
               Zantor::Sql::CTableRecordBuffer& row) const override;
  int64_t ScanSlot(int64_t first, int64_t end, int64_t step, Zantor::Sql::CTableCursor& cursor) override;

 private:
  // Whether the record passes the cursor's conditions, its soundness aside.
  bool PassesConditions(const uint8_t* record, const TSlotDataArea& area, const Zantor::Sql::CTableCursor& cursor);
};

// Clears the catalogue's tables and registers the six tables over the
// reader's slot lists (Samples, Events, EventData, VCAData, EventTypes,
// MediaChannels; the older layout's VCAData over an empty list).
template <class Factory>
void RegisterBackupTables(Zantor::Sql::CSQLCatalog& catalog, TZBKBackupReader<Factory>& reader);
