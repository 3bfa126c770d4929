#include "platform/dbi/backup/index_records.h"

#include <cstring>
#include <optional>
#include <string>

#include "framework/base/text_convert.h"
#include "platform/dbi/backup/variable_parts.h"
#include "platform/dbi/sql/field_def.h"

using Zantor::Sql::CFieldCondition;

namespace {

constexpr int64_t kTicksPerMillisecond = 10000;
constexpr int64_t kMillisecondsPerMinute = 60000;

int32_t ColumnOf(const CFieldCondition& condition) {
  return condition.field == nullptr ? -1 : condition.field->Index;
}

// A present but empty list matches kinds 3 and 17, and no summary sees which
// records have a list: the presence kinds and those two pass on list columns.
bool ListColumnPasses(const CFieldCondition& condition) {
  return condition.kind == Zantor::Sql::kCondIsNull || condition.kind == Zantor::Sql::kCondIsNotNull ||
         condition.kind == Zantor::Sql::kCondNotEqual || condition.kind == Zantor::Sql::kCondNotIn;
}

template <typename Local, typename Utc, typename Ask>
bool TimeCanMatch(const CFieldCondition& condition, const Local& local, const Utc& utc, Ask ask) {
  return condition.gmt ? ask(utc) : ask(local);
}

// Every condition in order; `one` answers a single condition.
template <typename One>
bool AllCanMatch(uint32_t n, const TIndexConditions& conditions, One one) {
  if (n == 0) return false;
  for (const CFieldCondition& condition : conditions) {
    if (!one(condition)) return false;
  }
  return true;
}

template <typename T>
void AddToRange(TIndexRange<T>& range, uint32_t n, T value) {
  if (n == 1) {
    range.Start(value);
  } else {
    range.Widen(value);
  }
}

void AddTimes(TIndexRange<TIndexTime>& local, TIndexRange<TIndexTime>& utc, uint32_t n,
              const TStoredDateTime& time) {
  AddToRange(local, n, IndexLocalTime(time));
  AddToRange(utc, n, IndexUtcTime(time));
}

void AddCountedTimes(TIndexCountedRange& local, TIndexCountedRange& utc, const TStoredDateTime& time) {
  if (time.IsZero()) return;
  local.Add(IndexLocalTime(time));
  utc.Add(IndexUtcTime(time));
}

// The non-zero IDs of a short list reference.
void AddIdList(TIndexValueSet<TDbeInt48, 88>& set, const TSlotDataArea& area, uint32_t reference) {
  const std::optional<TVariablePart> part =
      UsablePart(DecodeShortReference(reference), sizeof(TDbeInt48), kMaxIdListElements, area.RecordsEnd, area.Size);
  if (!part) return;
  for (uint32_t i = 0; i < part->Count; ++i) {
    TDbeInt48 id;
    std::memcpy(&id, area.Start + part->Offset + i * sizeof(TDbeInt48), sizeof(TDbeInt48));
    if (id.Value() != 0) set.Add(id);
  }
}

template <typename Set>
void AddIdUnlessZero(Set& set, const TDbeInt48& id) {
  if (id.Value() != 0) set.Add(id);
}

// The unsigned DataKind column is summarised by a signed set: where a stored
// value or an operand lies at or above 2^31 the two orders differ, so such a
// condition passes.
bool DataKindOutsideInt32(const TIndexValueSet<int32_t, 32>& set, const CFieldCondition& condition) {
  const auto high = [](const Zantor::Sql::TSqlValueCell& cell) { return (uint32_t(cell.number) >> 31) != 0; };
  if (high(condition.value) || high(condition.lower) || high(condition.upper)) return true;
  for (const auto& single : condition.singles) {
    if (high(single)) return true;
  }
  for (const auto& range : condition.ranges) {
    if (high(range.first) || high(range.second)) return true;
  }
  if (set.Overflowed()) return set.Min() < 0;
  for (uint32_t i = 0; i < set.Count(); ++i) {
    if (set.Value(i) < 0) return true;
  }
  return false;
}

}  // namespace

TIndexTime IndexUtcTime(const TStoredDateTime& time) {
  return TIndexTime{int64_t(time.Milliseconds()) * kTicksPerMillisecond};
}

TIndexTime IndexLocalTime(const TStoredDateTime& time) {
  return TIndexTime{(int64_t(time.Milliseconds()) - int64_t(time.Bias) * kMillisecondsPerMinute) *
                    kTicksPerMillisecond};
}

// Platform Samples.

void TSamplesIndexRecord::Add(const TPlxSamplesRecord& record, const TSlotDataArea& area) {
  ++N;
  AddToRange(SampleID, N, record.SampleID);
  AddToRange(TimeStamp, N, record.TimeStamp);
  AddTimes(TimeLocal, TimeUtc, N, record.Time);
  MediaClass.Add(record.MediaClass);
  MediaSubClass.Add(record.MediaSubClass);
  DifferentialType.Add(record.DifferentialType);
  MediaFlags.Add(record.MediaFlags);
  ChannelID.Add(record.ChannelID);
  AddIdList(EventIDs, area, record.EventIDs);
  AddIdUnlessZero(BackLink, record.BackLink);
  AddIdList(EventTypeIDs, area, record.EventTypeIDs);
  AddIdUnlessZero(PrehistEventID, record.PrehistEventID);
  AddIdUnlessZero(PrehistEventTypeID, record.PrehistEventTypeID);
}

namespace {

// Both families' Samples records.
template <typename Record>
bool SamplesCanMatch(const Record& r, const TIndexConditions& conditions) {
  const uint32_t n = r.N;
  return AllCanMatch(n, conditions, [&](const CFieldCondition& c) {
    switch (ColumnOf(c)) {
      case 0:
        return r.SampleID.CanMatch(c, n, n);
      case 1:
        return r.ChannelID.CanMatch(c, n);
      case 2:
        return r.TimeStamp.CanMatch(c, n, n);
      case 3:
        return TimeCanMatch(c, r.TimeLocal, r.TimeUtc, [&](const auto& range) { return range.CanMatch(c, n, n); });
      case 4:
        return r.MediaClass.CanMatch(c);
      case 5:
        return r.MediaSubClass.CanMatch(c);
      case 6:
        return r.DifferentialType.CanMatch(c);
      case 7:
        return r.MediaFlags.CanMatch(c, n);
      case 8:
        return ListColumnPasses(c) || r.EventIDs.CanMatch(c, n) || r.PrehistEventID.CanMatch(c, n);
      case 10:
        return r.BackLink.CanMatch(c, n);
      case 11:
        return ListColumnPasses(c) || r.EventTypeIDs.CanMatch(c, n) || r.PrehistEventTypeID.CanMatch(c, n);
      case 12:
        return r.PrehistEventID.CanMatch(c, n);
      case 13:
        return r.PrehistEventTypeID.CanMatch(c, n);
      default:
        return true;
    }
  });
}

template <typename Record>
bool EventsCanMatch(const Record& r, const TIndexConditions& conditions) {
  const uint32_t n = r.N;
  return AllCanMatch(n, conditions, [&](const CFieldCondition& c) {
    switch (ColumnOf(c)) {
      case 0:
        return r.EventID.CanMatch(c, n, n);
      case 1:
        return r.EventTypeID.CanMatch(c, n);
      case 2:
        // A record without a start time (all 8 bytes zero) has a NULL start
        // in its row and 0 in the summaries, which count it as present.
        if (c.kind == Zantor::Sql::kCondIsNull) return r.StartTimeUtc.Min.Ticks <= 0;
        return TimeCanMatch(c, r.StartTimeLocal, r.StartTimeUtc,
                            [&](const auto& range) { return range.CanMatch(c, n, n); });
      case 3:
        return TimeCanMatch(c, r.PrehistTimeLocal, r.PrehistTimeUtc,
                            [&](const auto& range) { return range.CanMatch(c, n); });
      case 4:
        return TimeCanMatch(c, r.StopTimeLocal, r.StopTimeUtc, [&](const auto& range) { return range.CanMatch(c, n); });
      case 5:
        return r.StopHintID.CanMatch(c, n, r.StopHintCount);
      case 6:
        return r.ForeignKey.CanMatch(c, n);
      case 7:
        return ListColumnPasses(c) || r.MediaChannels.CanMatch(c, n);
      default:
        return true;
    }
  });
}

template <typename Record>
bool EventDataCanMatch(const Record& r, const TIndexConditions& conditions) {
  const uint32_t n = r.N;
  return AllCanMatch(n, conditions, [&](const CFieldCondition& c) {
    const int32_t column = ColumnOf(c);
    switch (column) {
      case 0:
        return r.EventDataID.CanMatch(c, n, n);
      case 1:
        return r.EventID.CanMatch(c, n);
      case 2:
        return r.EventTypeID.CanMatch(c, n);
      case 3:
        return TimeCanMatch(c, r.EventDataTimeLocal, r.EventDataTimeUtc,
                            [&](const auto& range) { return range.CanMatch(c, n, n); });
      case 4:
        return r.EventDataKind.CanMatch(c, n);
      case 5:
      case 6:
      case 7:
      case 8:
        return r.EventInt32[column - 5].CanMatch(c, n);
      case 9:
      case 10:
      case 11:
      case 12:
        return r.EventInt64[column - 9].CanMatch(c, n);
      case 13:
      case 14:
        return r.EventDouble[column - 13].CanMatch(c, n);
      case 15:
        return TimeCanMatch(c, r.EventTimeALocal, r.EventTimeAUtc, [&](const auto& set) { return set.CanMatch(c, n); });
      case 16:
        return TimeCanMatch(c, r.EventTimeBLocal, r.EventTimeBUtc, [&](const auto& set) { return set.CanMatch(c, n); });
      default:
        return true;
    }
  });
}

}  // namespace

bool TSamplesIndexRecord::CanMatch(const TIndexConditions& conditions) const {
  return SamplesCanMatch(*this, conditions);
}

// Platform Events.

void TEventsIndexRecord::Add(const TPlxEventsRecord& record, const TSlotDataArea& area) {
  ++N;
  AddToRange(EventID, N, record.EventID);
  EventTypeID.Add(record.EventTypeID);
  AddTimes(StartTimeLocal, StartTimeUtc, N, record.StartTime);
  AddCountedTimes(PrehistTimeLocal, PrehistTimeUtc, record.PrehistTime);
  AddCountedTimes(StopTimeLocal, StopTimeUtc, record.StopTime);
  if (record.StopHintID.Value() != 0) {
    ++StopHintCount;
    AddToRange(StopHintID, StopHintCount, record.StopHintID);
  }
  if ((record.Flags & 1) != 0) ForeignKey.Add(record.ForeignKey);
  AddIdList(MediaChannels, area, record.MediaChannels);
}

bool TEventsIndexRecord::CanMatch(const TIndexConditions& conditions) const {
  return EventsCanMatch(*this, conditions);
}

// Platform EventData.

void TEventDataIndexRecord::Add(const TPlxEventDataRecord& record, const TSlotDataArea& area) {
  ++N;
  AddToRange(EventDataID, N, int64_t(record.EventDataID.Value()));
  EventID.Add(record.EventID);
  EventTypeID.Add(record.EventTypeID);
  AddTimes(EventDataTimeLocal, EventDataTimeUtc, N, record.EventDataTime);
  EventDataKind.Add(int64_t(record.EventDataKind));
  const uint32_t presence = record.Presence;
  for (int i = 0; i < 4; ++i) {
    if ((presence >> i & 1) != 0) EventInt32[i].Add(record.EventInt32[i]);
    if ((presence >> (4 + i) & 1) != 0) EventInt64[i].Add(record.EventInt64[i]);
  }
  for (int i = 0; i < 2; ++i) {
    if ((presence >> (8 + i) & 1) != 0) EventDouble[i].Add(record.EventDouble[i]);
  }
  if ((presence >> 10 & 1) != 0) {
    EventTimeALocal.Add(IndexLocalTime(record.EventTime_A));
    EventTimeAUtc.Add(IndexUtcTime(record.EventTime_A));
  }
  if ((presence >> 11 & 1) != 0) {
    EventTimeBLocal.Add(IndexLocalTime(record.EventTime_B));
    EventTimeBUtc.Add(IndexUtcTime(record.EventTime_B));
  }
  for (int i = 0; i < 8; ++i) {
    if ((presence >> (12 + i) & 1) == 0) continue;
    const std::optional<TVariablePart> part = UsablePart(DecodeShortReference(record.Texts[i]), sizeof(char16_t),
                                                         kMaxTextUnits, area.RecordsEnd, area.Size);
    std::u16string text;
    if (part) {
      text.resize(part->Count);
      std::memcpy(text.data(), area.Start + part->Offset, part->Count * sizeof(char16_t));
    }
    Texts[i].Add(text.data(), uint32_t(text.size()));
  }
}

bool TEventDataIndexRecord::CanMatch(const TIndexConditions& conditions) const {
  return EventDataCanMatch(*this, conditions);
}

// Platform VCAData.

void TVCADataIndexRecord::Add(const TPlxVCADataRecord& record, const TSlotDataArea& area) {
  ++N;
  AddToRange(DataID, N, int64_t(record.DataID.Value()));
  DataKind.Add(int32_t(record.DataKind));
  AddTimes(StartTimeLocal, StartTimeUtc, N, record.StartTime);
  AddTimes(EndTimeLocal, EndTimeUtc, N, record.EndTime);
  ChannelID.Add(int64_t(record.ChannelID.Value()));
  const double coordinates[4] = {record.XLeft, record.YTop, record.XRight, record.YBottom};
  for (int i = 0; i < 4; ++i) {
    if ((record.Presence >> i & 1) != 0) AddToRange(Coordinates[i], N, coordinates[i]);
  }
  if ((record.Presence & 0x10) != 0) {
    const std::optional<TVariablePart> part =
        UsablePart(DecodeLongReference(record.Data), 1, kMaxVCADataBytes, area.RecordsEnd, area.Size);
    std::u16string text;
    if (part) {
      text = Zantor::Utf8ToWide(
          std::string_view(reinterpret_cast<const char*>(area.Start + part->Offset), part->Count));
    }
    Data.Add(text.data(), uint32_t(text.size()));
  }
}

bool TVCADataIndexRecord::CanMatch(const TIndexConditions& conditions) const {
  const uint32_t n = N;
  return AllCanMatch(n, conditions, [&](const CFieldCondition& c) {
    const int32_t column = ColumnOf(c);
    switch (column) {
      case 0:
        return DataID.CanMatch(c, n, n);
      case 1:
        return DataKindOutsideInt32(DataKind, c) || DataKind.CanMatch(c, n);
      case 2:
        return TimeCanMatch(c, StartTimeLocal, StartTimeUtc, [&](const auto& range) { return range.CanMatch(c, n, n); });
      case 3:
        return TimeCanMatch(c, EndTimeLocal, EndTimeUtc, [&](const auto& range) { return range.CanMatch(c, n, n); });
      case 4:
        return ChannelID.CanMatch(c, n);
      case 5:
      case 6:
      case 7:
      case 8:
        // Without a count of their own the coordinates cannot tell a slot
        // without NULLs: IS NULL always passes.
        return c.kind == Zantor::Sql::kCondIsNull || Coordinates[column - 5].CanMatch(c, n, n);
      default:
        return true;
    }
  });
}

namespace MirraneCompatibility {

bool TCompatSamplesIndexRecord::CanMatch(const TIndexConditions& conditions) const {
  return SamplesCanMatch(*this, conditions);
}

bool TCompatEventsIndexRecord::CanMatch(const TIndexConditions& conditions) const {
  return EventsCanMatch(*this, conditions);
}

bool TCompatEventDataIndexDbiRecord::CanMatch(const TIndexConditions& conditions) const {
  return EventDataCanMatch(*this, conditions);
}

}  // namespace MirraneCompatibility
