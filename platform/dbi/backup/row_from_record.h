#pragma once

#include <cstdint>

#include "platform/dbi/backup/backup_format.h"
#include "platform/dbi/sql/record_buffer.h"

// The rows of stored records: each conversion clears the row, stores the key
// first and then the columns in the table's order. Variable parts are read
// from the slot data area only where their first byte lies at or after the
// record area and before the area's end, and only as far as the area goes.

// A slot's data area: its start, size and the end of its records (record
// count x record size).
struct TSlotDataArea {
  const uint8_t* Start = nullptr;
  uint32_t Size = 0;
  uint32_t RecordsEnd = 0;
};

using Zantor::Sql::CTableRecordBuffer;

void RowFromRecord(const TPlxSamplesRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row,
                   uint64_t run_base);
void RowFromRecord(const TPlxEventsRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row);
void RowFromRecord(const TPlxEventDataRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row,
                   uint64_t run_base);
void RowFromRecord(const TPlxVCADataRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row);
void RowFromRecord(const TPlxEventTypesRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row);
void RowFromRecord(const TPlxMediaChannelsRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row);

namespace MirraneCompatibility {

void RowFromRecord(const TCompatSamplesRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row,
                   uint64_t run_base);
void RowFromRecord(const TCompatEventsRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row);
void RowFromRecord(const TCompatEventDataRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row,
                   uint64_t run_base);
void RowFromRecord(const TCompatEventTypesRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row);
void RowFromRecord(const TCompatMediaChannelsRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row);

}  // namespace MirraneCompatibility
