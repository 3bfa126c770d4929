#pragma once

#include <cstdint>

#include "platform/dbi/backup/backup_format.h"
#include "platform/dbi/sql/record_buffer.h"

// The rows of stored records: each conversion clears the row, stores the key
// first and then the columns in the table's order. Variable parts are read
// from the slot data area only where their first byte lies at or after the
// record area and before the area's end, and only as far as the area goes.
// Columns the row does not want (CTableRecordBuffer::SetWantedFields) are
// neither decoded nor stored.

// A slot's data area: its start, size and the end of its records (record
// count x record size).
struct TSlotDataArea {
  const uint8_t* Start = nullptr;
  uint32_t Size = 0;
  uint32_t RecordsEnd = 0;
};

using Zantor::Sql::CTableRecordBuffer;

// One column of the record into the row, as RowFromRecord stores it (nothing
// for a column the record leaves NULL or the table lacks; the row is not
// cleared). `run_base` is read by the columns that hold blobs.
void ColumnFromRecord(const TPlxSamplesRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row,
                      uint64_t run_base, int32_t column);
void ColumnFromRecord(const TPlxEventsRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row,
                      uint64_t run_base, int32_t column);
void ColumnFromRecord(const TPlxEventDataRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row,
                      uint64_t run_base, int32_t column);
void ColumnFromRecord(const TPlxVCADataRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row,
                      uint64_t run_base, int32_t column);
void ColumnFromRecord(const TPlxEventTypesRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row,
                      uint64_t run_base, int32_t column);
void ColumnFromRecord(const TPlxMediaChannelsRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row,
                      uint64_t run_base, int32_t column);

// The Samples columns both layouts hold in every record at eight bytes.
enum : int32_t { kSamplesSampleID, kSamplesChannelID, kSamplesTimeStamp, kSamplesTime };

// The eight bytes ColumnFromRecord stores for such a column, without a row;
// false for the other columns. Inline: the backup tables test it per record.
template <typename Record>
inline bool SamplesFixedColumn(const Record& record, int32_t column, uint64_t& image) {
  switch (column) {
    case kSamplesSampleID:
      image = record.SampleID.Value();
      return true;
    case kSamplesChannelID:
      image = record.ChannelID.Value();
      return true;
    case kSamplesTimeStamp:
      image = uint64_t(record.TimeStamp);
      return true;
    case kSamplesTime:
      image = (record.Time.Milliseconds() & 0xFFFFFFFFFFFFull) | uint64_t(uint16_t(record.Time.Bias)) << 48;
      return true;
    default:
      return false;
  }
}

inline bool FixedColumn(const TPlxSamplesRecord& record, int32_t column, uint64_t& image) {
  return SamplesFixedColumn(record, column, image);
}

void RowFromRecord(const TPlxSamplesRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row,
                   uint64_t run_base);
void RowFromRecord(const TPlxEventsRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row);
void RowFromRecord(const TPlxEventDataRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row,
                   uint64_t run_base);
void RowFromRecord(const TPlxVCADataRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row);
void RowFromRecord(const TPlxEventTypesRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row);
void RowFromRecord(const TPlxMediaChannelsRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row);

namespace MirraneCompatibility {

void ColumnFromRecord(const TCompatSamplesRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row,
                      uint64_t run_base, int32_t column);
void ColumnFromRecord(const TCompatEventsRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row,
                      uint64_t run_base, int32_t column);
void ColumnFromRecord(const TCompatEventDataRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row,
                      uint64_t run_base, int32_t column);
void ColumnFromRecord(const TCompatEventTypesRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row,
                      uint64_t run_base, int32_t column);
void ColumnFromRecord(const TCompatMediaChannelsRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row,
                      uint64_t run_base, int32_t column);

inline bool FixedColumn(const TCompatSamplesRecord& record, int32_t column, uint64_t& image) {
  return SamplesFixedColumn(record, column, image);
}

void RowFromRecord(const TCompatSamplesRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row,
                   uint64_t run_base);
void RowFromRecord(const TCompatEventsRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row);
void RowFromRecord(const TCompatEventDataRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row,
                   uint64_t run_base);
void RowFromRecord(const TCompatEventTypesRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row);
void RowFromRecord(const TCompatMediaChannelsRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row);

}  // namespace MirraneCompatibility
