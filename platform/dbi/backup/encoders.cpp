#include "platform/dbi/backup/encoders.h"

#include <algorithm>
#include <optional>
#include <type_traits>
#include <cstring>
#include <string>

#include "framework/base/exception.h"
#include "framework/base/text_convert.h"
#include "platform/dbi/backup/checksums.h"
#include "platform/dbi/backup/index_records.h"
#include "platform/dbi/backup/privacy_encoder.h"
#include "platform/dbi/backup/privacy_session.h"
#include "platform/dbi/backup/reference_repair.h"
#include "platform/dbi/data/field_values.h"
#include "platform/dbi/data/packet_reader.h"

// ---- Row columns ----

const uint8_t* TRowColumns::Value(size_t column, int32_t& type) const {
  type = 0;
  if (column >= columns_.size() || columns_[column].Index < 0 || columns_[column].Type == 0) return nullptr;
  type = columns_[column].Type;
  return row_.FieldValue(size_t(columns_[column].Index));
}

bool TRowColumns::PresentAs(size_t column, int32_t type) const {
  int32_t found = 0;
  return Value(column, found) != nullptr && found == type;
}

int64_t TRowColumns::Int64(size_t column) const {
  int32_t type = 0;
  const uint8_t* value = Value(column, type);
  int64_t out = 0;
  if (value != nullptr) AsInt64(value, type, out);
  return out;
}

uint64_t TRowColumns::Id(size_t column) const { return uint64_t(Int64(column)); }

uint8_t TRowColumns::Byte(size_t column) const {
  int32_t type = 0;
  const uint8_t* value = Value(column, type);
  uint8_t out = 0;
  if (value != nullptr) AsByte(value, type, out);
  return out;
}

namespace {

constexpr int64_t kMaxId = (int64_t(1) << 48) - 1;

// Encodes into a record, then completes it in the slot.
class TRecordWriter {
 public:
  TRecordWriter(TTableSlotWriter& slot, const TDBIFieldRow& row, const TColumnMap& columns)
      : slot_(slot), values_(row, columns) {}

  const TRowColumns& Values() const { return values_; }
  SlotVariableArea& Area() { return *slot_.Area; }

  TStoredDateTime Time(size_t column) const {
    TStoredDateTime time;
    int32_t type = 0;
    const uint8_t* value = values_.Value(column, type);
    if (value != nullptr && type == kServerTypeDateTime) std::memcpy(&time, value, sizeof time);
    return time;
  }
  double Double(size_t column, bool& present) const {
    int32_t type = 0;
    const uint8_t* value = values_.Value(column, type);
    double out = 0;
    present = value != nullptr && AsFloat(value, type, out);
    return out;
  }
  int32_t Int32(size_t column, bool& present) const {
    int32_t type = 0;
    const uint8_t* value = values_.Value(column, type);
    int32_t out = 0;
    present = value != nullptr && AsInt(value, type, out);
    return out;
  }
  uint32_t DWord(size_t column) const {
    int32_t type = 0;
    const uint8_t* value = values_.Value(column, type);
    uint32_t out = 0;
    if (value != nullptr) AsDWord(value, type, out);
    return out;
  }

  // The list's first 256 entries that are valid IDs; false when the slot has
  // no room. A NULL list leaves the reference 0.
  // `appended`: an ID the readers add after the stored list (the record's
  // Prehist ID); a list ending with it keeps the rest, so that the row read
  // back equals this one.
  std::optional<uint32_t> IdList(size_t column, std::vector<uint64_t>* collected = nullptr, uint64_t appended = 0) {
    int32_t type = 0;
    const uint8_t* value = values_.Value(column, type);
    if (value == nullptr || type != kServerTypeVector) return 0;
    const TPlxValueData data = VectorData(value);
    size_t count = data.Size / sizeof(int64_t);
    if (appended != 0 && count != 0) {
      int64_t last = 0;
      std::memcpy(&last, data.Data + (count - 1) * sizeof last, sizeof last);
      if (uint64_t(last) == appended) --count;
    }
    count = std::min<size_t>(count, kMaxIdListElements);
    std::vector<uint8_t> stored;
    uint32_t kept = 0;
    for (size_t i = 0; i < count; ++i) {
      int64_t id = 0;
      std::memcpy(&id, data.Data + i * sizeof id, sizeof id);
      if (id < 1 || id > kMaxId) continue;
      for (int b = 0; b < 6; ++b) stored.push_back(uint8_t(uint64_t(id) >> (8 * b)));
      ++kept;
      if (collected != nullptr) collected->push_back(uint64_t(id));
    }
    const auto offset = Area().Append(stored.data(), uint32_t(stored.size()));
    if (!offset) return std::nullopt;
    return EncodeShortReference(*offset, kept);
  }

  // A UTF-16 text of at most 1024 units; `skip_empty`: an empty text is not stored.
  std::optional<uint32_t> Text(size_t column, bool* stored = nullptr, bool skip_empty = false) {
    int32_t type = 0;
    const uint8_t* value = values_.Value(column, type);
    if (stored != nullptr) *stored = false;
    if (value == nullptr || type != kServerTypeString) return 0;
    const TPlxValueData units = StringUnits(value);
    const uint32_t count = uint32_t(std::min<size_t>(units.Size, kMaxTextUnits));
    if (count == 0 && skip_empty) return 0;
    const auto offset = Area().Append(units.Data, count * 2);
    if (!offset) return std::nullopt;
    if (stored != nullptr) *stored = true;
    return EncodeShortReference(*offset, count);
  }

  // UTF-8 bytes as a long reference, cut to `max_bytes` between sequences.
  bool Utf8(const std::string& text, uint32_t max_bytes, TLongReference& reference) {
    size_t length = std::min<size_t>(text.size(), max_bytes);
    while (length > 0 && length < text.size() && (uint8_t(text[length]) & 0xC0) == 0x80) --length;
    const auto offset = Area().Append(text.data(), uint32_t(length));
    if (!offset) return false;
    reference = EncodeLongReference(*offset, uint32_t(length));
    return true;
  }

  template <class Record, class Index>
  void Complete(Record& record, Index* index) {
    SlotVariableArea& area = Area();
    const uint32_t count = area.RecordCount();
    const TSlotDataArea data{slot_.State.Data, area.Size(), (count + 1) * uint32_t(sizeof(Record))};
    if constexpr (std::is_same_v<Index, TBasicIndexRecord>) {
      ++index->N;
    } else {
      index->Add(record, data);
    }
    record.Crc32c = BackupCrc32c(reinterpret_cast<const uint8_t*>(&record) + 4, sizeof(Record) - 4);
    std::memcpy(slot_.NextRecord(), &record, sizeof(Record));
    area.SetRecordCount(count + 1);
    slot_.State.Header->RecordCount = count + 1;
    slot_.State.Header->VariableUsed = area.Used();
  }

  template <class Index>
  Index* IndexRecord() {
    return reinterpret_cast<Index*>(slot_.State.Header->IndexRecord);
  }

 private:
  TTableSlotWriter& slot_;
  TRowColumns values_;
};

TDbeInt48 OtherId(const TRowColumns& values, size_t column) { return TDbeInt48::FromBits(values.Id(column)); }

// A UTF-16 text of at most `max_units` as UTF-8, not splitting a pair.
std::string Utf8Of(const TPlxValueData& units, size_t max_units) {
  size_t count = std::min(units.Size, max_units);
  std::u16string text(count, u'\0');
  if (count != 0) std::memcpy(text.data(), units.Data, count * 2);
  if (count != 0 && count < units.Size && text[count - 1] >= 0xD800 && text[count - 1] < 0xDC00) text.pop_back();
  return Zantor::WideToUtf8(text);
}

// The channel's state of the session.
BackupWriter::TPrivacyEncoder& ChannelState(TBackupRecordContext& context, uint64_t channel_id) {
  if (context.Privacy == nullptr) throw Zantor::ZantorException("Internal error: no channel states!", 0, 0);
  return context.Privacy->ChannelState(int64_t(channel_id));
}

}  // namespace

// ---- Samples ----

int EncodeSample(TTableSlotWriter& slot, const TDBIFieldRow& row, const TColumnMap& columns,
                 TBackupRecordContext& context, uint64_t& key) {
  namespace C = samples_column;
  TRecordWriter writer(slot, row, columns);
  const TRowColumns& v = writer.Values();
  TPlxSamplesRecord record;
  const uint64_t channel_id = v.Id(C::kChannelID);
  record.ChannelID = TDbeInt48::FromBits(channel_id);
  record.TimeStamp = v.Int64(C::kTimeStamp);
  record.Time = writer.Time(C::kTime);
  record.MediaClass = v.Byte(C::kMediaClass);
  record.MediaSubClass = v.Byte(C::kMediaSubClass);
  record.DifferentialType = v.Byte(C::kDifferentialType);
  record.MediaFlags = v.Byte(C::kMediaFlags);
  if (v.PresentAs(C::kRingNo, kServerTypeUInt8) && v.PresentAs(C::kArchiveLevel, kServerTypeUInt8)) {
    record.RingNo = v.Byte(C::kRingNo);
    record.RingArchiveLevel = uint8_t(0x80 | v.Byte(C::kArchiveLevel));
  }

  std::vector<uint64_t> events;
  const auto event_ids = writer.IdList(C::kEventIDs, &events, v.Id(C::kPrehistEventID));
  const auto event_type_ids =
      event_ids ? writer.IdList(C::kEventTypeIDs, nullptr, v.Id(C::kPrehistEventTypeID)) : std::nullopt;
  if (!event_type_ids) return kEncodeNoRoom;
  record.EventIDs = *event_ids;
  record.EventTypeIDs = *event_type_ids;

  BackupWriter::TPrivacyEncoder& state = ChannelState(context, channel_id);

  int32_t type = 0;
  const uint8_t* value = v.Value(C::kSampleData, type);
  const TPlxValueData blob = value != nullptr && type == kServerTypeBlob ? BlobData(value) : TPlxValueData{};
  const auto length = uint32_t(blob.Size);
  uint32_t padded = 0;
  if (length > 0 && !context.Cluster.CanAppendBlob(length, padded)) return kEncodeRunFull;

  const uint64_t sample_id = v.Id(C::kSampleID);
  const uint64_t back_link = v.Id(C::kBackLink);
  record.BackLink = TDbeInt48::FromBits(back_link);
  const TRepairOutcome repair = RepairReference(record, sample_id, back_link, blob.Data, length, state, context);
  if (repair == TRepairOutcome::kRunFull) return kEncodeRunFull;
  if (repair == TRepairOutcome::kPlainWrite) {
    if (state.HasTranscoder()) {
      state.WriteVideoMediaMasked(record, sample_id, context.Cluster, length, blob.Data);
    } else if (length > 0) {
      record.SampleDataUnit =
          context.Cluster.AppendBlob(blob.Data, length, uint32_t(sample_id), uint32_t(sample_id >> 32));
      record.SampleDataLength = length;
    }
  }

  record.SampleID = TDbeInt48(int64_t(sample_id));
  if (!state.HasTranscoder() && back_link == state.LastAnchor && back_link != 0) {
    record.BackLink = TDbeInt48::FromBits(state.LastRepaired);
  }
  const uint64_t prehist_event = v.Id(C::kPrehistEventID);
  record.PrehistEventID = TDbeInt48::FromBits(prehist_event);
  record.PrehistEventTypeID = OtherId(v, C::kPrehistEventTypeID);
  events.push_back(prehist_event);

  writer.Complete(record, writer.IndexRecord<TSamplesIndexRecord>());
  key = sample_id;

  uint64_t channel = channel_id;
  context.MediaChannels.WriteDependendRecord(channel, context);
  for (uint64_t event : events) context.Events.WriteDependendRecord(event, context);
  if (context.RegisterVcaTime) context.RegisterVcaTime(channel_id, record.Time.Milliseconds() * 10000);
  return kEncodeWritten;
}

// ---- Events ----

namespace {
namespace events_column {
enum : size_t { kEventID, kEventTypeID, kStartTime, kPrehistTime, kStopTime, kStopHintID, kMediaChannels, kForeignKey };
}
}  // namespace

int EncodeEvent(TTableSlotWriter& slot, const TDBIFieldRow& row, const TColumnMap& columns,
                TBackupRecordContext& context, uint64_t& key) {
  namespace C = events_column;
  TRecordWriter writer(slot, row, columns);
  const TRowColumns& v = writer.Values();
  TPlxEventsRecord record;
  record.EventID = v.Key(C::kEventID);
  const uint64_t event_type = v.Id(C::kEventTypeID);
  record.EventTypeID = TDbeInt48::FromBits(event_type);
  record.StartTime = writer.Time(C::kStartTime);
  record.PrehistTime = writer.Time(C::kPrehistTime);
  record.StopTime = writer.Time(C::kStopTime);
  const uint64_t stop_hint = v.Id(C::kStopHintID);
  record.StopHintID = TDbeInt48::FromBits(stop_hint);
  if (v.Present(C::kForeignKey)) {
    record.ForeignKey = v.Int64(C::kForeignKey);
    record.Flags |= 1;
  }
  const auto channels = writer.IdList(C::kMediaChannels);
  if (!channels) return kEncodeNoRoom;
  record.MediaChannels = *channels;
  writer.Complete(record, writer.IndexRecord<TEventsIndexRecord>());
  key = record.EventID.Value();

  uint64_t type_id = event_type;
  context.EventTypes.WriteDependendRecord(type_id, context);
  TEventDataFieldDefs filter;
  if (!context.EventData.Columns().empty()) filter.SetKey(context.EventData.Columns().front());
  context.EventData.WriteRecords(filter.CreateFilterSQL(int64_t(key), int64_t(stop_hint)), context);
  return kEncodeWritten;
}

// ---- EventData ----

namespace {
namespace event_data_column {
enum : size_t {
  kEventDataID,
  kEventID,
  kEventTypeID,
  kEventDataTime,
  kEventDataKind,
  kEventInt32,
  kEventInt64 = kEventInt32 + 4,
  kEventDouble = kEventInt64 + 4,
  kEventTime = kEventDouble + 2,
  kTexts = kEventTime + 2,
  kEventData = kTexts + 8,
};
}
}  // namespace

int EncodeEventData(TTableSlotWriter& slot, const TDBIFieldRow& row, const TColumnMap& columns,
                    TBackupRecordContext& context, uint64_t& key) {
  namespace C = event_data_column;
  TRecordWriter writer(slot, row, columns);
  const TRowColumns& v = writer.Values();
  TPlxEventDataRecord record;
  const TDbeInt48 id = v.Key(C::kEventDataID);
  record.EventDataID = id;
  record.EventID = OtherId(v, C::kEventID);
  record.EventTypeID = OtherId(v, C::kEventTypeID);
  record.EventDataTime = writer.Time(C::kEventDataTime);
  bool present = false;
  record.EventDataKind = writer.Int32(C::kEventDataKind, present);
  for (size_t i = 0; i < 4; ++i) {
    record.EventInt32[i] = writer.Int32(C::kEventInt32 + i, present);
    if (present) record.Presence |= 1u << i;
    if (v.Present(C::kEventInt64 + i)) {
      record.EventInt64[i] = v.Int64(C::kEventInt64 + i);
      record.Presence |= 0x10u << i;
    }
  }
  for (size_t i = 0; i < 2; ++i) {
    record.EventDouble[i] = writer.Double(C::kEventDouble + i, present);
    if (present) record.Presence |= 0x100u << i;
    TStoredDateTime& time = i == 0 ? record.EventTime_A : record.EventTime_B;
    if (v.Present(C::kEventTime + i)) {
      time = writer.Time(C::kEventTime + i);
      record.Presence |= 0x400u << i;
    }
  }
  for (size_t i = 0; i < 8; ++i) {
    bool stored = false;
    const auto text = writer.Text(C::kTexts + i, &stored, true);
    if (!text) return kEncodeNoRoom;
    record.Texts[i] = *text;
    if (stored) record.Presence |= 0x1000u << i;
  }
  int32_t type = 0;
  const uint8_t* value = v.Value(C::kEventData, type);
  const TPlxValueData blob = value != nullptr ? BlobData(value) : TPlxValueData{};
  const uint64_t iv = id.Value();
  uint32_t blob_length = 0;
  uint32_t blob_unit = 0;
  if (!context.Cluster.AppendBlobColumn(blob_length, blob_unit, value == nullptr, blob.Data, uint32_t(blob.Size),
                                        uint32_t(iv), uint32_t(iv >> 32))) {
    return kEncodeRunFull;
  }
  record.EventDataLength = blob_length;
  record.EventDataUnit = blob_unit;
  writer.Complete(record, writer.IndexRecord<TEventDataIndexRecord>());
  key = iv;
  return kEncodeWritten;
}

// ---- VCAData ----

namespace {
namespace vca_column {
enum : size_t { kDataID, kDataKind, kChannelID, kStartTime, kEndTime, kXLeft, kYTop, kXRight, kYBottom, kData };
}
}  // namespace

int EncodeVCAData(TTableSlotWriter& slot, const TDBIFieldRow& row, const TColumnMap& columns, TBackupRecordContext&,
                  uint64_t& key) {
  namespace C = vca_column;
  TRecordWriter writer(slot, row, columns);
  const TRowColumns& v = writer.Values();
  TPlxVCADataRecord record;
  record.DataID = v.Key(C::kDataID);
  record.DataKind = writer.DWord(C::kDataKind);
  record.ChannelID = OtherId(v, C::kChannelID);
  record.StartTime = writer.Time(C::kStartTime);
  record.EndTime = writer.Time(C::kEndTime);
  double coordinates[4] = {};
  for (size_t i = 0; i < 4; ++i) {
    bool present = false;
    coordinates[i] = writer.Double(C::kXLeft + i, present);
    if (present) record.Presence |= uint8_t(1u << i);
  }
  record.XLeft = coordinates[0];
  record.YTop = coordinates[1];
  record.XRight = coordinates[2];
  record.YBottom = coordinates[3];
  int32_t type = 0;
  const uint8_t* value = v.Value(C::kData, type);
  if (value != nullptr && type == kServerTypeString) {
    if (!writer.Utf8(Utf8Of(StringUnits(value), kMaxVCADataSourceUnits), kMaxVCADataBytes, record.Data)) {
      return kEncodeNoRoom;
    }
    record.Presence |= 0x10;
  }
  writer.Complete(record, writer.IndexRecord<TVCADataIndexRecord>());
  key = record.DataID.Value();
  return kEncodeWritten;
}

// ---- EventTypes and MediaChannels ----

int EncodeEventType(TTableSlotWriter& slot, const TDBIFieldRow& row, const TColumnMap& columns, TBackupRecordContext&,
                    uint64_t& key) {
  TRecordWriter writer(slot, row, columns);
  TPlxEventTypesRecord record;
  record.EventTypeID = writer.Values().Key(0);
  const auto name = writer.Text(1);
  const auto description = name ? writer.Text(2) : std::nullopt;
  if (!description) return kEncodeNoRoom;
  record.EventName = *name;
  record.Description = *description;
  writer.Complete(record, writer.IndexRecord<TBasicIndexRecord>());
  key = record.EventTypeID.Value();
  return kEncodeWritten;
}

namespace {
namespace channel_column {
enum : size_t {
  kChannelID,
  kGlobalNumber,
  kChannelName,
  kDescription,
  kDewarpSettings,
  kPrivacyMaskingSettings,
  kPrivacyMaskingMode
};
}
}  // namespace

int EncodeMediaChannel(TTableSlotWriter& slot, const TDBIFieldRow& row, const TColumnMap& columns,
                       TBackupRecordContext& context, uint64_t& key) {
  namespace C = channel_column;
  TRecordWriter writer(slot, row, columns);
  const TRowColumns& v = writer.Values();
  TPlxMediaChannelsRecord record;
  record.ChannelID = v.Key(C::kChannelID);
  BackupWriter::TPrivacyEncoder& state = ChannelState(context, record.ChannelID.Value());
  const auto name = writer.Text(C::kChannelName);
  const auto description = name ? writer.Text(C::kDescription) : std::nullopt;
  if (!description) return kEncodeNoRoom;
  record.ChannelName = *name;
  record.Description = *description;
  if (!writer.Utf8(Zantor::WideToUtf8(state.DewarpSettings), kMaxDewarpSettingsBytes, record.DewarpSettings)) {
    return kEncodeNoRoom;
  }
  if (!writer.Utf8(Zantor::WideToUtf8(state.PrivacyMaskingSettings), kMaxPrivacyMaskingBytes,
                   record.PrivacyMaskingSettings)) {
    return kEncodeNoRoom;
  }
  if (state.PrivacyStatus != 0) {
    record.PrivacyMaskingMode = uint8_t(state.PrivacyStatus);
    record.Flags |= 1;
  } else if (v.PresentAs(C::kPrivacyMaskingMode, kServerTypeUInt8)) {
    record.PrivacyMaskingMode = v.Byte(C::kPrivacyMaskingMode);
    record.Flags |= 1;
  }
  record.GlobalNumber = writer.DWord(C::kGlobalNumber);
  writer.Complete(record, writer.IndexRecord<TBasicIndexRecord>());
  key = record.ChannelID.Value();
  return kEncodeWritten;
}

int EncodeRow(TBackupTableKind kind, TTableSlotWriter& slot, const TDBIFieldRow& row, const TColumnMap& columns,
              TBackupRecordContext& context, uint64_t& key) {
  switch (kind) {
    case kKindSamples:
      return EncodeSample(slot, row, columns, context, key);
    case kKindEvents:
      return EncodeEvent(slot, row, columns, context, key);
    case kKindEventData:
      return EncodeEventData(slot, row, columns, context, key);
    case kKindEventTypes:
      return EncodeEventType(slot, row, columns, context, key);
    case kKindMediaChannels:
      return EncodeMediaChannel(slot, row, columns, context, key);
    case kKindVCAData:
      break;
  }
  return EncodeVCAData(slot, row, columns, context, key);
}
