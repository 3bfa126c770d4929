#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/base/guid.h"

// The recorder card: page records with their kinds, identifiers and CRC, the
// firmware image check, raw sector access to the card volume and the FAT32
// structures its formatter writes. All little-endian; builders and checks work
// on caller buffers.

namespace CorvaneCard {

using Zantor::Guid;

inline constexpr uint32_t kSectorSize = 512;
inline constexpr uint32_t kSmallPage = 512;
inline constexpr uint32_t kLargePage = 4096;
inline constexpr uint32_t kContentOffset = 64;
inline constexpr uint32_t kMaxFirmwareSize = 0x80000;
inline constexpr uint32_t kFirmwareFirstSector = 1024;
inline constexpr uint32_t kFirmwareIdAddress = 0xFFA13FF0;

// CRC-16/XMODEM: polynomial 0x1021, register 0, no reflection, no final XOR.
uint16_t Crc16(const uint8_t* data, size_t size, uint16_t crc = 0);

enum class PageKind {
  kFileHeader,
  kFirmware,
  kCardIdentifiers,
  kCryptKey,
  kDeviceInformation,
  kOfflineDateTime,
  kStreamTasks,
  kActivityDetection,
  kVideoMotionDetection,
};

struct PageKindInfo {
  PageKind kind;
  const char* name;   // the probe's name of the kind
  Guid guid;
  uint32_t size;      // 512 or 4096
  uint32_t position;  // byte position in the first recording file
  uint32_t content;   // bytes of content from byte 64
};

const PageKindInfo& KindInfo(PageKind kind);
// By the probe's name ("file-header", "firmware", ...); null when unknown.
const PageKindInfo* FindKind(std::string_view name);

// Kind, zeroed bytes 16..31, both identifiers, `content` (at most the kind's
// content size) from byte 64, the rest zero, and the CRC.
void BuildPage(uint8_t* page, PageKind kind, const Guid& card, const Guid& file, const void* content = nullptr,
               size_t content_size = 0);
// File header: 512, 16384, the first-file mark, 48.
void BuildFileHeaderPage(uint8_t* page, const Guid& card, const Guid& file, uint16_t first_file_mark);
// Firmware: image length, first sector 1024, CRC-16 of the image at 72 and the
// identifier at 80; all content zero without an image.
void BuildFirmwarePage(uint8_t* page, const Guid& card, const Guid& file, const uint8_t* image, uint32_t length,
                       const uint8_t identifier[16]);
// Crypt key: the key-present value, 256 bytes of key material from byte 256
// (zero without a key).
void BuildCryptKeyPage(uint8_t* page, const Guid& card, const Guid& file, int32_t key_present,
                       const uint8_t* key_material);
// Offline date and time: two int32 words.
void BuildOfflineDateTimePage(uint8_t* page, const Guid& card, const Guid& file, int32_t word0, int32_t word1);
// Keeps a stream task page that is valid for the same identifiers (true);
// otherwise starts a new page with zero content (false): the caller sets a
// slot and the fields, then the CRC.
bool InitStreamTaskPage(uint8_t* page, const Guid& card, const Guid& file);

// The CRC over bytes 18 to the end of the page, stored at 16.
void SetPageCrc(uint8_t* page, uint32_t size);
// Replaces the file identifier and recomputes the CRC.
void RefreshPageCrc(uint8_t* page, uint32_t size, const Guid& file);

Guid PageCardId(const uint8_t* page);
Guid PageFileId(const uint8_t* page);

// Kind, both identifiers and the CRC over bytes 18 to size.
bool IsValidPage(const uint8_t* page, uint32_t size, const Guid& card, const Guid& file, PageKind kind);
// Kind file header, first-file mark at most 1024, 512 and 16384, the CRC.
bool IsValidFileHeader(const uint8_t* page);
// With the null GUID expected, a valid file header's card identifier is taken
// over; otherwise the header must be valid and carry the expected identifier.
bool CheckCardIdentifier(const uint8_t* page, Guid& expected);

// Recording data pages (4096 bytes): kind at 0, CRC-16 at 18 over 20..4095,
// int32 sequence at 20, int32 block at 24, page index at 28, the recording's
// two identifiers at 4064 and 4080.
inline constexpr uint32_t kDataPageCrcOffset = 18;
inline constexpr uint32_t kDataPageIdOffset1 = 4064;
inline constexpr uint32_t kDataPageIdOffset2 = 4080;
extern const Guid kDataPageKind;
// Page index 0, the sequence value, the identifiers and the CRC.
bool IsValidDataPage(const uint8_t* page, int32_t sequence, const Guid& id1, const Guid& id2);
bool IsValidDataPageAt(const uint8_t* page, int32_t block, int32_t sequence, uint8_t page_index, const Guid& id1,
                       const Guid& id2);

// Scans a boot stream of 10-byte block headers {uint32 address, uint32 count,
// uint16 flags} up to a final block (flag bit 15), a block whose payload the
// image does not hold, or the end: true when an identifier block (address
// 0xFFA13FF0, at least 16 bytes; the last one wins) was on the way. `final`
// (when given) tells whether the scan ended at a final block.
bool ScanFirmwareId(const uint8_t* image, size_t length, uint8_t identifier[16], bool* final);
// A whole stream: an identifier block, then a final block.
bool FindFirmwareId(const uint8_t* image, size_t length, uint8_t identifier[16]);
// The check before an image is written to a card; raises Zantor::SystemException
// 87 for an image above 0x80000 bytes or without identifier. The identifier is
// zero for no image.
void UpdateCorvaneFirmware(const uint8_t* image, uint32_t length, uint8_t identifier[16]);

// Raw access to a card volume (a block device or an image file). Results are
// system error numbers: 0, the error, or 87 for a short transfer.
inline constexpr int kInvalidVolume = -1;
// Read-write with writes through to the device (O_SYNC); a block device is
// opened exclusively.
uint32_t OpenVolume(const std::string& path, int& volume);
uint32_t ReadSector(int volume, int64_t offset, uint8_t* sector);
uint32_t WriteSectors(int volume, int64_t offset, const uint8_t* data, uint32_t size);
// An exclusive lock of the open volume.
uint32_t LockVolume(int volume);
void CloseVolume(int volume);

// FAT32 structures of the formatter.
inline constexpr uint16_t kReservedSectors = 34;
inline constexpr uint8_t kFatCount = 2;

struct DeviceGeometry {
  uint16_t bytes_per_sector = 512;
  uint16_t sectors_per_track = 63;
  uint16_t heads = 255;
  uint32_t hidden_sectors = 0;
};
// The geometry of a block device; the defaults for an image file.
DeviceGeometry VolumeGeometry(int volume);

void InitBootSector(uint8_t* sector, uint32_t serial_number, const DeviceGeometry& geometry = {});
// Sectors per cluster, the 32-bit total and the FAT size for `total` sectors;
// false (nothing changed) when the size is refused. Where the FAT cannot hold
// every data cluster, the stored total ends after the last one it holds.
bool SetVolumeSize(uint8_t* sector, uint64_t total);
void InitFsInfoSector(uint8_t* sector);
// 11-byte short name, archive attribute, one date and time for all three stamps.
void InitDirectoryEntry(uint8_t* entry, const char name[11], uint32_t size, uint32_t first_cluster, uint16_t date,
                        uint16_t time);

uint8_t BootSectorsPerCluster(const uint8_t* sector);
uint32_t BootFatSize(const uint8_t* sector);

}  // namespace CorvaneCard
