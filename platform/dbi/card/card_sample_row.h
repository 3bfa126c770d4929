#pragma once

#include <cstdint>

#include "platform/dbi/backup/backup_format.h"
#include "platform/dbi/backup/format_checks.h"
#include "platform/dbi/backup/row_from_record.h"
#include "platform/dbi/card/card_page_desc.h"

// How the Samples table of a card reads its rows through the backup table
// pattern: the card reader hands each block to the table as a slot whose
// records are TCardSampleRow (the block's record behind its sample ID) and
// whose run base is the block's sector address.

struct TCardFactory {};

struct __attribute__((packed)) TCardSampleRow {
  uint32_t Reserved = 0;
  TDbeInt48 SampleID;
  uint16_t Zero = 0;
  CorvaneCard::TCardRecord Record;
};
static_assert(sizeof(TCardSampleRow) == 62);
static_assert(offsetof(TCardSampleRow, SampleID) == 4 && offsetof(TCardSampleRow, Record) == 12);

// The platform Samples record of a card record: ChannelID 1, the time stamp
// of both halves, the back link when its page and entry are valid, and with
// the motion bit the event and event type as one-element lists at 32 and 40
// of the 50-byte record (see CardRecordArea).
TPlxSamplesRecord CardSamplesRecord(const CorvaneCard::TCardRecord& record, uint64_t sample_id);
// The 50-byte record as the base of those lists.
TSlotDataArea CardRecordArea(const CorvaneCard::TCardRecord& record);

// The Samples row: the platform conversion, and SampleData as the slot
// reference {block address + start sector, size, sample ID} unless size 0.
void RowFromRecord(const TCardSampleRow& record, const TSlotDataArea& area, CTableRecordBuffer& row,
                   uint64_t block_address);

// Every row the card reader hands over is sound.
template <>
inline bool RecordIsValid<TCardSampleRow>(const void*, uint32_t size) {
  return size >= sizeof(TCardSampleRow);
}
