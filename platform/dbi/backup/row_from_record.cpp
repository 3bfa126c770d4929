#include "platform/dbi/backup/row_from_record.h"

#include <cstring>
#include <optional>

#include "platform/dbi/backup/field_row.h"
#include "platform/dbi/backup/variable_parts.h"

namespace {

using namespace BackupRow;
using MirraneCompatibility::TCompatReference;

constexpr uint32_t kId48Size = 6;
constexpr uint32_t kIdSize = 8;
constexpr uint32_t kUnitSize = 2;

// The usable elements of a part: where they start and how many.
struct TPartData {
  const uint8_t* Data = nullptr;
  uint32_t Count = 0;
};

TPartData Usable(const TSlotDataArea& area, TVariablePart part, uint32_t element_size, uint32_t max_count) {
  const std::optional<TVariablePart> usable = UsablePart(part, element_size, max_count, area.RecordsEnd, area.Size);
  if (!usable) return {};
  return {area.Start + usable->Offset, usable->Count};
}

int64_t Id(const TDbeInt48& id) {
  return int64_t(id.Value());
}

void SetId(CTableRecordBuffer& row, int32_t column, const TDbeInt48& id) {
  row.SetInt64(column, Id(id));
}

void SetIdUnlessZero(CTableRecordBuffer& row, int32_t column, const TDbeInt48& id) {
  if (id.Value() != 0) SetId(row, column, id);
}

void SetTime(CTableRecordBuffer& row, int32_t column, const TStoredDateTime& time) {
  row.SetDateTime(column, time.Milliseconds(), time.Bias);
}

void SetTimeUnlessZero(CTableRecordBuffer& row, int32_t column, const TStoredDateTime& time) {
  if (!time.IsZero()) SetTime(row, column, time);
}

void SetBlobUnlessEmpty(CTableRecordBuffer& row, int32_t column, uint32_t length, uint32_t unit, uint64_t run_base,
                        const TDbeInt48& key) {
  if (length == 0) return;
  TZbkBlobDesc blob;
  blob.position = run_base + uint64_t(unit) * kBlobUnitSize;
  blob.length = length;
  blob.key_low = uint32_t(key.Value());
  blob.key_high = uint16_t(key.Value() >> 32);
  row.SetBlob(column, blob);
}

void SetShortText(CTableRecordBuffer& row, int32_t column, const TSlotDataArea& area, uint32_t reference) {
  const TPartData text = Usable(area, DecodeShortReference(reference), kUnitSize, kMaxTextUnits);
  SetText(row, column, text.Data, text.Count);
}

void SetLongUtf8Text(CTableRecordBuffer& row, int32_t column, const TSlotDataArea& area,
                     const TLongReference& reference, uint32_t max_bytes) {
  const TPartData text = Usable(area, DecodeLongReference(reference), 1, max_bytes);
  SetUtf8Text(row, column, reinterpret_cast<const char*>(text.Data), text.Count);
}

void SetCompatText(CTableRecordBuffer& row, int32_t column, const TSlotDataArea& area,
                   const TCompatReference& reference) {
  const TPartData text = Usable(area, DecodeCompatReference(reference), kUnitSize, kMaxTextUnits);
  SetText(row, column, text.Data, text.Count);
}

void SetCompatUtf8Text(CTableRecordBuffer& row, int32_t column, const TSlotDataArea& area,
                       const TCompatReference& reference, uint32_t max_bytes) {
  const TPartData text = Usable(area, DecodeCompatReference(reference), 1, max_bytes);
  SetUtf8Text(row, column, reinterpret_cast<const char*>(text.Data), text.Count);
}

// An ID list with the prehistory ID last: the list and the ID when the ID is
// not 0, else the list when the reference counts elements, else NULL.
void SetIdList(CTableRecordBuffer& row, int32_t column, const TSlotDataArea& area, TVariablePart part,
               uint32_t element_size, const TDbeInt48& prehistory) {
  if (prehistory.Value() == 0 && part.Count == 0) return;
  const TPartData list = Usable(area, part, element_size, kMaxIdListElements);
  if (element_size == kId48Size) {
    if (prehistory.Value() != 0) {
      SetId48VectorPlus(row, column, list.Data, list.Count, Id(prehistory));
    } else {
      SetId48Vector(row, column, list.Data, list.Count);
    }
  } else if (prehistory.Value() != 0) {
    SetVectorPlus(row, column, list.Data, list.Count, Id(prehistory));
  } else {
    SetVector(row, column, list.Data, list.Count);
  }
}

// Columns of the tables.
namespace samples {
enum : int32_t {
  kSampleID, kChannelID, kTimeStamp, kTime, kMediaClass, kMediaSubClass, kDifferentialType, kMediaFlags,
  kEventIDs, kSampleData, kBackLink, kEventTypeIDs, kPrehistEventID, kPrehistEventTypeID, kRingNo,
  kArchiveLevel, kRingAL,
};
}
namespace events {
enum : int32_t {
  kEventID, kEventTypeID, kStartTime, kPrehistTime, kStopTime, kStopHintID, kForeignKey, kMediaChannels,
};
}
namespace event_data {
enum : int32_t {
  kEventDataID, kEventID, kEventTypeID, kEventDataTime, kEventDataKind, kEventInt32, kEventInt64 = kEventInt32 + 4,
  kEventDouble = kEventInt64 + 4, kEventTimeA = kEventDouble + 2, kEventTimeB, kTexts, kEventData = kTexts + 8,
};
}
namespace vca {
enum : int32_t { kDataID, kDataKind, kStartTime, kEndTime, kChannelID, kXLeft, kData = kXLeft + 4 };
}
namespace channels {
enum : int32_t {
  kChannelID, kGlobalNumber, kChannelName, kDescription, kDewarpSettings, kPrivacyMaskingSettings,
  kPrivacyMaskingMode, kChannelActive,
};
}

// The optional EventData columns of presence bits 0 to 11, both layouts.
template <typename Record>
void SetEventDataValues(CTableRecordBuffer& row, const Record& record, uint32_t presence) {
  using namespace event_data;
  for (int i = 0; i < 4; ++i) {
    if ((presence >> i & 1) != 0) row.SetInt32(kEventInt32 + i, record.EventInt32[i]);
    if ((presence >> (4 + i) & 1) != 0) row.SetInt64(kEventInt64 + i, record.EventInt64[i]);
  }
  for (int i = 0; i < 2; ++i) {
    if ((presence >> (8 + i) & 1) != 0) row.SetDouble(kEventDouble + i, record.EventDouble[i]);
  }
  if ((presence >> 10 & 1) != 0) SetTime(row, kEventTimeA, record.EventTime_A);
  if ((presence >> 11 & 1) != 0) SetTime(row, kEventTimeB, record.EventTime_B);
}

// The Samples columns both layouts store alike; the lists come as parts of
// elements of `element_size` bytes.
template <typename Record>
void SetSamplesColumns(const Record& record, const TSlotDataArea& area, CTableRecordBuffer& row, uint64_t run_base,
                       TVariablePart event_ids, TVariablePart event_type_ids, uint32_t element_size) {
  using namespace samples;
  row.NewRow();
  SetId(row, kSampleID, record.SampleID);
  SetId(row, kChannelID, record.ChannelID);
  row.SetInt64(kTimeStamp, record.TimeStamp);
  SetTime(row, kTime, record.Time);
  row.SetUInt8(kMediaClass, record.MediaClass);
  row.SetUInt8(kMediaSubClass, record.MediaSubClass);
  row.SetUInt8(kDifferentialType, record.DifferentialType);
  SetIdUnlessZero(row, kBackLink, record.BackLink);
  SetIdUnlessZero(row, kPrehistEventID, record.PrehistEventID);
  SetIdList(row, kEventIDs, area, event_ids, element_size, record.PrehistEventID);
  SetIdUnlessZero(row, kPrehistEventTypeID, record.PrehistEventTypeID);
  SetIdList(row, kEventTypeIDs, area, event_type_ids, element_size, record.PrehistEventTypeID);
  SetBlobUnlessEmpty(row, kSampleData, record.SampleDataLength, record.SampleDataUnit, run_base, record.SampleID);
}

// The Events columns both layouts store alike (ForeignKey apart).
template <typename Record>
void SetEventsColumns(const Record& record, const TSlotDataArea& area, CTableRecordBuffer& row,
                      TVariablePart media_channels, uint32_t element_size) {
  using namespace events;
  row.NewRow();
  SetId(row, kEventID, record.EventID);
  SetId(row, kEventTypeID, record.EventTypeID);
  SetTimeUnlessZero(row, kStartTime, record.StartTime);
  SetTimeUnlessZero(row, kPrehistTime, record.PrehistTime);
  SetTimeUnlessZero(row, kStopTime, record.StopTime);
  SetIdUnlessZero(row, kStopHintID, record.StopHintID);
  SetIdList(row, kMediaChannels, area, media_channels, element_size, TDbeInt48());
}

// The EventData columns both layouts store alike (the texts apart).
template <typename Record>
void SetEventDataColumns(const Record& record, CTableRecordBuffer& row, uint64_t run_base) {
  using namespace event_data;
  row.NewRow();
  SetId(row, kEventDataID, record.EventDataID);
  SetId(row, kEventID, record.EventID);
  SetId(row, kEventTypeID, record.EventTypeID);
  SetTime(row, kEventDataTime, record.EventDataTime);
  row.SetInt32(kEventDataKind, int32_t(record.EventDataKind));
  SetEventDataValues(row, record, record.Presence);
  SetBlobUnlessEmpty(row, kEventData, record.EventDataLength, record.EventDataUnit, run_base, record.EventDataID);
}

}  // namespace

void RowFromRecord(const TPlxSamplesRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row,
                   uint64_t run_base) {
  using namespace samples;
  SetSamplesColumns(record, area, row, run_base, DecodeShortReference(record.EventIDs),
                    DecodeShortReference(record.EventTypeIDs), kId48Size);
  row.SetUInt8(kMediaFlags, record.MediaFlags);
  if ((record.RingArchiveLevel & 0x80) != 0) {
    const uint8_t level = record.RingArchiveLevel & 0x7F;
    row.SetUInt8(kRingNo, record.RingNo);
    row.SetUInt8(kArchiveLevel, level);
    row.SetUInt16(kRingAL, uint16_t(record.RingNo * 256 + level));
  }
}

void RowFromRecord(const TPlxEventsRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row) {
  SetEventsColumns(record, area, row, DecodeShortReference(record.MediaChannels), kId48Size);
  if ((record.Flags & 1) != 0) row.SetInt64(events::kForeignKey, record.ForeignKey);
}

void RowFromRecord(const TPlxEventDataRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row,
                   uint64_t run_base) {
  SetEventDataColumns(record, row, run_base);
  for (int i = 0; i < 8; ++i) {
    if ((record.Presence >> (12 + i) & 1) != 0) SetShortText(row, event_data::kTexts + i, area, record.Texts[i]);
  }
}

void RowFromRecord(const TPlxVCADataRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row) {
  using namespace vca;
  row.NewRow();
  SetId(row, kDataID, record.DataID);
  row.SetUInt32(kDataKind, record.DataKind);
  SetTime(row, kStartTime, record.StartTime);
  SetTime(row, kEndTime, record.EndTime);
  SetId(row, kChannelID, record.ChannelID);
  const double coordinates[4] = {record.XLeft, record.YTop, record.XRight, record.YBottom};
  for (int i = 0; i < 4; ++i) {
    if ((record.Presence >> i & 1) != 0) row.SetDouble(kXLeft + i, coordinates[i]);
  }
  if ((record.Presence & 0x10) != 0) SetLongUtf8Text(row, kData, area, record.Data, kMaxVCADataBytes);
}

void RowFromRecord(const TPlxEventTypesRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row) {
  row.NewRow();
  SetId(row, 0, record.EventTypeID);
  SetShortText(row, 1, area, record.EventName);
  SetShortText(row, 2, area, record.Description);
}

void RowFromRecord(const TPlxMediaChannelsRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row) {
  using namespace channels;
  row.NewRow();
  SetId(row, kChannelID, record.ChannelID);
  row.SetUInt32(kGlobalNumber, record.GlobalNumber);
  SetShortText(row, kChannelName, area, record.ChannelName);
  SetShortText(row, kDescription, area, record.Description);
  SetLongUtf8Text(row, kDewarpSettings, area, record.DewarpSettings, kMaxDewarpSettingsBytes);
  SetLongUtf8Text(row, kPrivacyMaskingSettings, area, record.PrivacyMaskingSettings, kMaxPrivacyMaskingBytes);
  if ((record.Flags & 1) != 0) row.SetUInt8(kPrivacyMaskingMode, record.PrivacyMaskingMode);
  row.SetBool(kChannelActive, true);
}

namespace MirraneCompatibility {

void RowFromRecord(const TCompatSamplesRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row,
                   uint64_t run_base) {
  SetSamplesColumns(record, area, row, run_base, DecodeCompatReference(record.EventIDs),
                    DecodeCompatReference(record.EventTypeIDs), kIdSize);
  if ((record.Flags & 2) != 0) row.SetUInt8(samples::kMediaFlags, record.MediaFlags);
}

void RowFromRecord(const TCompatEventsRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row) {
  SetEventsColumns(record, area, row, DecodeCompatReference(record.MediaChannels), kIdSize);
  const uint64_t low48 = uint64_t(record.ForeignKeyMid) << 32 | record.ForeignKeyLow;
  if ((record.Flags & 1) != 0) {
    row.SetInt64(events::kForeignKey, int64_t(uint64_t(record.ForeignKeyHigh) << 48 | low48));
  } else if (low48 != 0) {
    row.SetInt64(events::kForeignKey, int64_t(low48));
  }
}

void RowFromRecord(const TCompatEventDataRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row,
                   uint64_t run_base) {
  using namespace event_data;
  SetEventDataColumns(record, row, run_base);
  if ((record.Presence >> 12 & 1) != 0) SetCompatText(row, kTexts, area, record.EventString_A);
  if ((record.Presence >> 13 & 1) != 0) SetCompatText(row, kTexts + 1, area, record.EventString_B);
}

void RowFromRecord(const TCompatEventTypesRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row) {
  row.NewRow();
  SetId(row, 0, record.EventTypeID);
  SetCompatText(row, 1, area, record.EventName);
  SetCompatText(row, 2, area, record.Description);
}

void RowFromRecord(const TCompatMediaChannelsRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row) {
  using namespace channels;
  row.NewRow();
  SetId(row, kChannelID, record.ChannelID);
  row.SetUInt32(kGlobalNumber, record.GlobalNumber);
  SetCompatText(row, kChannelName, area, record.ChannelName);
  SetCompatText(row, kDescription, area, record.Description);
  SetCompatUtf8Text(row, kDewarpSettings, area, record.DewarpSettings, kMaxDewarpSettingsBytes);
  SetCompatUtf8Text(row, kPrivacyMaskingSettings, area, record.PrivacyMaskingSettings, kMaxPrivacyMaskingBytes);
  if ((record.Flags & 1) != 0) row.SetUInt8(kPrivacyMaskingMode, record.PrivacyMaskingMode);
  row.SetBool(kChannelActive, true);
}

}  // namespace MirraneCompatibility
