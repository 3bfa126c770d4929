#pragma once

#include <cstdint>
#include <vector>

#include "platform/dbi/backup/columns.h"
#include "platform/dbi/backup/containers.h"
#include "platform/dbi/data/field_row.h"

// The record encoders: one row of a server table becomes one record in the
// table's open slot, its ID lists and texts in the slot's variable area and
// its blob in the blob run. Each answers kEncodeWritten, kEncodeNoRoom (the
// record is not counted; the caller retries in a new slot) or
// kEncodeRunFull (the caller closes the cluster and retries), and hands the
// record's key back. A key outside 1 .. 2^48 - 1 raises "TDbeInt48: Value out
// of range."; other ID columns are copied as they are.
//
// Completing a record: the slot's index record takes it, its first 4 bytes
// the CRC-32C of the rest, the slot's record count grows by one.

using TColumnMap = std::vector<TBackupColumnDesc>;

int EncodeSample(TTableSlotWriter& slot, const TDBIFieldRow& row, const TColumnMap& columns,
                 TBackupRecordContext& context, uint64_t& key);
int EncodeEvent(TTableSlotWriter& slot, const TDBIFieldRow& row, const TColumnMap& columns,
                TBackupRecordContext& context, uint64_t& key);
int EncodeEventData(TTableSlotWriter& slot, const TDBIFieldRow& row, const TColumnMap& columns,
                    TBackupRecordContext& context, uint64_t& key);
int EncodeVCAData(TTableSlotWriter& slot, const TDBIFieldRow& row, const TColumnMap& columns,
                  TBackupRecordContext& context, uint64_t& key);
int EncodeEventType(TTableSlotWriter& slot, const TDBIFieldRow& row, const TColumnMap& columns,
                    TBackupRecordContext& context, uint64_t& key);
int EncodeMediaChannel(TTableSlotWriter& slot, const TDBIFieldRow& row, const TColumnMap& columns,
                       TBackupRecordContext& context, uint64_t& key);

// The table's encoder.
int EncodeRow(TBackupTableKind kind, TTableSlotWriter& slot, const TDBIFieldRow& row, const TColumnMap& columns,
              TBackupRecordContext& context, uint64_t& key);

inline constexpr uint32_t kMaxVCADataSourceUnits = 8192;

// The columns of one row by their place in the table's column map.
class TRowColumns {
 public:
  TRowColumns(const TDBIFieldRow& row, const TColumnMap& columns) : row_(row), columns_(columns) {}

  // Null for NULL and for a column the data set lacks.
  const uint8_t* Value(size_t column, int32_t& type) const;
  bool Present(size_t column) const {
    int32_t type = 0;
    return Value(column, type) != nullptr;
  }
  // A column that exists with the type code and is present.
  bool PresentAs(size_t column, int32_t type) const;
  // Missing: 0.
  uint64_t Id(size_t column) const;
  int64_t Int64(size_t column) const;
  uint8_t Byte(size_t column) const;
  // Raises "TDbeInt48: Value out of range." outside 1 .. 2^48 - 1.
  TDbeInt48 Key(size_t column) const { return TDbeInt48(int64_t(Id(column))); }

 private:
  const TDBIFieldRow& row_;
  const TColumnMap& columns_;
};

// Places of the Samples columns in its column map.
namespace samples_column {
enum : size_t {
  kSampleID,
  kChannelID,
  kTimeStamp,
  kTime,
  kMediaClass,
  kMediaSubClass,
  kDifferentialType,
  kMediaFlags,
  kEventIDs,
  kEventTypeIDs,
  kPrehistEventID,
  kPrehistEventTypeID,
  kSampleData,
  kBackLink,
  kRingNo,
  kArchiveLevel,
};
}  // namespace samples_column
