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
  if (!row.Wants(column)) return;
  const TPartData text = Usable(area, DecodeShortReference(reference), kUnitSize, kMaxTextUnits);
  SetText(row, column, text.Data, text.Count);
}

void SetLongUtf8Text(CTableRecordBuffer& row, int32_t column, const TSlotDataArea& area,
                     const TLongReference& reference, uint32_t max_bytes) {
  if (!row.Wants(column)) return;
  const TPartData text = Usable(area, DecodeLongReference(reference), 1, max_bytes);
  SetUtf8Text(row, column, reinterpret_cast<const char*>(text.Data), text.Count);
}

void SetCompatText(CTableRecordBuffer& row, int32_t column, const TSlotDataArea& area,
                   const TCompatReference& reference) {
  if (!row.Wants(column)) return;
  const TPartData text = Usable(area, DecodeCompatReference(reference), kUnitSize, kMaxTextUnits);
  SetText(row, column, text.Data, text.Count);
}

void SetCompatUtf8Text(CTableRecordBuffer& row, int32_t column, const TSlotDataArea& area,
                       const TCompatReference& reference, uint32_t max_bytes) {
  if (!row.Wants(column)) return;
  const TPartData text = Usable(area, DecodeCompatReference(reference), 1, max_bytes);
  SetUtf8Text(row, column, reinterpret_cast<const char*>(text.Data), text.Count);
}

// An ID list with the prehistory ID last: the list and the ID when the ID is
// not 0, else the list when the reference counts elements, else NULL.
void SetIdList(CTableRecordBuffer& row, int32_t column, const TSlotDataArea& area, TVariablePart part,
               uint32_t element_size, const TDbeInt48& prehistory) {
  if (!row.Wants(column)) return;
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

// The optional EventData values of presence bits 0 to 11, both layouts:
// the INT32 and INT64 values, the doubles, then the two times.
template <typename Record>
void SetEventDataValue(CTableRecordBuffer& row, const Record& record, int32_t column) {
  using namespace event_data;
  const uint32_t presence = record.Presence;
  if (column >= kEventInt32 && column < kEventInt32 + 4) {
    const int i = column - kEventInt32;
    if ((presence >> i & 1) != 0) row.SetInt32(column, record.EventInt32[i]);
  } else if (column >= kEventInt64 && column < kEventInt64 + 4) {
    const int i = column - kEventInt64;
    if ((presence >> (4 + i) & 1) != 0) row.SetInt64(column, record.EventInt64[i]);
  } else if (column >= kEventDouble && column < kEventDouble + 2) {
    const int i = column - kEventDouble;
    if ((presence >> (8 + i) & 1) != 0) row.SetDouble(column, record.EventDouble[i]);
  } else if (column == kEventTimeA) {
    if ((presence >> 10 & 1) != 0) SetTime(row, kEventTimeA, record.EventTime_A);
  } else if (column == kEventTimeB) {
    if ((presence >> 11 & 1) != 0) SetTime(row, kEventTimeB, record.EventTime_B);
  }
}

static_assert(int32_t(samples::kSampleID) == kSamplesSampleID && int32_t(samples::kChannelID) == kSamplesChannelID &&
              int32_t(samples::kTimeStamp) == kSamplesTimeStamp && int32_t(samples::kTime) == kSamplesTime);

// The Samples columns both layouts store alike; the lists' references are
// decoded by `decode` into parts of elements of `element_size` bytes.
template <typename Record, typename Decode, typename Other>
void SetSamplesColumn(const Record& record, const TSlotDataArea& area, CTableRecordBuffer& row, uint64_t run_base,
                      int32_t column, Decode decode, uint32_t element_size, Other other) {
  using namespace samples;
  switch (column) {
    case kSampleID:
    case kChannelID:
    case kTimeStamp:
    case kTime: {
      uint64_t image = 0;
      SamplesFixedColumn(record, column, image);
      row.SetInt64(column, int64_t(image));
      return;
    }
    case kMediaClass:
      row.SetUInt8(kMediaClass, record.MediaClass);
      return;
    case kMediaSubClass:
      row.SetUInt8(kMediaSubClass, record.MediaSubClass);
      return;
    case kDifferentialType:
      row.SetUInt8(kDifferentialType, record.DifferentialType);
      return;
    case kBackLink:
      return SetIdUnlessZero(row, kBackLink, record.BackLink);
    case kPrehistEventID:
      return SetIdUnlessZero(row, kPrehistEventID, record.PrehistEventID);
    case kEventIDs:
      return SetIdList(row, kEventIDs, area, decode(record.EventIDs), element_size, record.PrehistEventID);
    case kPrehistEventTypeID:
      return SetIdUnlessZero(row, kPrehistEventTypeID, record.PrehistEventTypeID);
    case kEventTypeIDs:
      return SetIdList(row, kEventTypeIDs, area, decode(record.EventTypeIDs), element_size,
                       record.PrehistEventTypeID);
    case kSampleData:
      return SetBlobUnlessEmpty(row, kSampleData, record.SampleDataLength, record.SampleDataUnit, run_base,
                                record.SampleID);
    default:
      return other(column);
  }
}

// The Events columns both layouts store alike (ForeignKey apart).
template <typename Record, typename Decode>
void SetEventsColumn(const Record& record, const TSlotDataArea& area, CTableRecordBuffer& row, int32_t column,
                     Decode decode, uint32_t element_size) {
  using namespace events;
  switch (column) {
    case kEventID:
      return SetId(row, kEventID, record.EventID);
    case kEventTypeID:
      return SetId(row, kEventTypeID, record.EventTypeID);
    case kStartTime:
      return SetTimeUnlessZero(row, kStartTime, record.StartTime);
    case kPrehistTime:
      return SetTimeUnlessZero(row, kPrehistTime, record.PrehistTime);
    case kStopTime:
      return SetTimeUnlessZero(row, kStopTime, record.StopTime);
    case kStopHintID:
      return SetIdUnlessZero(row, kStopHintID, record.StopHintID);
    case kMediaChannels:
      return SetIdList(row, kMediaChannels, area, decode(record.MediaChannels), element_size, TDbeInt48());
    default:
      return;
  }
}

// The EventData columns both layouts store alike (the texts apart).
template <typename Record>
void SetEventDataColumn(const Record& record, CTableRecordBuffer& row, uint64_t run_base, int32_t column) {
  using namespace event_data;
  switch (column) {
    case kEventDataID:
      return SetId(row, kEventDataID, record.EventDataID);
    case kEventID:
      return SetId(row, kEventID, record.EventID);
    case kEventTypeID:
      return SetId(row, kEventTypeID, record.EventTypeID);
    case kEventDataTime:
      return SetTime(row, kEventDataTime, record.EventDataTime);
    case kEventDataKind:
      row.SetInt32(kEventDataKind, int32_t(record.EventDataKind));
      return;
    case kEventData:
      return SetBlobUnlessEmpty(row, kEventData, record.EventDataLength, record.EventDataUnit, run_base,
                                record.EventDataID);
    default:
      return SetEventDataValue(row, record, column);
  }
}

// The MediaChannels columns both layouts store alike, their texts through
// `text` and `utf8_text`.
template <typename Record, typename Text, typename Utf8Text>
void SetChannelsColumn(const Record& record, const TSlotDataArea& area, CTableRecordBuffer& row, int32_t column,
                       Text text, Utf8Text utf8_text) {
  using namespace channels;
  switch (column) {
    case kChannelID:
      return SetId(row, kChannelID, record.ChannelID);
    case kGlobalNumber:
      row.SetUInt32(kGlobalNumber, record.GlobalNumber);
      return;
    case kChannelName:
      return text(row, kChannelName, area, record.ChannelName);
    case kDescription:
      return text(row, kDescription, area, record.Description);
    case kDewarpSettings:
      return utf8_text(row, kDewarpSettings, area, record.DewarpSettings, kMaxDewarpSettingsBytes);
    case kPrivacyMaskingSettings:
      return utf8_text(row, kPrivacyMaskingSettings, area, record.PrivacyMaskingSettings, kMaxPrivacyMaskingBytes);
    case kPrivacyMaskingMode:
      if ((record.Flags & 1) != 0) row.SetUInt8(kPrivacyMaskingMode, record.PrivacyMaskingMode);
      return;
    case kChannelActive:
      row.SetBool(kChannelActive, true);
      return;
    default:
      return;
  }
}

// The order in which the conversions store the columns.
constexpr int32_t kSamplesOrder[] = {
    samples::kSampleID,     samples::kChannelID,      samples::kTimeStamp,     samples::kTime,
    samples::kMediaClass,   samples::kMediaSubClass,  samples::kDifferentialType, samples::kBackLink,
    samples::kPrehistEventID, samples::kEventIDs,     samples::kPrehistEventTypeID, samples::kEventTypeIDs,
    samples::kSampleData,   samples::kMediaFlags,     samples::kRingNo,        samples::kArchiveLevel,
    samples::kRingAL,
};
constexpr int32_t kEventsOrder[] = {
    events::kEventID,  events::kEventTypeID, events::kStartTime,     events::kPrehistTime,
    events::kStopTime, events::kStopHintID,  events::kMediaChannels, events::kForeignKey,
};
constexpr int32_t kEventDataOrder[] = {
    event_data::kEventDataID,      event_data::kEventID,          event_data::kEventTypeID,
    event_data::kEventDataTime,    event_data::kEventDataKind,    event_data::kEventInt32,
    event_data::kEventInt64,       event_data::kEventInt32 + 1,   event_data::kEventInt64 + 1,
    event_data::kEventInt32 + 2,   event_data::kEventInt64 + 2,   event_data::kEventInt32 + 3,
    event_data::kEventInt64 + 3,   event_data::kEventDouble,      event_data::kEventDouble + 1,
    event_data::kEventTimeA,       event_data::kEventTimeB,       event_data::kEventData,
    event_data::kTexts,            event_data::kTexts + 1,        event_data::kTexts + 2,
    event_data::kTexts + 3,        event_data::kTexts + 4,        event_data::kTexts + 5,
    event_data::kTexts + 6,        event_data::kTexts + 7,
};
constexpr int32_t kVcaOrder[] = {vca::kDataID,    vca::kDataKind,  vca::kStartTime, vca::kEndTime, vca::kChannelID,
                                 vca::kXLeft,     vca::kXLeft + 1, vca::kXLeft + 2, vca::kXLeft + 3, vca::kData};
constexpr int32_t kEventTypesOrder[] = {0, 1, 2};
constexpr int32_t kChannelsOrder[] = {
    channels::kChannelID,       channels::kGlobalNumber,           channels::kChannelName,
    channels::kDescription,     channels::kDewarpSettings,         channels::kPrivacyMaskingSettings,
    channels::kPrivacyMaskingMode, channels::kChannelActive,
};

// A new row, then every column in the conversion's order.
template <typename Record, size_t N>
void StoreColumns(const Record& record, const TSlotDataArea& area, CTableRecordBuffer& row, uint64_t run_base,
                  const int32_t (&order)[N]) {
  row.NewRow();
  for (const int32_t column : order) {
    if (row.Wants(column)) ColumnFromRecord(record, area, row, run_base, column);
  }
}

}  // namespace

void ColumnFromRecord(const TPlxSamplesRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row,
                      uint64_t run_base, int32_t column) {
  using namespace samples;
  SetSamplesColumn(record, area, row, run_base, column, DecodeShortReference, kId48Size, [&](int32_t other) {
    if (other == kMediaFlags) {
      row.SetUInt8(kMediaFlags, record.MediaFlags);
      return;
    }
    if ((other != kRingNo && other != kArchiveLevel && other != kRingAL) || (record.RingArchiveLevel & 0x80) == 0) {
      return;
    }
    const uint8_t level = record.RingArchiveLevel & 0x7F;
    if (other == kRingNo) row.SetUInt8(kRingNo, record.RingNo);
    if (other == kArchiveLevel) row.SetUInt8(kArchiveLevel, level);
    if (other == kRingAL) row.SetUInt16(kRingAL, uint16_t(record.RingNo * 256 + level));
  });
}

void RowFromRecord(const TPlxSamplesRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row,
                   uint64_t run_base) {
  StoreColumns(record, area, row, run_base, kSamplesOrder);
}

void ColumnFromRecord(const TPlxEventsRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row, uint64_t,
                      int32_t column) {
  if (column == events::kForeignKey) {
    if ((record.Flags & 1) != 0) row.SetInt64(events::kForeignKey, record.ForeignKey);
    return;
  }
  SetEventsColumn(record, area, row, column, DecodeShortReference, kId48Size);
}

void RowFromRecord(const TPlxEventsRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row) {
  StoreColumns(record, area, row, 0, kEventsOrder);
}

void ColumnFromRecord(const TPlxEventDataRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row,
                      uint64_t run_base, int32_t column) {
  using namespace event_data;
  if (column >= kTexts && column < kTexts + 8) {
    const int i = column - kTexts;
    if ((record.Presence >> (12 + i) & 1) != 0) SetShortText(row, column, area, record.Texts[i]);
    return;
  }
  SetEventDataColumn(record, row, run_base, column);
}

void RowFromRecord(const TPlxEventDataRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row,
                   uint64_t run_base) {
  StoreColumns(record, area, row, run_base, kEventDataOrder);
}

void ColumnFromRecord(const TPlxVCADataRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row, uint64_t,
                      int32_t column) {
  using namespace vca;
  switch (column) {
    case kDataID:
      return SetId(row, kDataID, record.DataID);
    case kDataKind:
      row.SetUInt32(kDataKind, record.DataKind);
      return;
    case kStartTime:
      return SetTime(row, kStartTime, record.StartTime);
    case kEndTime:
      return SetTime(row, kEndTime, record.EndTime);
    case kChannelID:
      return SetId(row, kChannelID, record.ChannelID);
    case kData:
      if ((record.Presence & 0x10) != 0) SetLongUtf8Text(row, kData, area, record.Data, kMaxVCADataBytes);
      return;
    default: {
      if (column < kXLeft || column >= kXLeft + 4) return;
      const double coordinates[4] = {record.XLeft, record.YTop, record.XRight, record.YBottom};
      const int i = column - kXLeft;
      if ((record.Presence >> i & 1) != 0) row.SetDouble(column, coordinates[i]);
      return;
    }
  }
}

void RowFromRecord(const TPlxVCADataRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row) {
  StoreColumns(record, area, row, 0, kVcaOrder);
}

void ColumnFromRecord(const TPlxEventTypesRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row, uint64_t,
                      int32_t column) {
  if (column == 0) SetId(row, 0, record.EventTypeID);
  if (column == 1) SetShortText(row, 1, area, record.EventName);
  if (column == 2) SetShortText(row, 2, area, record.Description);
}

void RowFromRecord(const TPlxEventTypesRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row) {
  StoreColumns(record, area, row, 0, kEventTypesOrder);
}

void ColumnFromRecord(const TPlxMediaChannelsRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row,
                      uint64_t, int32_t column) {
  SetChannelsColumn(record, area, row, column, SetShortText, SetLongUtf8Text);
}

void RowFromRecord(const TPlxMediaChannelsRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row) {
  StoreColumns(record, area, row, 0, kChannelsOrder);
}

namespace MirraneCompatibility {

void ColumnFromRecord(const TCompatSamplesRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row,
                      uint64_t run_base, int32_t column) {
  SetSamplesColumn(record, area, row, run_base, column, DecodeCompatReference, kIdSize, [&](int32_t other) {
    if (other == samples::kMediaFlags && (record.Flags & 2) != 0) row.SetUInt8(samples::kMediaFlags, record.MediaFlags);
  });
}


void RowFromRecord(const TCompatSamplesRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row,
                   uint64_t run_base) {
  StoreColumns(record, area, row, run_base, kSamplesOrder);
}

void ColumnFromRecord(const TCompatEventsRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row, uint64_t,
                      int32_t column) {
  if (column == events::kForeignKey) {
    const uint64_t low48 = uint64_t(record.ForeignKeyMid) << 32 | record.ForeignKeyLow;
    if ((record.Flags & 1) != 0) {
      row.SetInt64(events::kForeignKey, int64_t(uint64_t(record.ForeignKeyHigh) << 48 | low48));
    } else if (low48 != 0) {
      row.SetInt64(events::kForeignKey, int64_t(low48));
    }
    return;
  }
  SetEventsColumn(record, area, row, column, DecodeCompatReference, kIdSize);
}

void RowFromRecord(const TCompatEventsRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row) {
  StoreColumns(record, area, row, 0, kEventsOrder);
}

void ColumnFromRecord(const TCompatEventDataRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row,
                      uint64_t run_base, int32_t column) {
  using namespace event_data;
  if (column == kTexts) {
    if ((record.Presence >> 12 & 1) != 0) SetCompatText(row, kTexts, area, record.EventString_A);
    return;
  }
  if (column == kTexts + 1) {
    if ((record.Presence >> 13 & 1) != 0) SetCompatText(row, kTexts + 1, area, record.EventString_B);
    return;
  }
  if (column > kTexts + 1 && column < kTexts + 8) return;
  SetEventDataColumn(record, row, run_base, column);
}

void RowFromRecord(const TCompatEventDataRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row,
                   uint64_t run_base) {
  StoreColumns(record, area, row, run_base, kEventDataOrder);
}

void ColumnFromRecord(const TCompatEventTypesRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row,
                      uint64_t, int32_t column) {
  if (column == 0) SetId(row, 0, record.EventTypeID);
  if (column == 1) SetCompatText(row, 1, area, record.EventName);
  if (column == 2) SetCompatText(row, 2, area, record.Description);
}

void RowFromRecord(const TCompatEventTypesRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row) {
  StoreColumns(record, area, row, 0, kEventTypesOrder);
}

void ColumnFromRecord(const TCompatMediaChannelsRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row,
                      uint64_t, int32_t column) {
  SetChannelsColumn(record, area, row, column, SetCompatText, SetCompatUtf8Text);
}

void RowFromRecord(const TCompatMediaChannelsRecord& record, const TSlotDataArea& area, CTableRecordBuffer& row) {
  StoreColumns(record, area, row, 0, kChannelsOrder);
}

}  // namespace MirraneCompatibility
