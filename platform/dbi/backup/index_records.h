#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/dbi/backup/backup_format.h"
#include "platform/dbi/backup/index_byte_set.h"
#include "platform/dbi/backup/index_flags_or.h"
#include "platform/dbi/backup/index_range.h"
#include "platform/dbi/backup/index_text_summary.h"
#include "platform/dbi/backup/index_value_set.h"
#include "platform/dbi/backup/row_from_record.h"
#include "platform/dbi/sql/field_condition.h"

// The index record of a slot: n, the records added, and per summarised
// column its summaries, as the slot header stores them. Add takes one record
// of the slot (its variable parts read from the slot's data area); CanMatch
// answers false only when no record of the slot can satisfy every condition.
// Times: "UTC" summaries hold stored milliseconds x 10000, "local" ones
// (milliseconds - bias x 60000) x 10000; a UTC or GMT condition asks the UTC
// summary.

using TIndexConditions = std::vector<Zantor::Sql::CFieldCondition>;

// A time's two summaries' values.
TIndexTime IndexLocalTime(const TStoredDateTime& time);
TIndexTime IndexUtcTime(const TStoredDateTime& time);

struct __attribute__((packed)) TSamplesIndexRecord {
  uint32_t N = 0;
  TIndexRange<TDbeInt48> SampleID;
  TIndexRange<int64_t> TimeStamp;
  TIndexRange<TIndexTime> TimeLocal;
  TIndexRange<TIndexTime> TimeUtc;
  TIndexByteSet MediaClass;
  TIndexByteSet MediaSubClass;
  TIndexByteSet DifferentialType;
  TIndexFlagsOr MediaFlags;
  TIndexValueSet<TDbeInt48, 88> ChannelID;
  TIndexValueSet<TDbeInt48, 88> EventIDs;
  TIndexValueSet<TDbeInt48, 88> BackLink;
  TIndexValueSet<TDbeInt48, 88> PrehistEventID;
  TIndexValueSet<TDbeInt48, 88> EventTypeIDs;
  TIndexValueSet<TDbeInt48, 88> PrehistEventTypeID;

  void Add(const TPlxSamplesRecord& record, const TSlotDataArea& area);
  bool CanMatch(const TIndexConditions& conditions) const;
};
static_assert(sizeof(TSamplesIndexRecord) == kSamplesIndexRecordSize);
static_assert(offsetof(TSamplesIndexRecord, SampleID) == 4 && offsetof(TSamplesIndexRecord, TimeStamp) == 16 &&
              offsetof(TSamplesIndexRecord, TimeLocal) == 32 && offsetof(TSamplesIndexRecord, TimeUtc) == 48 &&
              offsetof(TSamplesIndexRecord, MediaClass) == 64 && offsetof(TSamplesIndexRecord, MediaSubClass) == 96 &&
              offsetof(TSamplesIndexRecord, DifferentialType) == 128 &&
              offsetof(TSamplesIndexRecord, MediaFlags) == 160 && offsetof(TSamplesIndexRecord, ChannelID) == 168 &&
              offsetof(TSamplesIndexRecord, EventIDs) == 700 && offsetof(TSamplesIndexRecord, BackLink) == 1232 &&
              offsetof(TSamplesIndexRecord, PrehistEventID) == 1764 &&
              offsetof(TSamplesIndexRecord, EventTypeIDs) == 2296 &&
              offsetof(TSamplesIndexRecord, PrehistEventTypeID) == 2828);

struct __attribute__((packed)) TEventsIndexRecord {
  uint32_t N = 0;
  TIndexRange<TDbeInt48> EventID;
  TIndexRange<TDbeInt48> StopHintID;
  uint32_t StopHintCount = 0;
  TIndexValueSet<TDbeInt48, 88> EventTypeID;
  TIndexValueSet<TDbeInt48, 88> MediaChannels;
  TIndexRange<TIndexTime> StartTimeLocal;
  TIndexRange<TIndexTime> StartTimeUtc;
  TIndexCountedRange StopTimeLocal;
  TIndexCountedRange StopTimeUtc;
  TIndexCountedRange PrehistTimeUtc;
  TIndexCountedRange PrehistTimeLocal;
  TIndexValueSet<int64_t, 128> ForeignKey;

  void Add(const TPlxEventsRecord& record, const TSlotDataArea& area);
  bool CanMatch(const TIndexConditions& conditions) const;
};
static_assert(sizeof(TEventsIndexRecord) == kEventsIndexRecordSize);
static_assert(offsetof(TEventsIndexRecord, EventID) == 4 && offsetof(TEventsIndexRecord, StopHintID) == 16 &&
              offsetof(TEventsIndexRecord, StopHintCount) == 28 && offsetof(TEventsIndexRecord, EventTypeID) == 32 &&
              offsetof(TEventsIndexRecord, MediaChannels) == 564 &&
              offsetof(TEventsIndexRecord, StartTimeLocal) == 1096 &&
              offsetof(TEventsIndexRecord, StartTimeUtc) == 1112 &&
              offsetof(TEventsIndexRecord, StopTimeLocal) == 1128 &&
              offsetof(TEventsIndexRecord, StopTimeUtc) == 1148 &&
              offsetof(TEventsIndexRecord, PrehistTimeUtc) == 1168 &&
              offsetof(TEventsIndexRecord, PrehistTimeLocal) == 1188 &&
              offsetof(TEventsIndexRecord, ForeignKey) == 1208);

struct __attribute__((packed)) TEventDataIndexRecord {
  uint32_t N = 0;
  TIndexRange<int64_t> EventDataID;
  TIndexValueSet<TDbeInt48, 32> EventID;
  TIndexValueSet<TDbeInt48, 32> EventTypeID;
  TIndexRange<TIndexTime> EventDataTimeLocal;
  TIndexRange<TIndexTime> EventDataTimeUtc;
  TIndexValueSet<int64_t, 32> EventDataKind;
  TIndexValueSet<int32_t, 26> EventInt32[4];
  TIndexValueSet<int64_t, 26> EventInt64[4];
  TIndexValueSet<double, 26> EventDouble[2];
  TIndexValueSet<TIndexTime, 26> EventTimeALocal;
  TIndexValueSet<TIndexTime, 26> EventTimeAUtc;
  TIndexValueSet<TIndexTime, 26> EventTimeBLocal;
  TIndexValueSet<TIndexTime, 26> EventTimeBUtc;
  TIndexTextSummary Texts[8];

  void Add(const TPlxEventDataRecord& record, const TSlotDataArea& area);
  bool CanMatch(const TIndexConditions& conditions) const;
};
static_assert(sizeof(TEventDataIndexRecord) == kEventDataIndexRecordSize);
static_assert(offsetof(TEventDataIndexRecord, EventDataID) == 4 && offsetof(TEventDataIndexRecord, EventID) == 20 &&
              offsetof(TEventDataIndexRecord, EventTypeID) == 216 &&
              offsetof(TEventDataIndexRecord, EventDataTimeLocal) == 412 &&
              offsetof(TEventDataIndexRecord, EventDataTimeUtc) == 428 &&
              offsetof(TEventDataIndexRecord, EventDataKind) == 444 &&
              offsetof(TEventDataIndexRecord, EventInt32) == 704 &&
              offsetof(TEventDataIndexRecord, EventInt64) == 1136 &&
              offsetof(TEventDataIndexRecord, EventDouble) == 1984 &&
              offsetof(TEventDataIndexRecord, EventTimeALocal) == 2408 &&
              offsetof(TEventDataIndexRecord, EventTimeAUtc) == 2620 &&
              offsetof(TEventDataIndexRecord, EventTimeBLocal) == 2832 &&
              offsetof(TEventDataIndexRecord, EventTimeBUtc) == 3044 &&
              offsetof(TEventDataIndexRecord, Texts) == 3256);

struct __attribute__((packed)) TVCADataIndexRecord {
  uint32_t N = 0;
  TIndexRange<int64_t> DataID;
  TIndexRange<TIndexTime> StartTimeLocal;
  TIndexRange<TIndexTime> StartTimeUtc;
  TIndexRange<TIndexTime> EndTimeLocal;
  TIndexRange<TIndexTime> EndTimeUtc;
  TIndexValueSet<int64_t, 128> ChannelID;
  TIndexValueSet<int32_t, 32> DataKind;
  TIndexRange<double> Coordinates[4];  // XLeft, YTop, XRight, YBottom
  TIndexTextSummary Data;

  void Add(const TPlxVCADataRecord& record, const TSlotDataArea& area);
  bool CanMatch(const TIndexConditions& conditions) const;
};
static_assert(sizeof(TVCADataIndexRecord) == kVCADataIndexRecordSize);
static_assert(offsetof(TVCADataIndexRecord, DataID) == 4 && offsetof(TVCADataIndexRecord, StartTimeLocal) == 20 &&
              offsetof(TVCADataIndexRecord, StartTimeUtc) == 36 && offsetof(TVCADataIndexRecord, EndTimeLocal) == 52 &&
              offsetof(TVCADataIndexRecord, EndTimeUtc) == 68 && offsetof(TVCADataIndexRecord, ChannelID) == 84 &&
              offsetof(TVCADataIndexRecord, DataKind) == 1112 &&
              offsetof(TVCADataIndexRecord, Coordinates) == 1244 && offsetof(TVCADataIndexRecord, Data) == 1308);

// EventTypes and MediaChannels slots: only the count.
struct __attribute__((packed)) TBasicIndexRecord {
  uint32_t N = 0;
  bool CanMatch(const TIndexConditions&) const { return N != 0; }
};
static_assert(sizeof(TBasicIndexRecord) == 4);

namespace MirraneCompatibility {

struct __attribute__((packed)) TCompatSamplesIndexRecord {
  TIndexRange<int64_t> SampleID;
  TIndexRange<int64_t> TimeStamp;
  TIndexRange<TIndexTime> TimeLocal;
  TIndexRange<TIndexTime> TimeUtc;
  TIndexByteSet MediaClass;
  TIndexByteSet MediaSubClass;
  TIndexByteSet DifferentialType;
  TIndexValueSet<int64_t, 16> ChannelID;
  TIndexValueSet<int64_t, 16> EventIDs;
  TIndexValueSet<int64_t, 16> BackLink;
  TIndexValueSet<int64_t, 16> PrehistEventID;
  TIndexValueSet<int64_t, 16> EventTypeIDs;
  uint8_t Unused1[88] = {};
  TIndexFlagsOr MediaFlags;
  TIndexValueSet<int64_t, 12> PrehistEventTypeID;
  uint32_t N = 0;
  uint8_t Unused2[4] = {};

  bool CanMatch(const TIndexConditions& conditions) const;
};
static_assert(sizeof(TCompatSamplesIndexRecord) == kCompatSamplesIndexRecordSize);
static_assert(offsetof(TCompatSamplesIndexRecord, TimeStamp) == 16 &&
              offsetof(TCompatSamplesIndexRecord, TimeLocal) == 32 &&
              offsetof(TCompatSamplesIndexRecord, TimeUtc) == 48 &&
              offsetof(TCompatSamplesIndexRecord, MediaClass) == 64 &&
              offsetof(TCompatSamplesIndexRecord, MediaSubClass) == 96 &&
              offsetof(TCompatSamplesIndexRecord, DifferentialType) == 128 &&
              offsetof(TCompatSamplesIndexRecord, ChannelID) == 160 &&
              offsetof(TCompatSamplesIndexRecord, EventIDs) == 296 &&
              offsetof(TCompatSamplesIndexRecord, BackLink) == 432 &&
              offsetof(TCompatSamplesIndexRecord, PrehistEventID) == 568 &&
              offsetof(TCompatSamplesIndexRecord, EventTypeIDs) == 704 &&
              offsetof(TCompatSamplesIndexRecord, MediaFlags) == 928 &&
              offsetof(TCompatSamplesIndexRecord, PrehistEventTypeID) == 936 &&
              offsetof(TCompatSamplesIndexRecord, N) == 1040);

struct __attribute__((packed)) TCompatEventsIndexRecord {
  TIndexRange<int64_t> EventID;
  TIndexValueSet<int64_t, 16> EventTypeID;
  TIndexRange<TIndexTime> StartTimeLocal;
  TIndexRange<TIndexTime> StartTimeUtc;
  TIndexCountedRange StopTimeLocal;
  TIndexCountedRange StopTimeUtc;
  TIndexCountedRange PrehistTimeUtc;
  TIndexCountedRange PrehistTimeLocal;
  TIndexRange<int64_t> StopHintID;
  uint32_t StopHintCount = 0;
  uint8_t Unused1[4] = {};
  TIndexValueSet<int64_t, 16> MediaChannels;
  TIndexValueSet<int64_t, 16> ForeignKey;
  uint8_t Unused2[120] = {};
  uint32_t N = 0;
  uint8_t Unused3[4] = {};

  bool CanMatch(const TIndexConditions& conditions) const;
};
static_assert(sizeof(TCompatEventsIndexRecord) == kCompatEventsIndexRecordSize);
static_assert(offsetof(TCompatEventsIndexRecord, EventTypeID) == 16 &&
              offsetof(TCompatEventsIndexRecord, StartTimeLocal) == 152 &&
              offsetof(TCompatEventsIndexRecord, StartTimeUtc) == 168 &&
              offsetof(TCompatEventsIndexRecord, StopTimeLocal) == 184 &&
              offsetof(TCompatEventsIndexRecord, StopTimeUtc) == 204 &&
              offsetof(TCompatEventsIndexRecord, PrehistTimeUtc) == 224 &&
              offsetof(TCompatEventsIndexRecord, PrehistTimeLocal) == 244 &&
              offsetof(TCompatEventsIndexRecord, StopHintID) == 264 &&
              offsetof(TCompatEventsIndexRecord, StopHintCount) == 280 &&
              offsetof(TCompatEventsIndexRecord, MediaChannels) == 288 &&
              offsetof(TCompatEventsIndexRecord, ForeignKey) == 424 && offsetof(TCompatEventsIndexRecord, N) == 680);

struct __attribute__((packed)) TCompatEventDataIndexDbiRecord {
  TIndexRange<int64_t> EventDataID;
  TIndexValueSet<int64_t, 14> EventID;
  TIndexValueSet<int64_t, 14> EventTypeID;
  TIndexRange<TIndexTime> EventDataTimeLocal;
  TIndexRange<TIndexTime> EventDataTimeUtc;
  TIndexValueSet<uint32_t, 14> EventDataKind;
  TIndexValueSet<int32_t, 14> EventInt32[4];
  uint8_t Unused1[4] = {};
  TIndexValueSet<int64_t, 14> EventInt64[4];
  TIndexValueSet<double, 14> EventDouble[2];
  TIndexValueSet<TIndexTime, 14> EventTimeALocal;
  TIndexValueSet<TIndexTime, 14> EventTimeAUtc;
  TIndexValueSet<TIndexTime, 14> EventTimeBLocal;
  TIndexValueSet<TIndexTime, 14> EventTimeBUtc;
  uint8_t Unused2[176] = {};
  uint32_t N = 0;
  uint8_t Unused3[4] = {};

  bool CanMatch(const TIndexConditions& conditions) const;
};
static_assert(sizeof(TCompatEventDataIndexDbiRecord) == kCompatEventDataIndexRecordSize);
static_assert(offsetof(TCompatEventDataIndexDbiRecord, EventID) == 16 &&
              offsetof(TCompatEventDataIndexDbiRecord, EventTypeID) == 136 &&
              offsetof(TCompatEventDataIndexDbiRecord, EventDataTimeLocal) == 256 &&
              offsetof(TCompatEventDataIndexDbiRecord, EventDataTimeUtc) == 272 &&
              offsetof(TCompatEventDataIndexDbiRecord, EventDataKind) == 288 &&
              offsetof(TCompatEventDataIndexDbiRecord, EventInt32) == 348 &&
              offsetof(TCompatEventDataIndexDbiRecord, EventInt64) == 592 &&
              offsetof(TCompatEventDataIndexDbiRecord, EventDouble) == 1072 &&
              offsetof(TCompatEventDataIndexDbiRecord, EventTimeALocal) == 1312 &&
              offsetof(TCompatEventDataIndexDbiRecord, EventTimeAUtc) == 1428 &&
              offsetof(TCompatEventDataIndexDbiRecord, EventTimeBLocal) == 1544 &&
              offsetof(TCompatEventDataIndexDbiRecord, EventTimeBUtc) == 1660 &&
              offsetof(TCompatEventDataIndexDbiRecord, N) == 1952);

// The older product's VCAData table is always empty.
struct TCompatEmptyIndexRecord {
  bool CanMatch(const TIndexConditions&) const { return false; }
};

}  // namespace MirraneCompatibility
