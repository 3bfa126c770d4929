#include "platform/dbi/card/card_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

#include "compat/win_error.h"
#include "framework/base/buffer_pool.h"
#include "framework/base/exception.h"
#include "framework/base/module.h"
#include "platform/dbi/backup/decrypter.h"
#include "platform/dbi/backup/table_schemas.h"
#include "platform/dbi/card/card_sample_row.h"
#include "platform/dbi/card/card_tables.h"
#include "platform/dbi/card/corvane_file.h"
#include "platform/dbi/server/connect_thread.h"
#include "platform/dbi/server/plx_server.h"

namespace CorvaneCard {

namespace {

uint16_t Get16(const uint8_t* at) { return uint16_t(at[0] | at[1] << 8); }

uint32_t Get32(const uint8_t* at) {
  uint32_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

// A UTF-16 text of at most `max` characters, ending at the first zero.
std::u16string PageText(const uint8_t* at, uint32_t max) {
  std::u16string text;
  for (uint32_t i = 0; i < max; ++i) {
    const char16_t c = char16_t(Get16(at + 2 * i));
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

std::u16string GuidText(const Guid& g) {
  char text[40];
  std::snprintf(text, sizeof text, "{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}", g.data1, g.data2, g.data3,
                g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
  return std::u16string(text, text + std::strlen(text));
}

uint64_t Ticks(TIndexTime t) { return uint64_t(t.Ticks); }

struct TFreeBuffer {
  void operator()(uint8_t* p) const { ::operator delete[](p, std::nothrow); }
};

}  // namespace

TPlxCardReader::~TPlxCardReader() { Reset(); }

void TPlxCardReader::Reset() {
  const Zantor::ScopedLock hold(lock_);
  card_id_ = Guid{};
  file_id_ = Guid{};
  streams_.clear();
  path_.clear();
  name_.clear();
  description_.clear();
  blocks_.clear();
  slots_.clear();
  events_.clear();
}

bool TPlxCardReader::ReadAt(Zantor::TOverlappedStruct& read, Zantor::THugeHandleStream& stream, uint64_t offset,
                            void* buffer, uint32_t count) {
  reads_.fetch_add(1);
  try {
    read.ReadFile(&stream, offset, buffer, count);
    return read.GetOverlappedResult() == count;
  } catch (const Zantor::ZantorException&) {
    return false;
  }
}

bool TPlxCardReader::ValidIndexPage(const uint8_t* page, const Guid& file, uint32_t block, uint32_t k,
                                    const uint32_t* sequence) const {
  const int32_t own = int32_t(Get32(page + offsetof(TCardIndexPage, Sequence)));
  return IsValidDataPageAt(page, int32_t(block), sequence != nullptr ? int32_t(*sequence) : own, uint8_t(k), file, card_id_) &&
         page[offsetof(TCardIndexPage, PageNumber)] == k;
}

bool TPlxCardReader::ReadValidPage(Zantor::TOverlappedStruct& read, Zantor::THugeHandleStream& stream, PageKind kind,
                                   uint8_t* page) {
  const PageKindInfo& info = KindInfo(kind);
  return ReadAt(read, stream, info.position, page, info.size) &&
         IsValidPage(page, info.size, card_id_, PageFileId(page), kind);
}

Zantor::ReferencePointer<TCardPageDesc> TPlxCardReader::ScanBlock(Zantor::TOverlappedStruct& read, TFile& file,
                                                                  uint32_t block, uint32_t file_number,
                                                                  uint8_t* buffer) {
  Zantor::THugeHandleStream& stream = *file.stream;
  const uint64_t start = uint64_t(block) * kBlockSize;
  const uint64_t end = start + kBlockSize;
  // Pages 0 .. 25 in the upper part of the buffer, 26 .. 63 below them.
  if (!ReadAt(read, stream, end - kFirstReadSize, buffer + kSecondReadSize, kFirstReadSize)) return nullptr;
  const auto page_at = [&](uint32_t k) { return buffer + kIndexAreaSize - (k + 1) * kIndexPageSize; };
  if (!ValidIndexPage(page_at(0), file.file_id, block, 0, nullptr)) return nullptr;
  TCardIndexPage page;
  std::memcpy(&page, page_at(0), sizeof page);
  // A block of an earlier recording keeps valid pages over newer slots.
  const uint32_t probes = std::min<uint32_t>({page.EntryCount, kMaxIndexEntries, kSlotProbeEntries});
  bool current = false;
  for (uint32_t i = 0; i < probes && !current; ++i) {
    const TCardIndexEntry entry = page.Entries[i];
    if (!EntryIsTaken(entry)) continue;
    uint8_t header[kSlotProbeSize];
    current = ReadAt(read, stream, start + uint64_t(entry.StartSector) * 512, header, sizeof header) &&
              SlotHeaderMatches(header, entry);
  }
  if (!current) return nullptr;
  const uint32_t sequence = page.Sequence;
  Zantor::ReferencePointer<TCardPageDesc> desc =
      new TCardPageDesc(sequence, CardSectorAddress(file_number, uint64_t(block) * kBlockSectors));
  desc->AddPage(page, 0);
  uint32_t failures = 0;
  for (uint32_t k = 1; k < kIndexPageCount; ++k) {
    if (k == kFirstReadPages) {
      if (failures >= kFailuresBeforeStop) break;
      if (!ReadAt(read, stream, end - kIndexAreaSize, buffer, kSecondReadSize)) break;
    }
    if (!ValidIndexPage(page_at(k), file.file_id, block, k, &sequence)) {
      ++failures;
      continue;
    }
    std::memcpy(&page, page_at(k), sizeof page);
    desc->AddPage(page, uint8_t(k));
    failures = 0;
  }
  return desc;
}

void TPlxCardReader::EventPass(TConnectThreadInterface* thread, uint64_t total, TBackupSummary& summary) {
  bool in_event = false;
  uint64_t last_id = 0;
  TStoredDateTime last_time;
  const auto close_event = [&] {
    events_.back().StopTime = last_time;
    events_.back().StopHintID = TDbeInt48::FromBits(last_id);
    in_event = false;
  };
  const size_t n = blocks_.size();
  for (size_t i = 0; i < n; ++i) {
    TCardPageDesc& block = *blocks_[i];
    for (TCardRecord& record : block.Records) {
      const uint64_t id = CardRecordSampleId(block.Sequence, record);
      if ((record.Entry.MediaFlags & kMotionFlag) != 0) {
        last_time = record.Entry.Time;
        last_id = id;
        if (!in_event) {
          TPlxEventsRecord event;
          event.EventID = TDbeInt48::FromBits(CardEventId(id));
          event.EventTypeID = TDbeInt48::FromBits(1);
          event.StartTime = record.Entry.Time;
          events_.push_back(event);
          in_event = true;
        }
        record.EventID = events_.back().EventID.Value();
        record.EventTypeID = events_.back().EventTypeID.Value();
      } else if (in_event) {
        close_event();
      }
      block.IndexRecord.Add(CardSamplesRecord(record, id), CardRecordArea(record));
    }
    summary.RecordCounts[kBackupSamples] += block.Records.size();
    const TSamplesIndexRecord& index = block.IndexRecord;
    if (index.N != 0) {
      const TIndexRange<TIndexTime> local = index.TimeLocal, utc = index.TimeUtc;
      summary.Samples.Offer(Ticks(local.Min), Ticks(local.Max), Ticks(utc.Min), Ticks(utc.Max));
    }
    if (thread != nullptr) thread->SetProgressPosition(total + (uint64_t(i) * (total / 10)) / n);
  }
  if (in_event) close_event();
  std::stable_sort(events_.begin(), events_.end(), [](const TPlxEventsRecord& a, const TPlxEventsRecord& b) {
    return a.EventID.Value() < b.EventID.Value();
  });
}

int32_t TPlxCardReader::Open(const TDBILocalDeviceOpenParams& parameters) {
  if (parameters.Size != sizeof(TPlxCardOpenParams)) throw std::invalid_argument("TPlxCardReader::Open");
  const auto& p = static_cast<const TPlxCardOpenParams&>(parameters);
  if (p.Stream == nullptr) throw std::invalid_argument("TPlxCardReader::Open");
  TBackupSummary unused;
  TBackupSummary& summary = p.Summary != nullptr ? *p.Summary : unused;
  const Zantor::ScopedLock hold(lock_);
  summary = TBackupSummary{};
  Reset();
  try {
    Zantor::TOverlappedStruct read;
    uint8_t page[kSmallPage];
    if (!ReadAt(read, *p.Stream, 0, page, kSmallPage) || !IsValidFileHeader(page)) {
      Reset();
      return kCardOpenNotACard;
    }
    card_id_ = PageCardId(page);
    file_id_ = PageFileId(page);
    const uint32_t first_block = Get16(page + kFirstBlockAt);

    if (ReadAt(read, *p.Stream, KindInfo(PageKind::kCryptKey).position, page, kSmallPage) &&
        IsValidPage(page, kSmallPage, card_id_, file_id_, PageKind::kCryptKey) && Get32(page + kKeyFlagAt) != 0) {
      if (p.Decrypter == nullptr) {
        Reset();
        return kCardOpenNoKey;
      }
      if (std::memcmp(page + kKeyStateAt, p.Decrypter->Rc4State.Saved.Permutation(), kKeyStateSize) != 0) {
        Reset();
        return kCardOpenNothingReadable;
      }
    }

    std::vector<TFile> files;
    files.push_back({file_id_, p.Stream, first_block, p.Stream->Size()});
    path_ = p.Stream->FileName().empty() ? std::u16string() : Zantor::ExpandFileName(p.Stream->FileName());

    if (ReadAt(read, *p.Stream, KindInfo(PageKind::kCardIdentifiers).position, page, kSmallPage) &&
        IsValidPage(page, kSmallPage, card_id_, file_id_, PageKind::kCardIdentifiers)) {
      name_ = PageText(page + kCardNameAt, kCardNameChars);
      description_ = PageText(page + kCardDescriptionAt, kCardDescriptionChars);
    }
    if (name_.empty() && description_.empty()) {
      name_ = path_;
      description_ = u"Corvane - SD card" + GuidText(card_id_);
    }

    if (!path_.empty()) {
      for (const TCardFileEntry& sibling : ScanCardSiblings(path_, card_id_, file_id_, true)) {
        files.push_back({sibling.file_id, sibling.stream, sibling.first_block, sibling.stream->Size()});
      }
    }
    uint64_t total = 0;
    for (const TFile& file : files) total += file.size;
    TConnectThreadInterface* thread = p.ConnectThread;
    const uint64_t maximum = total + total / 10;
    if (thread != nullptr) thread->SetProgressMax(maximum);

    std::unique_ptr<uint8_t, TFreeBuffer> buffer(new (std::nothrow) uint8_t[kIndexAreaSize]);
    if (!buffer) throw Zantor::SystemException(compat::kErrorNotEnoughMemory, "TVirtualBuffer::TVirtualBuffer");
    uint64_t before = 0;
    for (TFile& file : files) {
      const uint32_t file_number = uint32_t(streams_.size());
      bool contributing = false;
      const uint64_t whole = file.size / kBlockSize;
      for (uint64_t b = file.first_block; b < whole && b <= UINT32_MAX; ++b) {
        if (thread != nullptr) {
          if (thread->StopEvent().Wait(0)) {
            Reset();
            return kCardOpenStopped;
          }
          thread->SetProgressPosition(std::min(maximum, before + b * kBlockSize));
        }
        Zantor::ReferencePointer<TCardPageDesc> desc = ScanBlock(read, file, uint32_t(b), file_number, buffer.get());
        if (desc && !desc->Records.empty()) {
          blocks_.push_back(desc);
          contributing = true;
        }
      }
      if (contributing) streams_.push_back(file.stream);
      before += file.size;
    }
    buffer.reset();
    if (blocks_.empty()) {
      Reset();
      return kCardOpenNothingReadable;
    }
    std::stable_sort(blocks_.begin(), blocks_.end(),
                     [](const auto& a, const auto& b) { return a->Sequence < b->Sequence; });
    EventPass(thread, total, summary);
    summary.RecordCounts[kBackupEvents] = events_.size();

    slots_.reserve(blocks_.size());
    for (size_t i = 0; i < blocks_.size(); ++i) {
      const TCardPageDesc& block = *blocks_[i];
      TBackupSlotEntry slot;
      slot.RunBase = block.SectorAddress;
      slot.Position = i;
      slot.RecordCount = uint32_t(block.Records.size());
      slot.RecordSize = sizeof(TCardSampleRow);
      slot.SlotSize = slot.RecordCount * slot.RecordSize;
      const auto* index = reinterpret_cast<const uint8_t*>(&block.IndexRecord);
      slot.IndexRecord.assign(index, index + sizeof block.IndexRecord);
      slots_.push_back(std::move(slot));
    }
    if (thread != nullptr) thread->SetProgressComplete();
    if (p.Catalog != nullptr) CreateTables(*p.Catalog, *this);
    return 0;
  } catch (...) {
    Reset();
    throw;
  }
}

void TPlxCardReader::Close() { Reset(); }

bool TPlxCardReader::IsOpen() {
  const Zantor::ScopedLock hold(lock_);
  return !streams_.empty();
}

bool TPlxCardReader::ReadBlock(void* destination, uint32_t count, uint64_t position, uint32_t, uint32_t) {
  const Zantor::ScopedLock hold(lock_);
  const uint32_t file = CardAddressFile(position);
  const uint64_t sector = CardAddressSector(position);
  if (file >= streams_.size() || destination == nullptr || sector > UINT64_MAX / 512) return false;
  return ReadAt(read_, *streams_[file], sector * 512, destination, count) &&
         SlotIsWhole(static_cast<const uint8_t*>(destination), count);
}

Zantor::Buffer::PtrType TPlxCardReader::ReadAttachedBlock(uint32_t kind, uint8_t (&identifier)[16], bool& valid) {
  const Zantor::ScopedLock hold(lock_);
  std::memset(identifier, 0, sizeof identifier);
  valid = false;
  PageKind page_kind;
  uint32_t payload = 0;
  switch (kind) {
    case kAttachedFirmware:
      page_kind = PageKind::kFirmware;
      break;
    case kAttachedDeviceInformation:
      page_kind = PageKind::kDeviceInformation;
      payload = kDeviceInfoSize;
      break;
    case kAttachedCardIdentifiers:
      page_kind = PageKind::kCardIdentifiers;
      payload = kCardIdentifiersSize;
      break;
    default:
      valid = true;
      return nullptr;
  }
  const PageKindInfo& info = KindInfo(page_kind);
  std::memcpy(identifier, &info.guid, sizeof identifier);
  if (streams_.empty()) return nullptr;
  Zantor::THugeHandleStream& stream = *streams_.front();
  uint8_t page[kSmallPage];
  if (!ReadValidPage(read_, stream, page_kind, page)) return nullptr;
  if (page_kind != PageKind::kFirmware) {
    Zantor::Buffer::PtrType block = Zantor::BufferPool::Instance()->Allocate(payload);
    block->SetSize(payload);
    std::memcpy(block->Data(), page + kContentOffset, payload);
    valid = true;
    return block;
  }
  const uint32_t size = Get32(page + kFirmwareSizeAt);
  const uint32_t first_sector = Get32(page + kFirmwareStartAt);
  if (size == 0 || size > kMaxFirmwareSize) return nullptr;
  Zantor::Buffer::PtrType block = Zantor::BufferPool::Instance()->Allocate(size);
  block->SetSize(size);
  if (!ReadAt(read_, stream, uint64_t(first_sector) * 512, block->Data(), size)) return nullptr;
  valid = Crc16(block->Data(), size) == Get16(page + kFirmwareCrcAt);
  return block;
}

bool TPlxCardReader::GetFileIdentity(uint8_t (&guid)[16], bool& flag) {
  const Zantor::ScopedLock hold(lock_);
  if (streams_.empty()) return false;
  std::memcpy(guid, &card_id_, sizeof guid);
  flag = false;
  return true;
}

bool TPlxCardReader::ReadSlotData(Zantor::TOverlappedStruct&, void* destination, uint32_t count, uint64_t position) {
  const Zantor::ScopedLock hold(lock_);
  if (position >= blocks_.size()) return false;
  const TCardPageDesc& block = *blocks_[size_t(position)];
  const size_t n = std::min<size_t>(block.Records.size(), count / sizeof(TCardSampleRow));
  auto* rows = static_cast<uint8_t*>(destination);
  for (size_t i = 0; i < n; ++i) {
    TCardSampleRow row;
    row.SampleID = TDbeInt48::FromBits(CardRecordSampleId(block.Sequence, block.Records[i]));
    row.Record = block.Records[i];
    std::memcpy(rows + i * sizeof row, &row, sizeof row);
  }
  return true;
}

int32_t OpenCardFile(Zantor::ReferencePointer<TDBILocalDevice>& reader, Zantor::Sql::CSQLCatalog* catalog,
                     Zantor::THugeHandleStream* stream, TDBIDecrypter* decrypter,
                     TConnectThreadInterface* connect_thread, TBackupSummary* summary) {
  TPlxCardOpenParams parameters;
  parameters.Catalog = catalog;
  parameters.Stream = stream;
  parameters.Decrypter = decrypter;
  parameters.ConnectThread = connect_thread;
  parameters.Summary = summary;
  Zantor::ReferencePointer<TDBILocalDevice> created = new TPlxCardReader();
  const int32_t result = created->Open(parameters);
  if (result == 0) reader = created;
  return result;
}

}  // namespace CorvaneCard
