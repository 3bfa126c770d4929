#include "platform/dbi/server/card_format.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/hdreg.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "compat/win_error.h"
#include "framework/base/exception.h"

namespace CorvaneCard {
namespace {

void Put16(uint8_t* at, uint16_t value) {
  at[0] = uint8_t(value);
  at[1] = uint8_t(value >> 8);
}

void Put32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = uint8_t(value >> (8 * i));
}

uint16_t Get16(const uint8_t* at) { return uint16_t(at[0] | at[1] << 8); }

uint32_t Get32(const uint8_t* at) {
  return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

void PutGuid(uint8_t* at, const Guid& guid) { std::memcpy(at, &guid, sizeof(Guid)); }

Guid GetGuid(const uint8_t* at) {
  Guid guid;
  std::memcpy(&guid, at, sizeof(Guid));
  return guid;
}

constexpr Guid MakeGuid(uint32_t d1, uint16_t d2, uint16_t d3, std::array<uint8_t, 8> d4) {
  Guid guid;
  guid.data1 = d1;
  guid.data2 = d2;
  guid.data3 = d3;
  for (int i = 0; i < 8; ++i) guid.data4[i] = d4[i];
  return guid;
}

// {xx98CBAD-EDA9-4386-8EB8-0B888D9EB5DA}: the kinds the recorder numbers by its first byte.
constexpr Guid RecorderKind(uint8_t first) {
  return MakeGuid(uint32_t(first) << 24 | 0x98CBAD, 0xEDA9, 0x4386, {0x8E, 0xB8, 0x0B, 0x88, 0x8D, 0x9E, 0xB5, 0xDA});
}

constexpr std::array<uint16_t, 256> MakeCrcTable() {
  std::array<uint16_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t r = i << 8;
    for (int bit = 0; bit < 8; ++bit) r = (r & 0x8000) ? (r << 1) ^ 0x1021 : r << 1;
    table[i] = uint16_t(r);
  }
  return table;
}

constexpr std::array<uint16_t, 256> kCrcTable = MakeCrcTable();

const PageKindInfo kKinds[] = {
    {PageKind::kFileHeader, "file-header", RecorderKind(0xF8), kSmallPage, 0, 8},
    {PageKind::kFirmware, "firmware", RecorderKind(0xE8), kSmallPage, 512, 32},
    {PageKind::kCardIdentifiers, "card-identifiers",
     MakeGuid(0x1C66E9E6, 0x6201, 0x4FAE, {0xA1, 0xBC, 0xA1, 0x88, 0xA2, 0xF2, 0x72, 0x00}), kSmallPage, 1024, 448},
    {PageKind::kCryptKey, "crypt-key",
     MakeGuid(0x90FC7191, 0x6D41, 0x40F7, {0xB3, 0xB5, 0x1B, 0xE1, 0xBA, 0xB1, 0x2E, 0x0E}), kSmallPage, 1536, 448},
    {PageKind::kDeviceInformation, "device-information",
     MakeGuid(0xB5A9683A, 0x3F3E, 0x42EF, {0xAF, 0x45, 0x4B, 0x57, 0x32, 0x92, 0x7D, 0x36}), kSmallPage, 7168, 432},
    {PageKind::kOfflineDateTime, "offline-date-time",
     MakeGuid(0x5C021B70, 0xEF93, 0x4BD5, {0x80, 0x9D, 0x9C, 0xE1, 0x7C, 0x4B, 0x7D, 0xD4}), kSmallPage, 7680, 8},
    {PageKind::kStreamTasks, "stream-tasks", RecorderKind(0xD8), kSmallPage, 8192, 428},
    {PageKind::kActivityDetection, "activity-detection", RecorderKind(0xC8), kLargePage, 8704, 1624},
    {PageKind::kVideoMotionDetection, "video-motion-detection", RecorderKind(0xB8), kLargePage, 12800, 2128},
};

bool CrcMatches(const uint8_t* page, uint32_t size) {
  return Get16(page + 16) == Crc16(page + 18, size - 18);
}

bool HeaderMatches(const uint8_t* page, const PageKindInfo& info) {
  return GetGuid(page) == info.guid && CrcMatches(page, info.size);
}

// Seeks to the offset and moves `size` bytes: 0, the system error or 87.
template <class Transfer>
uint32_t MoveBytes(int volume, int64_t offset, uint32_t size, Transfer transfer) {
  if (volume < 0) return compat::kErrorInvalidHandle;
  if (::lseek(volume, offset, SEEK_SET) < 0) return compat::LastWinError();
  uint32_t done = 0;
  while (done < size) {
    const ssize_t n = transfer(done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return compat::LastWinError();
    }
    if (n == 0) break;
    done += uint32_t(n);
  }
  return done == size ? 0 : compat::kErrorInvalidParameter;
}

}  // namespace

const Guid kDataPageKind = RecorderKind(0x78);

uint16_t Crc16(const uint8_t* data, size_t size, uint16_t crc) {
  for (size_t i = 0; i < size; ++i) crc = uint16_t(crc << 8 ^ kCrcTable[(crc >> 8 ^ data[i]) & 0xFF]);
  return crc;
}

const PageKindInfo& KindInfo(PageKind kind) { return kKinds[static_cast<int>(kind)]; }

const PageKindInfo* FindKind(std::string_view name) {
  for (const PageKindInfo& info : kKinds) {
    if (name == info.name) return &info;
  }
  return nullptr;
}

void BuildPage(uint8_t* page, PageKind kind, const Guid& card, const Guid& file, const void* content,
               size_t content_size) {
  const PageKindInfo& info = KindInfo(kind);
  std::memset(page, 0, info.size);
  PutGuid(page, info.guid);
  PutGuid(page + 32, file);
  PutGuid(page + 48, card);
  if (content) std::memcpy(page + kContentOffset, content, std::min<size_t>(content_size, info.content));
  SetPageCrc(page, info.size);
}

void BuildFileHeaderPage(uint8_t* page, const Guid& card, const Guid& file, uint16_t first_file_mark) {
  uint8_t content[8];
  Put16(content, 512);
  Put16(content + 2, 16384);
  Put16(content + 4, first_file_mark);
  Put16(content + 6, 48);
  BuildPage(page, PageKind::kFileHeader, card, file, content, sizeof(content));
}

void BuildFirmwarePage(uint8_t* page, const Guid& card, const Guid& file, const uint8_t* image, uint32_t length,
                       const uint8_t identifier[16]) {
  uint8_t content[32] = {};
  if (image && length > 0) {
    Put32(content, length);
    Put32(content + 4, kFirmwareFirstSector);
    Put16(content + 8, Crc16(image, length));
    std::memcpy(content + 16, identifier, 16);
  }
  BuildPage(page, PageKind::kFirmware, card, file, content, sizeof(content));
}

void BuildCryptKeyPage(uint8_t* page, const Guid& card, const Guid& file, int32_t key_present,
                       const uint8_t* key_material) {
  uint8_t content[448] = {};
  Put32(content, uint32_t(key_present));
  if (key_material) std::memcpy(content + 256 - kContentOffset, key_material, 256);
  BuildPage(page, PageKind::kCryptKey, card, file, content, sizeof(content));
}

void BuildOfflineDateTimePage(uint8_t* page, const Guid& card, const Guid& file, int32_t word0, int32_t word1) {
  uint8_t content[8];
  Put32(content, uint32_t(word0));
  Put32(content + 4, uint32_t(word1));
  BuildPage(page, PageKind::kOfflineDateTime, card, file, content, sizeof(content));
}

bool InitStreamTaskPage(uint8_t* page, const Guid& card, const Guid& file) {
  if (IsValidPage(page, kSmallPage, card, file, PageKind::kStreamTasks)) return true;
  BuildPage(page, PageKind::kStreamTasks, card, file);
  return false;
}

void SetPageCrc(uint8_t* page, uint32_t size) { Put16(page + 16, Crc16(page + 18, size - 18)); }

void RefreshPageCrc(uint8_t* page, uint32_t size, const Guid& file) {
  PutGuid(page + 32, file);
  SetPageCrc(page, size);
}

Guid PageCardId(const uint8_t* page) { return GetGuid(page + 48); }
Guid PageFileId(const uint8_t* page) { return GetGuid(page + 32); }

bool IsValidPage(const uint8_t* page, uint32_t size, const Guid& card, const Guid& file, PageKind kind) {
  return size >= kContentOffset && GetGuid(page) == KindInfo(kind).guid && PageCardId(page) == card &&
         PageFileId(page) == file && CrcMatches(page, size);
}

bool IsValidFileHeader(const uint8_t* page) {
  const uint8_t* content = page + kContentOffset;
  return HeaderMatches(page, KindInfo(PageKind::kFileHeader)) && Get16(content) == 512 &&
         Get16(content + 2) == 16384 && Get16(content + 4) <= 1024;
}

bool CheckCardIdentifier(const uint8_t* page, Guid& expected) {
  if (!IsValidFileHeader(page)) return false;
  if (expected == Guid{}) {
    expected = PageCardId(page);
    return true;
  }
  return PageCardId(page) == expected;
}

bool IsValidDataPageAt(const uint8_t* page, int32_t block, int32_t sequence, uint8_t page_index, const Guid& id1,
                       const Guid& id2) {
  return GetGuid(page) == kDataPageKind && GetGuid(page + kDataPageIdOffset1) == id1 &&
         GetGuid(page + kDataPageIdOffset2) == id2 && int32_t(Get32(page + 24)) == block &&
         int32_t(Get32(page + 20)) == sequence && page[28] == page_index &&
         Get16(page + kDataPageCrcOffset) == Crc16(page + 20, kLargePage - 20);
}

bool IsValidDataPage(const uint8_t* page, int32_t sequence, const Guid& id1, const Guid& id2) {
  return IsValidDataPageAt(page, int32_t(Get32(page + 24)), sequence, 0, id1, id2);
}

bool ScanFirmwareId(const uint8_t* image, size_t length, uint8_t identifier[16], bool* final) {
  if (final != nullptr) *final = false;
  bool found = false;
  size_t at = 0;
  while (length - at >= 10) {
    const uint32_t address = Get32(image + at);
    const uint32_t count = Get32(image + at + 4);
    const uint16_t flags = Get16(image + at + 8);
    at += 10;
    if (!(flags & 1)) {
      if (count > length - at) return found;
      if (address == kFirmwareIdAddress && count >= 16) {
        std::memcpy(identifier, image + at, 16);
        found = true;
      }
      at += count;
    }
    if (flags & 0x8000) {
      if (final != nullptr) *final = true;
      return found;
    }
  }
  return found;
}

bool FindFirmwareId(const uint8_t* image, size_t length, uint8_t identifier[16]) {
  bool final = false;
  return ScanFirmwareId(image, length, identifier, &final) && final;
}

void UpdateCorvaneFirmware(const uint8_t* image, uint32_t length, uint8_t identifier[16]) {
  if (length > kMaxFirmwareSize) {
    throw Zantor::SystemException(compat::kErrorInvalidParameter, "UpdateCorvaneFirmware: FirmwareSize too large.");
  }
  std::memset(identifier, 0, 16);
  if (!image || length == 0) return;
  if (!FindFirmwareId(image, length, identifier)) {
    throw Zantor::SystemException(compat::kErrorInvalidParameter,
                                  "UpdateCorvaneFirmware: Invalid Firmware or FirmwareID not found.");
  }
}

uint32_t OpenVolume(const std::string& path, int& volume) {
  volume = kInvalidVolume;
  struct stat info {};
  int flags = O_RDWR | O_SYNC | O_CLOEXEC;
  if (::stat(path.c_str(), &info) == 0 && S_ISBLK(info.st_mode)) flags |= O_EXCL;
  volume = ::open(path.c_str(), flags);
  return volume < 0 ? compat::LastWinError() : 0;
}

uint32_t ReadSector(int volume, int64_t offset, uint8_t* sector) {
  return MoveBytes(volume, offset, kSectorSize,
                   [&](uint32_t done, uint32_t left) { return ::read(volume, sector + done, left); });
}

uint32_t WriteSectors(int volume, int64_t offset, const uint8_t* data, uint32_t size) {
  return MoveBytes(volume, offset, size,
                   [&](uint32_t done, uint32_t left) { return ::write(volume, data + done, left); });
}

uint32_t LockVolume(int volume) {
  if (volume < 0) return compat::kErrorInvalidHandle;
  return ::flock(volume, LOCK_EX | LOCK_NB) == 0 ? 0 : compat::LastWinError();
}

void CloseVolume(int volume) {
  if (volume != kInvalidVolume) ::close(volume);
}

DeviceGeometry VolumeGeometry(int volume) {
  DeviceGeometry geometry;
  struct stat info {};
  if (::fstat(volume, &info) != 0 || !S_ISBLK(info.st_mode)) return geometry;
  hd_geometry device{};
  if (::ioctl(volume, HDIO_GETGEO, &device) == 0 && device.sectors && device.heads) {
    geometry.sectors_per_track = device.sectors;
    geometry.heads = device.heads;
    geometry.hidden_sectors = uint32_t(device.start);
  }
  int sector_size = 0;
  if (::ioctl(volume, BLKSSZGET, &sector_size) == 0 && sector_size > 0) {
    geometry.bytes_per_sector = uint16_t(sector_size);
  }
  return geometry;
}

void InitBootSector(uint8_t* sector, uint32_t serial_number, const DeviceGeometry& geometry) {
  std::memset(sector, 0, kSectorSize);
  sector[0] = 0xEB;
  sector[1] = 0x58;
  sector[2] = 0x90;
  std::memcpy(sector + 3, "MSDOS5.0", 8);
  Put16(sector + 11, geometry.bytes_per_sector);
  Put16(sector + 14, kReservedSectors);
  sector[16] = kFatCount;
  sector[21] = 0xF8;
  Put16(sector + 24, geometry.sectors_per_track);
  Put16(sector + 26, geometry.heads);
  Put32(sector + 28, geometry.hidden_sectors);
  Put32(sector + 44, 2);  // root cluster
  Put16(sector + 48, 1);  // FSInfo sector
  Put16(sector + 50, 6);  // backup boot sector
  sector[66] = 0x29;
  Put32(sector + 67, serial_number);
  std::memcpy(sector + 71, "NO NAME    ", 11);
  std::memcpy(sector + 82, "FAT32   ", 8);
  // Not a boot volume: the code stops the processor.
  static const uint8_t kHalt[] = {0xFA, 0xF4, 0xEB, 0xFD};
  std::memcpy(sector + 90, kHalt, sizeof(kHalt));
  sector[510] = 0x55;
  sector[511] = 0xAA;
}

bool SetVolumeSize(uint8_t* sector, uint64_t total) {
  struct Row {
    uint64_t up_to;
    uint8_t per_cluster;
  };
  static const Row kTable[] = {{66600, 0},       {532480, 1},  {16777216, 8}, {33554432, 16},
                               {67108864, 32},   {0xFFFF0000, 64}};
  uint8_t per_cluster = 0;
  for (const Row& row : kTable) {
    if (total <= row.up_to) {
      per_cluster = row.per_cluster;
      break;
    }
  }
  if (per_cluster == 0) return false;
  const uint32_t t = uint32_t(total);
  const uint32_t entries = std::max<uint32_t>(Get16(sector + 11) / 4, 1);
  const uint32_t first = ((t - kReservedSectors) / per_cluster + entries - 1) / entries;
  const uint32_t fat = ((t - kReservedSectors - kFatCount * first) / per_cluster + entries - 1) / entries;
  // The FAT size leaves out entries 0 and 1: the clusters it cannot hold stay
  // outside the volume, every offset stays.
  const uint64_t clusters = (t - kReservedSectors - kFatCount * uint64_t(fat)) / per_cluster;
  const uint64_t held = uint64_t(fat) * entries - 2;
  const uint32_t used = clusters > held ? uint32_t(kReservedSectors + kFatCount * uint64_t(fat) + held * per_cluster) : t;
  sector[13] = per_cluster;
  Put32(sector + 32, used);
  Put16(sector + 22, 0);
  Put32(sector + 36, fat);
  return true;
}

void InitFsInfoSector(uint8_t* sector) {
  std::memset(sector, 0, kSectorSize);
  Put32(sector, 0x41615252);
  Put32(sector + 484, 0x61417272);
  Put32(sector + 488, 0xFFFFFFFF);
  Put32(sector + 492, 0xFFFFFFFF);
  Put32(sector + 508, 0xAA550000);
}

void InitDirectoryEntry(uint8_t* entry, const char name[11], uint32_t size, uint32_t first_cluster, uint16_t date,
                        uint16_t time) {
  std::memset(entry, 0, 32);
  std::memcpy(entry, name, 11);
  entry[11] = 0x20;
  Put16(entry + 14, time);
  Put16(entry + 16, date);
  Put16(entry + 18, date);
  Put16(entry + 20, uint16_t(first_cluster >> 16));
  Put16(entry + 22, time);
  Put16(entry + 24, date);
  Put16(entry + 26, uint16_t(first_cluster));
  Put32(entry + 28, size);
}

uint8_t BootSectorsPerCluster(const uint8_t* sector) { return sector[13]; }
uint32_t BootFatSize(const uint8_t* sector) { return Get32(sector + 36); }

}  // namespace CorvaneCard
