#pragma once

#include <cstdint>
#include <vector>

#include "framework/base/critical_section.h"
#include "framework/base/huge_stream.h"
#include "framework/base/reference.h"
#include "platform/dbi/backup/backup_format.h"
#include "platform/dbi/backup/decrypter.h"
#include "platform/dbi/backup/format_checks.h"
#include "platform/dbi/backup/local_device.h"

class TConnectThreadInterface;
namespace Zantor::Sql {
class CSQLCatalog;
}
template <class Factory>
class TSlotHeaderBuffer;

// The two layouts a reader opens.
struct TPlxFactory {
  using ClusterHeader = TPlxClusterHeader;
  using SlotHeader = TPlxSlotHeader;
  static constexpr TBackupLayout kLayout = TBackupLayout::kPlatform;
  static constexpr uint32_t kHeaderSize = kPlxHeaderSize;
  static constexpr uint32_t kSlotTypes = 6;
  static constexpr uint32_t kIndexRecordOffset = kPlxIndexRecordOffset;
  static constexpr uint32_t kIndexRecordSizes[4] = {kSamplesIndexRecordSize, kEventsIndexRecordSize,
                                                    kEventDataIndexRecordSize, kVCADataIndexRecordSize};
  // Where each index record keeps its record count.
  static constexpr uint32_t kCountOffsets[4] = {0, 0, 0, 0};
  static constexpr uint32_t kVersionFlagged = kBackupVersionFlagged;
};

struct TMrvFactory {
  using ClusterHeader = MirraneCompatibility::TCompatClusterHeader;
  using SlotHeader = MirraneCompatibility::TCompatSlotHeader;
  static constexpr TBackupLayout kLayout = TBackupLayout::kOlder;
  static constexpr uint32_t kHeaderSize = kCompatHeaderSize;
  static constexpr uint32_t kSlotTypes = 5;
  static constexpr uint32_t kIndexRecordOffset = kCompatIndexRecordOffset;
  static constexpr uint32_t kIndexRecordSizes[4] = {kCompatSamplesIndexRecordSize, kCompatEventsIndexRecordSize,
                                                    kCompatEventDataIndexRecordSize, 0};
  static constexpr uint32_t kCountOffsets[4] = {1040, 680, 1952, 0};
  static constexpr uint32_t kVersionFlagged = kCompatVersionFlagged;
};

// Result codes of Open.
inline constexpr int32_t kBackupOpenOk = 0;
inline constexpr int32_t kBackupOpenAborted = 100;
inline constexpr int32_t kBackupOpenNoKey = 103;
inline constexpr int32_t kBackupOpenNothingReadable = 200;

// What Open reports of a file: record counts per table (directory order),
// then per time-carrying table local minimum, local maximum, UTC minimum and
// UTC maximum in 100 ns ticks (0: none).
struct TBackupSummary {
  uint64_t RecordCounts[kBackupTableCount] = {};
  TDBIRangeAccumulator Samples, Events, EventData, VCAData;
};
static_assert(sizeof(TBackupSummary) == 176);

// EventTypes and MediaChannels slots keep only the count of their index record.
inline constexpr uint32_t kBasicIndexRecordSize = 4;

// The reader's table order (Samples, Events, EventData, VCAData, EventTypes,
// MediaChannels) of a stored slot type.
constexpr uint32_t BackupTableOfKind(uint32_t kind) {
  constexpr uint32_t kOrder[kBackupTableCount] = {0, 1, 2, 4, 5, 3};
  return kind < kBackupTableCount ? kOrder[kind] : kBackupTableCount;
}

// Where a slot lies and what a table needs of it. The record count is the
// index record's; EventTypes and MediaChannels keep only that count (4 bytes).
struct TBackupSlotEntry {
  uint64_t RunBase = 0;
  uint64_t Position = 0;  // of the slot data area
  uint32_t RecordCount = 0;
  uint32_t RecordSize = 0;
  uint32_t SlotSize = 0;
  std::vector<uint8_t> IndexRecord;
};

struct TZBKBackupOpenParams : TDBILocalDeviceOpenParams {
  TZBKBackupOpenParams() : TDBILocalDeviceOpenParams(sizeof(TZBKBackupOpenParams)) {}
  Zantor::Sql::CSQLCatalog* Catalog = nullptr;  // receives the six tables (none: no tables)
  Zantor::THugeHandleStream* Stream = nullptr;
  TDBIDecrypter* Decrypter = nullptr;          // the caller's, or none
  TConnectThreadInterface* ConnectThread = nullptr;  // progress and stop, or none
  TBackupSummary* Summary = nullptr;
};

template <class Factory>
class TZBKBackupReader : public TDBILocalDevice {
 public:
  TZBKBackupReader();

  // 0, 100, 103, 200, 202 or 203; read errors of the stream are raised.
  int32_t Open(const TDBILocalDeviceOpenParams& parameters) override;
  void Close() override;
  bool IsOpen() override;
  bool ReadBlock(void* destination, uint32_t count, uint64_t position, uint32_t iv_low, uint32_t iv_high) override;
  Zantor::Buffer::PtrType ReadAttachedBlock(uint8_t (&identifier)[16], bool& checksum_ok) override {
    return ReadAttachedBlock(false, identifier, checksum_ok);
  }
  Zantor::Buffer::PtrType ReadAttachedBlock(bool skip, uint8_t (&identifier)[16], bool& checksum_ok);
  bool GetFileIdentity(uint8_t (&guid)[16], bool& flag) override;
  bool ReadSlotData(Zantor::TOverlappedStruct& read, void* destination, uint32_t count, uint64_t position) override;
  uint64_t ReadableSize() override;

  // Table order: Samples, Events, EventData, VCAData, EventTypes, MediaChannels.
  const std::vector<TBackupSlotEntry>& Slots(uint32_t table) const { return slots_[table]; }
  const TBackupFileHeader& FileHeader() const { return header_; }
  Zantor::CriticalSection& Lock() { return lock_; }
  // Decrypts in place under the lock (no decrypter: nothing).
  void Decrypt(void* data, uint32_t count, uint64_t position);

 protected:
  ~TZBKBackupReader() override;

 private:
  void Reset();
  void AddSlot(const typename Factory::SlotHeader& slot, const typename Factory::ClusterHeader& cluster,
               uint32_t index, TBackupSummary& summary);

  alignas(kBackupPageSize) TBackupFileHeader header_{};
  Zantor::ReferencePointer<TDBIDecrypter> decrypter_;
  Zantor::ReferencePointer<Zantor::THugeHandleStream> stream_;
  Zantor::TOverlappedStruct read_;
  std::vector<TBackupSlotEntry> slots_[kBackupTableCount];
  Zantor::CriticalSection lock_{1000};
};

extern template class TZBKBackupReader<TPlxFactory>;
extern template class TZBKBackupReader<TMrvFactory>;

// The platform reader first; a 203 tries the older layout. The caller's
// reader is replaced only when the result is 0.
int32_t OpenBackupFile(Zantor::ReferencePointer<TDBILocalDevice>& reader, Zantor::Sql::CSQLCatalog* catalog,
                       Zantor::THugeHandleStream* stream, TDBIDecrypter* decrypter,
                       TConnectThreadInterface* connect_thread, TBackupSummary* summary);
