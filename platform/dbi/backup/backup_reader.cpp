#include "platform/dbi/backup/backup_reader.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "framework/base/buffer_pool.h"
#include "framework/base/debug_out_settings.h"
#include "platform/dbi/backup/backup_table.h"
#include "platform/dbi/backup/bw_error_out.h"
#include "platform/dbi/backup/checksums.h"
#include "platform/dbi/backup/index_records.h"
#include "platform/dbi/backup/slot_header_buffer.h"
#include "platform/dbi/server/connect_thread.h"
#include "platform/dbi/server/plx_server.h"

namespace {

// The index records whose time spans the summary merges.
template <class Factory>
struct TIndexTypes;
template <>
struct TIndexTypes<TPlxFactory> {
  using Samples = TSamplesIndexRecord;
  using Events = TEventsIndexRecord;
  using EventData = TEventDataIndexRecord;
  using VCAData = TVCADataIndexRecord;
};
template <>
struct TIndexTypes<TMrvFactory> {
  using Samples = MirraneCompatibility::TCompatSamplesIndexRecord;
  using Events = MirraneCompatibility::TCompatEventsIndexRecord;
  using EventData = MirraneCompatibility::TCompatEventDataIndexDbiRecord;
  using VCAData = void;
};

uint64_t Ticks(TIndexTime t) { return uint64_t(t.Ticks); }

template <class R>
R IndexOf(const std::vector<uint8_t>& bytes) {
  R r{};
  std::memcpy(&r, bytes.data(), std::min(sizeof r, bytes.size()));
  return r;
}

void MergeSpan(TDBIRangeAccumulator& span, TIndexRange<TIndexTime> local, TIndexRange<TIndexTime> utc,
               uint64_t local_max, uint64_t utc_max) {
  span.Offer(Ticks(local.Min), std::max(Ticks(local.Max), local_max), Ticks(utc.Min),
             std::max(Ticks(utc.Max), utc_max));
}

template <class Factory>
void MergeTimes(uint32_t table, const std::vector<uint8_t>& index, TBackupSummary& summary) {
  using Types = TIndexTypes<Factory>;
  switch (table) {
    case kKindSamples: {
      const auto r = IndexOf<typename Types::Samples>(index);
      if (r.N != 0) MergeSpan(summary.Samples, r.TimeLocal, r.TimeUtc, 0, 0);
      break;
    }
    case kKindEvents: {
      const auto r = IndexOf<typename Types::Events>(index);
      if (r.N == 0) break;
      const TIndexCountedRange stop_local = r.StopTimeLocal, stop_utc = r.StopTimeUtc;
      MergeSpan(summary.Events, r.StartTimeLocal, r.StartTimeUtc, stop_local.Count ? Ticks(stop_local.Range.Max) : 0,
                stop_utc.Count ? Ticks(stop_utc.Range.Max) : 0);
      break;
    }
    case kKindEventData: {
      const auto r = IndexOf<typename Types::EventData>(index);
      if (r.N != 0) MergeSpan(summary.EventData, r.EventDataTimeLocal, r.EventDataTimeUtc, 0, 0);
      break;
    }
    case kKindVCAData:
      if constexpr (!std::is_void_v<typename Types::VCAData>) {
        const auto r = IndexOf<typename Types::VCAData>(index);
        const TIndexRange<TIndexTime> end_local = r.EndTimeLocal, end_utc = r.EndTimeUtc;
        if (r.N != 0)
          MergeSpan(summary.VCAData, r.StartTimeLocal, r.StartTimeUtc, Ticks(end_local.Max), Ticks(end_utc.Max));
      }
      break;
    default:
      break;
  }
}

// Whether `count` bytes from `position` lie inside a file of `size` bytes.
bool Inside(uint64_t position, uint64_t count, uint64_t size) { return position <= size && count <= size - position; }

}  // namespace

// ---- TSlotHeaderBuffer ----

template <class Factory>
TSlotHeaderBuffer<Factory>::~TSlotHeaderBuffer() {
  try {
    read_.GetOverlappedResult();
  } catch (const std::exception& error) {
    BWErrorOut(error, std::is_same_v<Factory, TPlxFactory> ? "TSlotHeaderBuffer<struct TPlxFactory>::~TSlotHeaderBuffer"
                                                           : "TSlotHeaderBuffer<struct TMrvFactory>::~TSlotHeaderBuffer");
  } catch (...) {
    BWErrorOut(std::is_same_v<Factory, TPlxFactory> ? "TSlotHeaderBuffer<struct TPlxFactory>::~TSlotHeaderBuffer"
                                                    : "TSlotHeaderBuffer<struct TMrvFactory>::~TSlotHeaderBuffer");
  }
}

template <class Factory>
bool TSlotHeaderBuffer<Factory>::Read(TZBKBackupReader<Factory>& reader, Zantor::THugeHandleStream& stream,
                                      uint64_t position) {
  count_ = 0;
  const uint64_t size = stream.Size();
  if (!Inside(position, Factory::kHeaderSize, size)) return false;
  read_.ReadFile(&stream, position, &header_, Factory::kHeaderSize);
  read_.GetOverlappedResult();
  if (!ClusterHeaderIsValid(header_, reader.FileHeader(), position)) return false;
  const uint32_t n = header_.SlotCount;
  if (n == 0) return true;
  // Slot headers past the end of the file end the walk like a damaged header.
  const uint64_t bytes = uint64_t(n) * Factory::kHeaderSize;
  if (!Inside(position + Factory::kHeaderSize, bytes, size)) return false;
  if (bytes > capacity_) {
    const size_t pages = (bytes + kBackupPageSize - 1) / kBackupPageSize * kBackupPageSize;
    area_.reset(static_cast<uint8_t*>(std::aligned_alloc(kBackupPageSize, pages)));
    if (!area_) throw std::bad_alloc();
    capacity_ = pages;
  }
  read_.ReadFile(&stream, position + Factory::kHeaderSize, area_.get(), uint32_t(bytes));
  read_.GetOverlappedResult();
  for (uint32_t i = 0; i < n; ++i) {
    const uint64_t at = position + uint64_t(i + 1) * Factory::kHeaderSize;
    reader.Decrypt(area_.get() + uint64_t(i) * Factory::kHeaderSize, Factory::kHeaderSize, at);
  }
  count_ = n;
  return true;
}

// ---- TZBKBackupReader ----

template <class Factory>
TZBKBackupReader<Factory>::TZBKBackupReader() = default;

template <class Factory>
TZBKBackupReader<Factory>::~TZBKBackupReader() {
  Reset();
}

template <class Factory>
void TZBKBackupReader<Factory>::Reset() {
  Zantor::ScopedLock hold(lock_);
  decrypter_ = nullptr;
  std::memset(static_cast<void*>(&header_), 0, sizeof header_);
  stream_ = nullptr;
}

template <class Factory>
void TZBKBackupReader<Factory>::Decrypt(void* data, uint32_t count, uint64_t position) {
  Zantor::ScopedLock hold(lock_);
  if (decrypter_) decrypter_->Decrypt(data, count, uint32_t(position), uint32_t(position >> 32));
}

template <class Factory>
void TZBKBackupReader<Factory>::AddSlot(const typename Factory::SlotHeader& slot,
                                        const typename Factory::ClusterHeader& cluster, uint32_t index,
                                        TBackupSummary& summary) {
  const uint32_t kind = slot.Type;
  const uint32_t table = BackupTableOfKind(kind);
  TBackupSlotEntry entry;
  entry.RunBase = cluster.RunBase;
  entry.Position = cluster.DataStart + uint64_t(index) * cluster.SlotSize;
  if constexpr (std::is_same_v<Factory, TPlxFactory>) {
    entry.RecordSize = slot.RecordSize;
  } else {
    entry.RecordSize = MirraneCompatibility::CompatRecordSize(kind);
  }
  entry.SlotSize = cluster.SlotSize;
  const uint8_t* index_record = reinterpret_cast<const uint8_t*>(&slot) + Factory::kIndexRecordOffset;
  uint32_t count_offset = 0;
  if (table < 4 && Factory::kIndexRecordSizes[table] != 0) {
    entry.IndexRecord.assign(index_record, index_record + Factory::kIndexRecordSizes[table]);
    count_offset = Factory::kCountOffsets[table];
    MergeTimes<Factory>(kind, entry.IndexRecord, summary);
  } else {
    entry.IndexRecord.assign(index_record, index_record + kBasicIndexRecordSize);
  }
  std::memcpy(&entry.RecordCount, entry.IndexRecord.data() + count_offset, sizeof entry.RecordCount);
  summary.RecordCounts[table] += slot.RecordCount;
  slots_[table].push_back(std::move(entry));
}

template <class Factory>
int32_t TZBKBackupReader<Factory>::Open(const TDBILocalDeviceOpenParams& parameters) {
  if (parameters.Size != sizeof(TZBKBackupOpenParams)) throw std::invalid_argument("TZBKBackupReader::Open");
  const auto& p = static_cast<const TZBKBackupOpenParams&>(parameters);
  TBackupSummary unused;
  TBackupSummary& summary = p.Summary != nullptr ? *p.Summary : unused;
  Zantor::ScopedLock hold(lock_);
  summary = TBackupSummary{};
  Reset();
  if (p.Stream == nullptr) throw std::invalid_argument("TZBKBackupReader::Open");

  read_.ReadFile(p.Stream, 0, &header_, kBackupFileHeaderSize);
  read_.GetOverlappedResult();
  const int32_t check = FileHeaderCheck(header_, Factory::kLayout);
  if (check != kHeaderCheckOk) {
    Reset();
    return check;
  }
  if (header_.CipherKind != kBackupCipherNone) {
    if (KeyFromFileIdentity(header_, Factory::kLayout)) {
      decrypter_ = TDBIDecrypter::CreateFromFileIdentity(header_.FileId);
    } else if (p.Decrypter != nullptr) {
      decrypter_ = p.Decrypter;
    } else {
      Reset();
      return kBackupOpenNoKey;
    }
    if (!decrypter_->SelectCipher(header_.CipherKind)) {
      Reset();
      return kBackupOpenNothingReadable;
    }
  }
  stream_ = p.Stream;
  const uint64_t file_size = p.Stream->Size();
  TSlotHeaderBuffer<Factory> cluster;
  uint64_t position = header_.FirstCluster;
  while (position != 0) {
    if (file_size < Factory::kHeaderSize || position > file_size - Factory::kHeaderSize) break;
    if (p.ConnectThread != nullptr) {
      if (p.ConnectThread->StopEvent().Wait(0)) return kBackupOpenAborted;
      p.ConnectThread->SetProgressPosition(position);
    }
    if (!cluster.Read(*this, *p.Stream, position)) break;
    for (uint32_t i = 0; i < cluster.SlotCount(); ++i) {
      const auto& slot = cluster.Slot(i);
      if (!SlotHeaderIsValid(slot, header_, cluster.Header(), i)) {
        Zantor::OutputDebugText("TZBKBackupReader::Open: Invalid slot.");
        continue;
      }
      if (slot.Type >= Factory::kSlotTypes) {
        Zantor::OutputDebugText("TZBKBackupReader::Open: Unknown slot type.");
        continue;
      }
      // The data area's place must be a position: a wrapping one is a damaged slot.
      uint64_t offset = 0, start = 0, end = 0;
      if (__builtin_mul_overflow(uint64_t(i), uint64_t(cluster.Header().SlotSize), &offset) ||
          __builtin_add_overflow(uint64_t(cluster.Header().DataStart), offset, &start) ||
          __builtin_add_overflow(start, uint64_t(cluster.Header().SlotSize), &end)) {
        Zantor::OutputDebugText("TZBKBackupReader::Open: Invalid slot.");
        continue;
      }
      AddSlot(slot, cluster.Header(), i, summary);
    }
    const uint64_t next = cluster.Header().NextCluster;
    if (next <= position) break;
    position = next;
  }
  bool any = false;
  for (const auto& list : slots_) any = any || !list.empty();
  if (!any) {
    Reset();
    return kBackupOpenNothingReadable;
  }
  if (p.ConnectThread != nullptr) p.ConnectThread->SetProgressComplete();
  if (p.Catalog != nullptr) RegisterBackupTables<Factory>(*p.Catalog, *this);
  return kBackupOpenOk;
}

template <class Factory>
void TZBKBackupReader<Factory>::Close() {
  Reset();
}

template <class Factory>
bool TZBKBackupReader<Factory>::IsOpen() {
  Zantor::ScopedLock hold(lock_);
  return stream_ && stream_->Handle() >= 0;
}

template <class Factory>
bool TZBKBackupReader<Factory>::ReadBlock(void* destination, uint32_t count, uint64_t position, uint32_t iv_low,
                                          uint32_t iv_high) {
  Zantor::ScopedLock hold(lock_);
  if (!stream_) return false;
  read_.ReadFile(stream_.Get(), position, destination, count);
  read_.GetOverlappedResult();
  if (decrypter_) decrypter_->Decrypt(destination, count, iv_low, iv_high);
  return true;
}

template <class Factory>
bool TZBKBackupReader<Factory>::ReadSlotData(Zantor::TOverlappedStruct& read, void* destination, uint32_t count,
                                             uint64_t position) {
  Zantor::ReferencePointer<Zantor::THugeHandleStream> stream;
  {
    Zantor::ScopedLock hold(lock_);
    stream = stream_;
  }
  if (!stream) return false;
  read.ReadFile(stream.Get(), position, destination, count);
  read.GetOverlappedResult();
  Decrypt(destination, count, position);
  return true;
}

template <class Factory>
uint64_t TZBKBackupReader<Factory>::ReadableSize() {
  Zantor::ScopedLock hold(lock_);
  return stream_ ? stream_->Size() : 0;
}

template <class Factory>
Zantor::Buffer::PtrType TZBKBackupReader<Factory>::ReadAttachedBlock(bool skip, uint8_t (&identifier)[16],
                                                                     bool& checksum_ok) {
  Zantor::ScopedLock hold(lock_);
  checksum_ok = true;
  if (skip) {
    std::memset(identifier, 0, sizeof identifier);
    return nullptr;
  }
  std::memcpy(identifier, header_.BackupId, sizeof identifier);
  const uint64_t reserved = header_.UserBlockReserved;
  if (reserved == 0 || header_.UserBlockLength == 0 || !stream_) return nullptr;
  const uint64_t file_size = stream_->Size();
  const uint64_t end =
      std::min<uint64_t>(file_size, reserved > UINT64_MAX - kUserBlockPosition ? UINT64_MAX : kUserBlockPosition + reserved);
  uint64_t position = std::max<uint64_t>(header_.UserBlockPosition, kUserBlockPosition);
  position = std::min(position, end);
  uint64_t length = std::min<uint64_t>(header_.UserBlockLength, std::min<uint64_t>(reserved, 0xFFFFFFFFu));
  length = std::min(length, end - position);
  if (length == 0) return nullptr;
  const uint64_t rounded = (length + kBlobUnitSize - 1) / kBlobUnitSize * kBlobUnitSize;
  if (rounded > 0xFFFFFFFFu) return nullptr;
  uint32_t restart[2];
  std::memcpy(restart, header_.FileId, sizeof restart);
  Zantor::Buffer::PtrType block = Zantor::BufferPool::Instance()->Allocate(uint32_t(rounded));
  block->SetSize(uint32_t(rounded));
  // The rounding may pass the end of the file: read what is there.
  std::memset(block->Data(), 0, size_t(rounded));
  const uint64_t readable = std::min<uint64_t>(rounded, file_size - position);
  try {
    read_.ReadFile(stream_.Get(), position, block->Data(), uint32_t(readable));
    read_.GetOverlappedResult();
  } catch (const std::exception&) {
    return nullptr;
  }
  if (decrypter_) decrypter_->Decrypt(block->Data(), uint32_t(rounded), restart[0], restart[1]);
  block->SetSize(uint32_t(length));
  checksum_ok = BackupCrc32c(block->Data(), size_t(length)) == header_.UserBlockCrc;
  return block;
}

template <class Factory>
bool TZBKBackupReader<Factory>::GetFileIdentity(uint8_t (&guid)[16], bool& flag) {
  Zantor::ScopedLock hold(lock_);
  if (!stream_) return false;
  std::memcpy(guid, header_.FileId, sizeof guid);
  flag = header_.Version == Factory::kVersionFlagged && (header_.Flags & kBackupFlagReported) != 0;
  return true;
}

template class TSlotHeaderBuffer<TPlxFactory>;
template class TSlotHeaderBuffer<TMrvFactory>;
template class TZBKBackupReader<TPlxFactory>;
template class TZBKBackupReader<TMrvFactory>;

namespace {

template <class Factory>
int32_t OpenWith(Zantor::ReferencePointer<TDBILocalDevice>& reader, const TZBKBackupOpenParams& parameters) {
  Zantor::ReferencePointer<TDBILocalDevice> created = new TZBKBackupReader<Factory>();
  const int32_t result = created->Open(parameters);
  if (result == kBackupOpenOk) reader = created;
  return result;
}

}  // namespace

int32_t OpenBackupFile(Zantor::ReferencePointer<TDBILocalDevice>& reader, Zantor::Sql::CSQLCatalog* catalog,
                       Zantor::THugeHandleStream* stream, TDBIDecrypter* decrypter,
                       TConnectThreadInterface* connect_thread, TBackupSummary* summary) {
  TZBKBackupOpenParams parameters;
  parameters.Catalog = catalog;
  parameters.Stream = stream;
  parameters.Decrypter = decrypter;
  parameters.ConnectThread = connect_thread;
  parameters.Summary = summary;
  const int32_t result = OpenWith<TPlxFactory>(reader, parameters);
  if (result != kHeaderOtherLayout) return result;
  return OpenWith<TMrvFactory>(reader, parameters);
}
