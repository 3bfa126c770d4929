#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "framework/base/reference.h"
#include "platform/dbi/backup/backup_format.h"
#include "platform/dbi/backup/cluster_writer.h"
#include "platform/dbi/backup/columns.h"
#include "platform/dbi/backup/id_set.h"
#include "platform/dbi/backup/variable_parts.h"
#include "platform/dbi/data/data_packet.h"
#include "platform/dbi/data/data_set.h"
#include "platform/dbi/data/field_row.h"
#include "platform/dbi/include/PlxDBI.h"

class TDBIServerInterface;
class TBackupPrivacySession;
struct TBackupRecordContext;

// The data-set containers of a backup session: one per table over a data set
// of the session's data source. They open their table, check its columns,
// fetch rows with filter statements and write rows as records through the
// table's slot writer.

// A table's open slot during writing: its header, data area and variable area.
struct TTableSlotWriter {
  TBackupTableKind Kind = kKindSamples;
  TBackupSlotState State;
  std::optional<SlotVariableArea> Area;

  explicit TTableSlotWriter(TBackupTableKind kind) : Kind(kind) {}
  bool IsOpen() const { return State.Header != nullptr && Area.has_value(); }
  uint32_t RecordSize() const { return PlxRecordSize(Kind); }
  // Where the next record goes.
  uint8_t* NextRecord() { return State.Data + size_t(Area->RecordCount()) * RecordSize(); }
  void Reset() {
    State = {};
    Area.reset();
  }
};

// Encoder results.
inline constexpr int kEncodeWritten = 0;
inline constexpr int kEncodeNoRoom = 1;
inline constexpr int kEncodeRunFull = 2;

// One record's encoding into the slot: a result code and the record's key.
using TRecordEncoding = std::function<int(TTableSlotWriter& slot, uint64_t& key)>;

// Places one record: into the open slot while it fits, else (or when the
// encoder refused it) into a new slot; a new cluster when the blob run is
// full, when the open cluster holds 63 slots or more outside the video
// analysis phase, or when 127 are in use. At most two attempts; the key, or
// 0 when the record was not placed.
uint64_t PlaceRecord(TBackupRecordContext& context, TTableSlotWriter& slot, const TRecordEncoding& encode);

// A fetched row seen through the encoders' row interface.
class TPacketFieldRow : public TDBIFieldRow {
 public:
  explicit TPacketFieldRow(const TPlxRecord& record) : record_(record) {}
  size_t FieldCount() const override { return record_.Values.size(); }
  const uint8_t* FieldValue(size_t index) const override {
    return index < record_.Values.size() ? record_.Values[index] : nullptr;
  }

 private:
  TPlxRecord record_;
};

// The fetch limits of a request: {32, rows, bytes, third limit, 0, 0, 0, 1}.
TPlxFetchParams BackupFetchParams(int32_t rows, int32_t bytes, int32_t third);
inline constexpr int32_t kGopRows = 400;
inline constexpr int32_t kDependentRows = 32;
inline constexpr int32_t kBulkRows = 8000;
inline constexpr int32_t kBulkThirdLimit = 5000;
inline constexpr int32_t kBulkDefaultBytes = 0x1000000;
// MaxBytesPerSecond when it is 1 .. 0xFFFFFF, else 16 MiB.
int32_t BulkBytesPerPacket(uint64_t max_bytes_per_second);

// What every container shares; the table's statements and rows.
class TDataSetContainerBase {
 public:
  TDataSetContainerBase(TBackupTableKind kind, const char* operation_prefix, TDBIServerInterface& source,
                        bool double_buffered);
  virtual ~TDataSetContainerBase() = default;
  TDataSetContainerBase(const TDataSetContainerBase&) = delete;
  TDataSetContainerBase& operator=(const TDataSetContainerBase&) = delete;

  // Opens "select * from <table>" and checks the columns. An EDBISqlError of
  // the open: true for VCAData, else false.
  bool Initialize();

  TBackupTableKind Kind() const { return kind_; }
  const char* TableName() const { return kBackupTableDirectory[kind_].name; }
  const std::vector<TBackupColumnDesc>& Columns() const { return columns_; }
  TPlxDataSet& DataSet() { return *data_set_; }
  TPlxDataPacket& Buffer(int i = 0) { return *buffers_[i]; }
  const TPlxDataPacketState& TransferState() const { return state_; }
  TTableSlotWriter& Slot() { return slot_; }

  // Starts a transfer of the statement's rows into buffer i (after `from`
  // when it is set) and waits without end; false when the wait failed.
  bool Request(const std::string& statement, const TPlxFetchParams& params, int i = 0);
  void Start(const std::string& statement, const TPlxFetchParams& params, int i, const TPlxBookmark& from);
  bool Await(int i);

  // The value of a column of a row of buffer 0 as text: NULL gives false and
  // an empty text, a list its values joined by ";" ending in "..." when 128
  // characters would not hold them. EDBI "FieldIndex out of range." (code 4)
  // for a column beyond the table's, "RecordIndex out of range." (code 3)
  // without that row.
  bool ColumnValueAsText(int32_t row, int32_t column, std::u16string& text);

  // Writes one row with the table's encoder through the placement rule.
  uint64_t WriteRow(const TDBIFieldRow& row, TBackupRecordContext& context);

  // Test hook: the operation name of Initialize as errors give it.
  std::string OperationName(const char* operation) const { return operation_prefix_ + "::" + operation; }

 protected:
  TBackupTableKind kind_;
  std::string operation_prefix_;
  Zantor::ReferencePointer<TPlxDataSet> data_set_;
  Zantor::ReferencePointer<TPlxDataPacket> buffers_[2];
  TPlxDataPacketState state_{};
  std::vector<TBackupColumnDesc> columns_;
  TTableSlotWriter slot_;
};

// Events, EventTypes and MediaChannels: rows written on demand, once each.
class TDataSetContainer : public TDataSetContainerBase {
 public:
  using TDataSetContainerBase::TDataSetContainerBase;

  // 0: false. A mapped ID: the stored one, true unless it is 0. Else the row
  // from the buffer, or searched with "with <table>.<key> >= <id>", or for
  // EventTypes and MediaChannels an emulated row; written once, mapped
  // (0: looked for, not found or not placed).
  bool WriteDependendRecord(uint64_t& id, TBackupRecordContext& context);
  const std::map<uint64_t, uint64_t>& Written() const { return written_; }

 private:
  std::map<uint64_t, uint64_t> written_;
};

// EventData and VCAData: rows written in bulk with two buffers in turn.
class TBulkDataSetContainer : public TDataSetContainerBase {
 public:
  using TDataSetContainerBase::TDataSetContainerBase;

  // Nothing for an empty statement or an unresolved key column. With an ID
  // set only rows whose key is new to it are written.
  void WriteRecords(const std::string& statement, TBackupRecordContext& context, TIdSet* ids = nullptr);
};

// The Samples container: the two fetches of the reference repair.
class TSamplesContainer : public TDataSetContainerBase {
 public:
  explicit TSamplesContainer(TDBIServerInterface& source);

  // A fetched sample with its values read out.
  struct TSample {
    uint64_t SampleID = 0;
    uint64_t BackLink = 0;
    uint8_t DifferentialType = 0;
    std::vector<uint8_t> Data;
  };
  // The group that starts at `first`: usable samples of the channel and
  // sub-class in [first, end), the first a key picture (its type as kind),
  // the later ones referring back to it. The total of their data in 16-byte
  // units; 0 when the group cannot be used.
  uint32_t FetchSamplesGOP(std::vector<TSample>& rows, uint8_t& kind, uint64_t first, uint64_t end,
                           uint64_t channel_id, uint8_t sub_class);
  // The usable key picture `sample_id` of the channel and sub-class, or none.
  std::optional<TSample> FetchSingleRecord(uint8_t& kind, uint64_t sample_id, uint64_t channel_id, uint8_t sub_class);

 private:
  // MediaClass 0, at least 64 bytes and the uint32 at 12, the sub-class and channel.
  bool Usable(const TPacketFieldRow& row, uint64_t channel_id, uint8_t sub_class, TSample& sample) const;
};

// What the encoders and containers use of a backup session: the cluster part,
// the six containers, the table slots, the per-channel states and the video
// analysis time collector.
struct TBackupRecordContext {
  TBackupRecordContext(TBackupClusterWriter& cluster, TDBIServerInterface& source);
  TBackupRecordContext(const TBackupRecordContext&) = delete;
  TBackupRecordContext& operator=(const TBackupRecordContext&) = delete;

  // Initialises the containers in the order Samples, Events, EventData,
  // VCAData, EventTypes, MediaChannels; false at the first failure.
  bool InitializeContainers();
  // Every table's open slot forgotten (a cluster was closed).
  void ResetSlots();
  TDataSetContainerBase& Container(TBackupTableKind kind);

  TBackupClusterWriter& Cluster;
  TSamplesContainer Samples;
  TDataSetContainer Events;
  TBulkDataSetContainer EventData;
  TDataSetContainer EventTypes;
  TDataSetContainer MediaChannels;
  TBulkDataSetContainer VCAData;
  // The slot the samples call writes into (the session's running samples query).
  TTableSlotWriter SamplesSlot{kKindSamples};
  uint64_t MaxBytesPerSecond = 0;
  // The per-channel states (privacy, shrink, reference bookkeeping).
  TBackupPrivacySession* Privacy = nullptr;
  // (ChannelID, Time in 100-ns units) after each sample record.
  std::function<void(uint64_t channel_id, uint64_t ticks)> RegisterVcaTime;
};
