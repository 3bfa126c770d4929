#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/base/critical_section.h"
#include "framework/base/guid.h"
#include "framework/base/huge_stream.h"
#include "framework/base/reference.h"
#include "platform/dbi/backup/backup_format.h"
#include "platform/dbi/backup/backup_reader.h"
#include "platform/dbi/backup/local_device.h"
#include "platform/dbi/card/card_page_desc.h"
#include "platform/dbi/server/card_format.h"

// The recordings of a recorder card read like a backup file: Open scans the
// card's files for recording blocks and their index pages, derives the motion
// events and registers the six card tables in the local SQL engine.

class TConnectThreadInterface;
class TDBIDecrypter;
namespace Zantor::Sql {
class CSQLCatalog;
}

namespace CorvaneCard {

// Result codes of Open beside 0.
inline constexpr int32_t kCardOpenStopped = 100;
inline constexpr int32_t kCardOpenNoKey = 103;
inline constexpr int32_t kCardOpenNothingReadable = 200;
inline constexpr int32_t kCardOpenNotACard = 202;

// Kinds of ReadAttachedBlock.
inline constexpr uint32_t kAttachedFirmware = 4096;
inline constexpr uint32_t kAttachedDeviceInformation = 4097;
inline constexpr uint32_t kAttachedCardIdentifiers = 4098;

inline constexpr uint32_t kCardNameChars = 64;
inline constexpr uint32_t kCardDescriptionChars = 128;
inline constexpr uint32_t kCardNameAt = 0x40;
inline constexpr uint32_t kCardDescriptionAt = 0xC0;

struct TPlxCardOpenParams : TDBILocalDeviceOpenParams {
  TPlxCardOpenParams() : TDBILocalDeviceOpenParams(sizeof(TPlxCardOpenParams)) {}
  Zantor::Sql::CSQLCatalog* Catalog = nullptr;  // receives the six tables (none: no tables)
  Zantor::THugeHandleStream* Stream = nullptr;
  TDBIDecrypter* Decrypter = nullptr;                // only compared, never kept
  TConnectThreadInterface* ConnectThread = nullptr;  // progress and stop, or none
  TBackupSummary* Summary = nullptr;
};

class TPlxCardReader : public TDBILocalDevice {
 public:
  TPlxCardReader() = default;

  // 0, 100, 103, 200 or 202.
  int32_t Open(const TDBILocalDeviceOpenParams& parameters) override;
  void Close() override;
  bool IsOpen() override;
  // One recorded slot as stored: `count` bytes at the sector address
  // (file number in bits 56-63), checked as a whole slot.
  bool ReadBlock(void* destination, uint32_t count, uint64_t position, uint32_t iv_low, uint32_t iv_high) override;
  // The firmware.
  Zantor::Buffer::PtrType ReadAttachedBlock(uint8_t (&identifier)[16], bool& valid) override {
    return ReadAttachedBlock(kAttachedFirmware, identifier, valid);
  }
  // 4096 firmware (valid: the image's CRC matches), 4097 device information,
  // 4098 card identifiers; another kind: zero GUID, none, valid. A missing or
  // invalid page: none, not valid.
  Zantor::Buffer::PtrType ReadAttachedBlock(uint32_t kind, uint8_t (&identifier)[16], bool& valid);
  // The card GUID and flag false.
  bool GetFileIdentity(uint8_t (&guid)[16], bool& flag) override;
  // The tables' slot of block `position`: its rows as TCardSampleRow.
  bool ReadSlotData(Zantor::TOverlappedStruct& read, void* destination, uint32_t count, uint64_t position) override;

  // After Open these stay until Close.
  const std::vector<Zantor::ReferencePointer<TCardPageDesc>>& Blocks() const { return blocks_; }
  const std::vector<TPlxEventsRecord>& Events() const { return events_; }
  // The blocks as the Samples table's slots (position = block number).
  const std::vector<TBackupSlotEntry>& SampleSlots() const { return slots_; }
  const std::u16string& CardName() const { return name_; }
  const std::u16string& CardDescription() const { return description_; }
  const std::u16string& Path() const { return path_; }
  size_t StreamCount() const { return streams_.size(); }
  // Reads made of the card's files since construction.
  uint64_t Reads() const { return reads_.load(); }

 protected:
  ~TPlxCardReader() override;

 private:
  struct TFile {
    Zantor::Guid file_id;
    Zantor::ReferencePointer<Zantor::THugeHandleStream> stream;
    uint32_t first_block = 0;
    uint64_t size = 0;
  };

  void Reset();
  bool ReadAt(Zantor::TOverlappedStruct& read, Zantor::THugeHandleStream& stream, uint64_t offset, void* buffer,
              uint32_t count);
  bool ValidIndexPage(const uint8_t* page, const Zantor::Guid& file, uint32_t block, uint32_t k,
                      const uint32_t* sequence) const;
  // The block's descriptor, or none when it is not a block of this recording.
  Zantor::ReferencePointer<TCardPageDesc> ScanBlock(Zantor::TOverlappedStruct& read, TFile& file, uint32_t block,
                                                    uint32_t file_number, uint8_t* buffer);
  void EventPass(TConnectThreadInterface* thread, uint64_t total, TBackupSummary& summary);
  // The settings page of the kind from the stream, checked against the card
  // GUID and its own file GUID.
  bool ReadValidPage(Zantor::TOverlappedStruct& read, Zantor::THugeHandleStream& stream, PageKind kind,
                     uint8_t* page);

  Zantor::CriticalSection lock_{1000};
  std::u16string path_, name_, description_;
  std::vector<Zantor::ReferencePointer<Zantor::THugeHandleStream>> streams_;
  Zantor::TOverlappedStruct read_;
  std::vector<Zantor::ReferencePointer<TCardPageDesc>> blocks_;
  std::vector<TBackupSlotEntry> slots_;
  std::vector<TPlxEventsRecord> events_;
  Zantor::Guid card_id_{};
  Zantor::Guid file_id_{};
  std::atomic<uint64_t> reads_{0};
};

// Creates a reader over the stream and opens it; on 0 the caller's reference
// takes it (releasing the one it held), otherwise it is dropped.
int32_t OpenCardFile(Zantor::ReferencePointer<TDBILocalDevice>& reader, Zantor::Sql::CSQLCatalog* catalog,
                     Zantor::THugeHandleStream* stream, TDBIDecrypter* decrypter,
                     TConnectThreadInterface* connect_thread, TBackupSummary* summary);

}  // namespace CorvaneCard
