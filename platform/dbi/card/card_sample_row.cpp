#include "platform/dbi/card/card_sample_row.h"

#include "platform/dbi/backup/blob_desc.h"
#include "platform/dbi/backup/variable_parts.h"

using CorvaneCard::TCardRecord;

namespace {

constexpr int32_t kSampleDataColumn = 9;

}  // namespace

TSlotDataArea CardRecordArea(const TCardRecord& record) {
  TSlotDataArea area;
  area.Start = reinterpret_cast<const uint8_t*>(&record);
  area.Size = sizeof record;
  area.RecordsEnd = offsetof(TCardRecord, EventID);
  return area;
}

TPlxSamplesRecord CardSamplesRecord(const TCardRecord& record, uint64_t sample_id) {
  const CorvaneCard::TCardIndexEntry& entry = record.Entry;
  TPlxSamplesRecord samples;
  samples.SampleID = TDbeInt48::FromBits(sample_id);
  samples.ChannelID = TDbeInt48::FromBits(1);
  samples.TimeStamp = int64_t(uint64_t(entry.TimeStampHigh) << 32 | entry.TimeStampLow);
  samples.Time = entry.Time;
  samples.MediaClass = entry.MediaClass;
  samples.MediaSubClass = entry.MediaSubClass;
  samples.DifferentialType = entry.DifferentialType;
  samples.MediaFlags = entry.MediaFlags;
  if ((entry.MediaFlags & CorvaneCard::kMotionFlag) != 0) {
    samples.EventIDs = EncodeShortReference(offsetof(TCardRecord, EventID), 1);
    samples.EventTypeIDs = EncodeShortReference(offsetof(TCardRecord, EventTypeID), 1);
  }
  if (entry.BackLinkPage < CorvaneCard::kIndexPageCount && entry.BackLinkEntry < 128) {
    samples.BackLink = TDbeInt48::FromBits(CorvaneCard::CardBackLinkId(entry));
  }
  return samples;
}

void RowFromRecord(const TCardSampleRow& record, const TSlotDataArea&, CTableRecordBuffer& row,
                   uint64_t block_address) {
  const TCardRecord& card = record.Record;
  RowFromRecord(CardSamplesRecord(card, record.SampleID.Value()), CardRecordArea(card), row, 0);
  if (card.Entry.SlotSize == 0) return;
  TCardBlobDesc blob;
  blob.address = block_address + card.Entry.StartSector;
  blob.size = card.Entry.SlotSize;
  blob.key_low = uint32_t(record.SampleID.Value());
  blob.key_high = uint16_t(record.SampleID.Value() >> 32);
  row.SetBlob(kSampleDataColumn, blob);
}
