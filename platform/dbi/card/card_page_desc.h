#pragma once

#include <cstdint>
#include <vector>

#include "framework/base/reference.h"
#include "platform/dbi/backup/backup_format.h"
#include "platform/dbi/backup/index_records.h"

// Recording blocks of a card file. From the header's first recording block on,
// a file is a row of 8 MiB blocks (0x4000 sectors of 512 bytes); block b
// starts at b x 8 MiB. A block holds recorded slots at sector offsets from its
// start and, in its last 256 KiB, up to 64 index pages of 4096 bytes stored
// backwards: index page k lies at block end - (k + 1) x 4096.
//
// Index page (little-endian):
//   0x000 16  kind GUID {7898CBAD-EDA9-4386-8EB8-0B888D9EB5DA}
//   0x012 u16 CRC-16/XMODEM over 0x014 .. 0xFFF
//   0x014 u32 block sequence number, the same in all pages of a block
//   0x018 u32 block index within the file
//   0x01C u8  page number k
//   0x01F u8  entry count (entries past the 126th are not read)
//   0x020     entries of 32 bytes
//   0xFE0 16  file GUID
//   0xFF0 16  card GUID
//
// Index entry (32 bytes), one per recorded sample:
//   0x00 8   sample time as the Samples column Time holds it
//   0x08 u32 low half of the time stamp
//   0x0C u32 slot size in bytes (0: no sample data)
//   0x10 u16 slot start sector from the block start
//   0x12 u8  media class (0 and 1 are taken)
//   0x13 u8  media subclass
//   0x14 u8  media flags, bit 0: recorded during motion
//   0x15 u8  differential type
//   0x16 u8  back link entry number (valid below 128)
//   0x17 u8  back link page number (valid below 64)
//   0x18 u32 back link block sequence number
//   0x1C u32 high half of the time stamp
//
// Slot header: u32 at 0 in 0xAAAAAAAA .. 0xAAAAAAAF, media class at 8, slot
// size at 12, the entry's 48-bit milliseconds at 16; a slot read whole also
// has a non-zero class or a u32 at 0x34 below the slot size.

namespace CorvaneCard {

inline constexpr uint32_t kBlockSectors = 0x4000;
inline constexpr uint64_t kBlockSize = uint64_t(kBlockSectors) * 512;
inline constexpr uint32_t kIndexPageSize = 4096;
inline constexpr uint32_t kIndexPageCount = 64;
inline constexpr uint32_t kIndexAreaSize = kIndexPageCount * kIndexPageSize;  // 256 KiB
inline constexpr uint32_t kFirstReadPages = 26;
inline constexpr uint32_t kFirstReadSize = kFirstReadPages * kIndexPageSize;     // 0x1A000
inline constexpr uint32_t kSecondReadSize = kIndexAreaSize - kFirstReadSize;     // 0x26000
inline constexpr uint32_t kMaxIndexEntries = 126;
inline constexpr uint32_t kFailuresBeforeStop = 6;
inline constexpr uint32_t kSlotProbeEntries = 4;
inline constexpr uint32_t kSlotProbeSize = 24;
inline constexpr uint32_t kMaxSlotEnd = 0x800000;

struct __attribute__((packed)) TCardIndexEntry {
  TStoredDateTime Time;
  uint32_t TimeStampLow = 0;
  uint32_t SlotSize = 0;
  uint16_t StartSector = 0;
  uint8_t MediaClass = 0;
  uint8_t MediaSubClass = 0;
  uint8_t MediaFlags = 0;
  uint8_t DifferentialType = 0;
  uint8_t BackLinkEntry = 0;
  uint8_t BackLinkPage = 0;
  uint32_t BackLinkSequence = 0;
  uint32_t TimeStampHigh = 0;
};
static_assert(sizeof(TCardIndexEntry) == 32);
static_assert(offsetof(TCardIndexEntry, TimeStampLow) == 0x08 && offsetof(TCardIndexEntry, SlotSize) == 0x0C &&
              offsetof(TCardIndexEntry, StartSector) == 0x10 && offsetof(TCardIndexEntry, MediaClass) == 0x12 &&
              offsetof(TCardIndexEntry, MediaSubClass) == 0x13 && offsetof(TCardIndexEntry, MediaFlags) == 0x14 &&
              offsetof(TCardIndexEntry, DifferentialType) == 0x15 && offsetof(TCardIndexEntry, BackLinkEntry) == 0x16 &&
              offsetof(TCardIndexEntry, BackLinkPage) == 0x17 && offsetof(TCardIndexEntry, BackLinkSequence) == 0x18 &&
              offsetof(TCardIndexEntry, TimeStampHigh) == 0x1C);

struct __attribute__((packed)) TCardIndexPage {
  uint8_t Kind[16] = {};
  uint16_t Reserved1 = 0;
  uint16_t Crc = 0;
  uint32_t Sequence = 0;
  uint32_t BlockIndex = 0;
  uint8_t PageNumber = 0;
  uint8_t Reserved2[2] = {};
  uint8_t EntryCount = 0;
  TCardIndexEntry Entries[kMaxIndexEntries];
  uint8_t FileGuid[16] = {};
  uint8_t CardGuid[16] = {};
};
static_assert(sizeof(TCardIndexPage) == kIndexPageSize);
static_assert(offsetof(TCardIndexPage, Crc) == 0x12 && offsetof(TCardIndexPage, Sequence) == 0x14 &&
              offsetof(TCardIndexPage, BlockIndex) == 0x18 && offsetof(TCardIndexPage, PageNumber) == 0x1C &&
              offsetof(TCardIndexPage, EntryCount) == 0x1F && offsetof(TCardIndexPage, Entries) == 0x20 &&
              offsetof(TCardIndexPage, FileGuid) == 0xFE0 && offsetof(TCardIndexPage, CardGuid) == 0xFF0);

// A block's record of one sample: the index entry, the event it belongs to
// (zero: none), the page and entry it came from.
struct __attribute__((packed)) TCardRecord {
  TCardIndexEntry Entry;
  uint64_t EventID = 0;
  uint64_t EventTypeID = 0;
  uint8_t PageNumber = 0;
  uint8_t EntryNumber = 0;
};
static_assert(sizeof(TCardRecord) == 50);
static_assert(offsetof(TCardRecord, EventID) == 32 && offsetof(TCardRecord, EventTypeID) == 40 &&
              offsetof(TCardRecord, PageNumber) == 48 && offsetof(TCardRecord, EntryNumber) == 49);

inline constexpr uint8_t kMotionFlag = 1;

// Class 0 or 1, start sector below 0x4000, size below 0x800000 and start
// sector x 512 + size below 0x800000.
bool EntryIsTaken(const TCardIndexEntry& entry);
// The first 24 bytes of a slot against its entry: magic, class, size and
// the 48-bit milliseconds.
bool SlotHeaderMatches(const uint8_t* header, const TCardIndexEntry& entry);
// A slot read whole (size bytes, at least 24): magic, size at 12 and a
// non-zero class or the u32 at 0x34 below the size.
bool SlotIsWhole(const uint8_t* slot, uint32_t size);

// 48 bits: low 32 = (((s << 6 | k) << 8 | e) << 2 | 1), high 16 = s >> 16; 0
// for k >= 64 or e >= 128.
inline uint64_t CardSampleId(uint32_t sequence, uint32_t page, uint32_t entry) {
  if (page >= kIndexPageCount || entry >= 128) return 0;
  const uint32_t low = ((((sequence << 6) | page) << 8 | entry) << 2) | 1;
  return uint64_t(sequence >> 16) << 32 | low;
}
// The sample ID with bits 0-1 cleared.
inline uint64_t CardEventId(uint64_t sample_id) { return sample_id & ~uint64_t(3); }
inline uint64_t CardBackLinkId(const TCardIndexEntry& entry) {
  return CardSampleId(entry.BackLinkSequence, entry.BackLinkPage, entry.BackLinkEntry);
}
inline uint64_t CardRecordSampleId(uint32_t sequence, const TCardRecord& record) {
  return CardSampleId(sequence, record.PageNumber, record.EntryNumber);
}

// Sector address: sector within its file in bits 0-55, the file's number in
// bits 56-63.
inline constexpr uint64_t CardSectorAddress(uint32_t file, uint64_t sector) {
  return uint64_t(file & 0xFF) << 56 | (sector & ((uint64_t(1) << 56) - 1));
}
inline constexpr uint32_t CardAddressFile(uint64_t address) { return uint32_t(address >> 56); }
inline constexpr uint64_t CardAddressSector(uint64_t address) { return address & ((uint64_t(1) << 56) - 1); }

// One recording block: its sequence number, sector address, the summary of
// its records and the records in page and entry order.
class TCardPageDesc : public Zantor::ReferenceBaseClass<> {
 public:
  TCardPageDesc(uint32_t sequence, uint64_t sector_address) : Sequence(sequence), SectorAddress(sector_address) {}

  // Appends the taken entries of index page k (at most 126 of them).
  void AddPage(const TCardIndexPage& page, uint8_t k);

  uint32_t Sequence;
  uint64_t SectorAddress;
  TSamplesIndexRecord IndexRecord{};
  std::vector<TCardRecord> Records;
};

}  // namespace CorvaneCard
