#include "platform/dbi/backup/containers.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

#include "framework/base/critical_section.h"
#include "framework/base/exception.h"
#include "platform/dbi/backup/encoders.h"
#include "platform/dbi/data/alternating_fetch.h"
#include "platform/dbi/data/dbi_errors.h"
#include "platform/dbi/data/field_values.h"
#include "platform/dbi/data/packet_reader.h"
#include "platform/dbi/server/plx_server.h"

namespace {

constexpr size_t kStatementBuffer = 128;

// Formats into a buffer of `size` characters; a text that does not fit raises
// the system error with the negative result and the operation's name.
template <class... Args>
std::string Format(size_t size, const std::string& operation, const char* format, Args... args) {
  std::vector<char> text(size);
  const int length = std::snprintf(text.data(), size, format, args...);
  if (length < 0 || size_t(length) >= size) throw Zantor::SystemException(uint32_t(-1), operation.c_str());
  return std::string(text.data(), size_t(length));
}

uint64_t Id48Value(const uint8_t* value, int32_t type) {
  int64_t out = 0;
  if (value == nullptr || !AsInt64(value, type, out)) return 0;
  return uint64_t(out);
}

}  // namespace

TPlxFetchParams BackupFetchParams(int32_t rows, int32_t bytes, int32_t third) {
  TPlxFetchParams params{};
  params.Size = sizeof(TPlxFetchParams);
  params.MaxRecords = rows;
  params.MaxBytes = bytes;
  params.MaxTime = third;
  params.Step = 1;
  return params;
}

int32_t BulkBytesPerPacket(uint64_t max_bytes_per_second) {
  return max_bytes_per_second >= 1 && max_bytes_per_second <= 0xFFFFFF ? int32_t(max_bytes_per_second)
                                                                         : kBulkDefaultBytes;
}

// ---- Placement ----

namespace {

void BeginSlot(TBackupRecordContext& context, TTableSlotWriter& slot, bool force_cluster) {
  TBackupClusterWriter& cluster = context.Cluster;
  const uint32_t in_use = cluster.Slots.SlotCount;
  const bool new_cluster = force_cluster || (!cluster.InVcaPhase && in_use >= kSlotsBeforeNewCluster);
  const auto size = uint16_t(slot.RecordSize());
  slot.Reset();
  if (!new_cluster && cluster.AllocateSlot(slot.Kind, size, slot.State)) {
    slot.Area.emplace(slot.State.Data, size);
    return;
  }
  cluster.EndCluster(false);
  cluster.BeginNextRun();
  slot.Reset();
  if (!cluster.AllocateSlot(slot.Kind, size, slot.State)) {
    throw Zantor::ZantorException("Internal error: no slot in a new cluster!", 0, 0);
  }
  slot.Area.emplace(slot.State.Data, size);
}

}  // namespace

uint64_t PlaceRecord(TBackupRecordContext& context, TTableSlotWriter& slot, const TRecordEncoding& encode) {
  uint64_t key = 0;
  int attempts = 0;
  bool force_cluster = false;
  if (slot.IsOpen() && slot.Area->Fits()) {
    ++attempts;
    const int result = encode(slot, key);
    if (result == kEncodeWritten) return key;
    force_cluster = result == kEncodeRunFull;
  }
  while (attempts < 2) {
    BeginSlot(context, slot, force_cluster);
    ++attempts;
    const int result = encode(slot, key);
    if (result == kEncodeWritten) return key;
    force_cluster = result == kEncodeRunFull;
  }
  return 0;
}

// ---- The container base ----

TDataSetContainerBase::TDataSetContainerBase(TBackupTableKind kind, const char* operation_prefix,
                                             TDBIServerInterface& source, bool double_buffered)
    : kind_(kind), operation_prefix_(operation_prefix), slot_(kind) {
  data_set_ = source.CreateDataSet();
  buffers_[0] = source.CreateDataPacket();
  if (double_buffered) buffers_[1] = source.CreateDataPacket();
  state_.PendingTransfer = TPlxDataPacket::kNoTransfer;
}

bool TDataSetContainerBase::Initialize() {
  const std::string statement =
      Format(kStatementBuffer, OperationName("Initialize"), "select * from %s", TableName());
  try {
    data_set_->OpenStatement(statement, 0);
  } catch (const EDBISqlError&) {
    columns_.clear();
    return kind_ == kKindVCAData;
  }
  return CheckBackupColumns(kind_, *data_set_, columns_);
}

void TDataSetContainerBase::Start(const std::string& statement, const TPlxFetchParams& params, int i,
                                  const TPlxBookmark& from) {
  buffers_[i]->Fetch(*data_set_, kStatementUtf8, statement.c_str(), 0, &params, from);
}

bool TDataSetContainerBase::Await(int i) {
  try {
    if (!buffers_[i]->WaitForTransfer(state_, -1)) return false;
  } catch (const EDBI&) {
    return false;
  }
  return true;
}

bool TDataSetContainerBase::Request(const std::string& statement, const TPlxFetchParams& params, int i) {
  Start(statement, params, i, {});
  return Await(i);
}

bool TDataSetContainerBase::ColumnValueAsText(int32_t row, int32_t column, std::u16string& text) {
  text.clear();
  if (column < 0 || size_t(column) >= BackupColumnRequirements(kind_).size()) {
    RaiseEDBI(kTextFieldIndexOutOfRange, kFieldIndexOutOfRange);
  }
  TPlxDataPacket& buffer = *buffers_[0];
  Zantor::ScopedLock guard(buffer.Lock());
  if (buffer.RecordCount() == 0 || row < 0 || size_t(row) >= buffer.RecordCount()) {
    RaiseEDBI(kTextRecordIndexOutOfRange, kRecordIndexOutOfRange);
  }
  if (size_t(column) >= columns_.size() || columns_[size_t(column)].Index < 0) return false;
  int32_t type = 0;
  const uint8_t* value = buffer.FieldValue(row, columns_[size_t(column)].Index, type);
  if (value == nullptr) return false;
  if (type == kServerTypeString) {
    const TPlxValueData units = StringUnits(value);
    text.resize(units.Size);
    if (units.Size != 0) std::memcpy(text.data(), units.Data, units.Size * sizeof(char16_t));
  } else if (type == kServerTypeVector) {
    const std::string list = Int64VectorText(value);
    text.assign(list.begin(), list.end());
  } else {
    char16_t out[kFieldTextSize];
    StringW(value, out, type);
    text = out;
  }
  return true;
}

uint64_t TDataSetContainerBase::WriteRow(const TDBIFieldRow& row, TBackupRecordContext& context) {
  TTableSlotWriter& slot = kind_ == kKindSamples ? context.SamplesSlot : slot_;
  return PlaceRecord(context, slot, [&](TTableSlotWriter& into, uint64_t& key) {
    return EncodeRow(kind_, into, row, columns_, context, key);
  });
}

// ---- Dependent records ----

bool TDataSetContainer::WriteDependendRecord(uint64_t& id, TBackupRecordContext& context) {
  if (id == 0) return false;
  if (const auto known = written_.find(id); known != written_.end()) {
    id = known->second;
    return id != 0;
  }
  const uint64_t wanted = id;
  const auto write_found = [&]() -> bool {
    TPlxDataPacket& buffer = *buffers_[0];
    Zantor::ScopedLock guard(buffer.Lock());
    if (columns_.empty() || columns_[0].Index < 0) return false;
    const size_t count = buffer.RecordCount();
    for (size_t i = 0; i < count; ++i) {
      int32_t type = 0;
      const uint8_t* value = buffer.FieldValue(int32_t(i), columns_[0].Index, type);
      if (Id48Value(value, type) != wanted) continue;
      const TPacketFieldRow row(buffer.RecordAt(int32_t(i)));
      const uint64_t stored = WriteRow(row, context);
      written_[wanted] = stored;
      id = stored;
      return true;
    }
    return false;
  };
  if (write_found()) return true;
  if (!columns_.empty() && columns_[0].Name != nullptr) {
    const std::string statement = Format(kStatementBuffer + 272, OperationName("WriteDependendRecord"),
                                         "with %s.%s >= %" PRId64, TableName(), columns_[0].Name, int64_t(wanted));
    Request(statement, BackupFetchParams(kDependentRows, kNoLimit, kNoLimit));
    if (write_found()) return true;
  }
  TBufferedFieldRow::PtrType emulated;
  if (kind_ == kKindEventTypes) emulated = EmulateEventType(*data_set_, int64_t(wanted));
  if (kind_ == kKindMediaChannels) emulated = EmulateMediaChannel(*data_set_, int64_t(wanted));
  if (emulated) {
    const uint64_t stored = WriteRow(*emulated, context);
    written_[wanted] = stored;
    id = stored;
    return true;
  }
  written_[wanted] = 0;
  id = 0;
  return false;
}

// ---- Bulk writing ----

void TBulkDataSetContainer::WriteRecords(const std::string& statement, TBackupRecordContext& context, TIdSet* ids) {
  if (statement.empty() || columns_.empty() || columns_[0].Type != kServerTypeInt64) return;
  const TPlxFetchParams params =
      BackupFetchParams(kBulkRows, BulkBytesPerPacket(context.MaxBytesPerSecond), kBulkThirdLimit);
  int current = 0;
  Start(statement, params, current, {});
  for (;;) {
    if (!Await(current)) return;
    TPlxDataPacket& buffer = *buffers_[current];
    bool more = false;
    std::vector<uint8_t> position;
    {
      Zantor::ScopedLock guard(buffer.Lock());
      more = !TAlternatingFetch::LastChunk(state_.Status) && buffer.RecordCount() != 0;
      const TPlxBookmark last = more ? buffer.PositionOf({}) : TPlxBookmark{};
      const auto* bytes = static_cast<const uint8_t*>(last.Bookmark);
      if (bytes != nullptr && last.Size > 0) position.assign(bytes, bytes + last.Size);
    }
    // The next packet is asked for without this one's lock: a fetch takes the
    // data set's lock before its packet's.
    if (more) {
      Start(statement, params, current ^ 1,
            TPlxBookmark{static_cast<int32_t>(position.size()), position.empty() ? nullptr : position.data()});
    }
    Zantor::ScopedLock guard(buffer.Lock());
    const size_t count = buffer.RecordCount();
    for (size_t i = 0; i < count; ++i) {
      const TPacketFieldRow row(buffer.RecordAt(int32_t(i)));
      if (ids != nullptr) {
        int32_t type = 0;
        const uint8_t* key = buffer.FieldValue(int32_t(i), columns_[0].Index, type);
        if (!ids->Insert(int64_t(Id48Value(key, type)))) continue;
      }
      WriteRow(row, context);
    }
    if (!more) return;
    current ^= 1;
  }
}

// ---- Samples ----

TSamplesContainer::TSamplesContainer(TDBIServerInterface& source)
    : TDataSetContainerBase(kKindSamples, "TDataSetContainerBase<struct TSamplesFieldDefs,struct TBackupSamplesRecord>",
                            source, false) {}

bool TSamplesContainer::Usable(const TPacketFieldRow& row, uint64_t channel_id, uint8_t sub_class,
                               TSample& sample) const {
  namespace C = samples_column;
  const TRowColumns values(row, columns_);
  if (values.Byte(C::kMediaClass) != 0) return false;
  if (values.Byte(C::kMediaSubClass) != sub_class) return false;
  if (values.Id(C::kChannelID) != channel_id) return false;
  int32_t type = 0;
  const uint8_t* value = values.Value(C::kSampleData, type);
  if (value == nullptr || type != kServerTypeBlob) return false;
  const TPlxValueData data = BlobData(value);
  if (data.Data == nullptr || data.Size < 64) return false;
  uint32_t stated = 0;
  std::memcpy(&stated, data.Data + 12, sizeof stated);
  if (data.Size < stated) return false;
  sample.SampleID = values.Id(C::kSampleID);
  sample.BackLink = values.Id(C::kBackLink);
  sample.DifferentialType = values.Byte(C::kDifferentialType);
  sample.Data.assign(data.Data, data.Data + data.Size);
  return true;
}

uint32_t TSamplesContainer::FetchSamplesGOP(std::vector<TSample>& rows, uint8_t& kind, uint64_t first, uint64_t end,
                                            uint64_t channel_id, uint8_t sub_class) {
  rows.clear();
  kind = 0;
  const std::string statement = Format(
      kStatementBuffer + 128, OperationName("FetchSamplesGOP"),
      "with Samples.SampleID between[%" PRId64 ", %" PRId64 ") and Samples.ChannelID = %" PRId64, int64_t(first),
      int64_t(end), int64_t(channel_id));
  if (!Request(statement, BackupFetchParams(kGopRows, kNoLimit, kNoLimit))) return 0;
  TPlxDataPacket& buffer = *buffers_[0];
  Zantor::ScopedLock guard(buffer.Lock());
  uint32_t units = 0;
  const size_t count = buffer.RecordCount();
  for (size_t i = 0; i < count; ++i) {
    const TPacketFieldRow row(buffer.RecordAt(int32_t(i)));
    const uint64_t sample_id = TRowColumns(row, columns_).Id(samples_column::kSampleID);
    if (sample_id == 0 || sample_id < first) continue;
    TSample sample;
    if (!Usable(row, channel_id, sub_class, sample)) continue;
    if (rows.empty()) {
      if (sample.SampleID != first || (sample.DifferentialType != 0 && sample.DifferentialType != 4)) {
        rows.clear();
        return 0;
      }
      kind = sample.DifferentialType;
    } else if (sample.BackLink != first) {
      continue;
    }
    units += uint32_t((sample.Data.size() + 15) / 16);
    rows.push_back(std::move(sample));
  }
  return units;
}

std::optional<TSamplesContainer::TSample> TSamplesContainer::FetchSingleRecord(uint8_t& kind, uint64_t sample_id,
                                                                              uint64_t channel_id,
                                                                              uint8_t sub_class) {
  kind = 0;
  const std::string statement = Format(kStatementBuffer, OperationName("FetchSingleRecord"),
                                       "with Samples.SampleID = %" PRId64, int64_t(sample_id));
  if (!Request(statement, BackupFetchParams(1, kNoLimit, kNoLimit))) return std::nullopt;
  TPlxDataPacket& buffer = *buffers_[0];
  Zantor::ScopedLock guard(buffer.Lock());
  const size_t count = buffer.RecordCount();
  for (size_t i = 0; i < count; ++i) {
    const TPacketFieldRow row(buffer.RecordAt(int32_t(i)));
    if (TRowColumns(row, columns_).Id(samples_column::kSampleID) != sample_id) continue;
    TSample sample;
    if (!Usable(row, channel_id, sub_class, sample)) continue;
    if (sample.DifferentialType != 0 && sample.DifferentialType != 4) continue;
    kind = sample.DifferentialType;
    return sample;
  }
  return std::nullopt;
}

// ---- The session's containers ----

TBackupRecordContext::TBackupRecordContext(TBackupClusterWriter& cluster, TDBIServerInterface& source)
    : Cluster(cluster),
      Samples(source),
      Events(kKindEvents, "TDataSetContainerBase<struct TEventsFieldDefs,struct TBackupEventsRecord>", source, false),
      EventData(kKindEventData, "TDataSetContainerBase<struct TEventDataFieldDefs,struct TBackupEventDataRecord>",
                source, true),
      EventTypes(kKindEventTypes, "TDataSetContainerBase<struct TEventTypesFieldDefs,struct TBackupEventTypesRecord>",
                 source, false),
      MediaChannels(kKindMediaChannels,
                    "TDataSetContainerBase<struct TMediaChannelsFieldDefs,struct TBackupMediaChannelsRecord>", source,
                    false),
      VCAData(kKindVCAData, "TDataSetContainerBase<struct TVCADataFieldDefs,struct TBackupVCADataRecord>", source,
              true) {
  Cluster.ResetSlotStates = [this] { ResetSlots(); };
}

bool TBackupRecordContext::InitializeContainers() {
  for (TDataSetContainerBase* container : {static_cast<TDataSetContainerBase*>(&Samples),
                                           static_cast<TDataSetContainerBase*>(&Events),
                                           static_cast<TDataSetContainerBase*>(&EventData),
                                           static_cast<TDataSetContainerBase*>(&VCAData),
                                           static_cast<TDataSetContainerBase*>(&EventTypes),
                                           static_cast<TDataSetContainerBase*>(&MediaChannels)}) {
    if (!container->Initialize()) return false;
  }
  return true;
}

void TBackupRecordContext::ResetSlots() {
  SamplesSlot.Reset();
  for (TBackupTableKind kind : {kKindEvents, kKindEventData, kKindEventTypes, kKindMediaChannels, kKindVCAData}) {
    Container(kind).Slot().Reset();
  }
}

TDataSetContainerBase& TBackupRecordContext::Container(TBackupTableKind kind) {
  switch (kind) {
    case kKindSamples:
      return Samples;
    case kKindEvents:
      return Events;
    case kKindEventData:
      return EventData;
    case kKindEventTypes:
      return EventTypes;
    case kKindMediaChannels:
      return MediaChannels;
    case kKindVCAData:
      break;
  }
  return VCAData;
}
