#include "platform/dbi/card/corvane_format.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <vector>

#include "compat/win_error.h"
#include "framework/base/exception.h"
#include "framework/base/system_info.h"
#include "framework/base/text_convert.h"
#include "platform/dbi/card/corvane_file.h"

namespace CorvaneCard {
namespace {

constexpr uint64_t kFileUnit = 0x800000;
constexpr uint64_t kMaxCardSize = uint64_t(1) << 38;
constexpr uint32_t kEndOfChain = 0x0FFFFFFF;
constexpr uint8_t kFat32Partition = 0x0B;
constexpr uint32_t kDirectoryEntrySize = 32;

void Put32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = uint8_t(value >> (8 * i));
}

// The closing of the volume on every way out.
struct VolumeHandle {
  int fd = kInvalidVolume;
  ~VolumeHandle() { CloseVolume(fd); }
};

struct Geometry {
  DeviceGeometry device;
  uint64_t length = 0;
  bool block_device = false;
  dev_t dev = 0;
};

std::string SysfsText(const std::string& path) {
  std::ifstream in(path);
  std::string text;
  std::getline(in, text);
  return text;
}

uint32_t ReadGeometry(int fd, Geometry& geometry) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return compat::LastWinError();
  geometry.device = VolumeGeometry(fd);
  if (!S_ISBLK(info.st_mode)) {
    geometry.device = DeviceGeometry{};
    geometry.length = uint64_t(info.st_size);
    return 0;
  }
  geometry.block_device = true;
  geometry.dev = info.st_rdev;
  uint64_t bytes = 0;
  if (::ioctl(fd, BLKGETSIZE64, &bytes) != 0) return compat::LastWinError();
  geometry.length = bytes;
  const std::string sysfs =
      "/sys/dev/block/" + std::to_string(major(info.st_rdev)) + ":" + std::to_string(minor(info.st_rdev));
  const std::string start = SysfsText(sysfs + "/start");
  if (!start.empty()) geometry.device.hidden_sectors = uint32_t(std::strtoull(start.c_str(), nullptr, 10));
  return 0;
}

// The DOS partition entry of a partition 1 to 4 on its parent disk gets the
// FAT32 type; whole disks and image files have none.
uint32_t SetPartitionType(const Geometry& geometry) {
  if (!geometry.block_device) return 0;
  const std::string sysfs =
      "/sys/dev/block/" + std::to_string(major(geometry.dev)) + ":" + std::to_string(minor(geometry.dev));
  const int number = std::atoi(SysfsText(sysfs + "/partition").c_str());
  if (number < 1 || number > 4) return 0;
  char resolved[PATH_MAX];
  if (!::realpath(sysfs.c_str(), resolved)) return compat::LastWinError();
  std::string parent = resolved;
  parent = parent.substr(0, parent.rfind('/'));
  const std::string disk = "/dev/" + parent.substr(parent.rfind('/') + 1);
  VolumeHandle handle;
  handle.fd = ::open(disk.c_str(), O_RDWR | O_SYNC | O_CLOEXEC);
  if (handle.fd < 0) return compat::LastWinError();
  uint8_t mbr[kSectorSize];
  if (const uint32_t error = ReadSector(handle.fd, 0, mbr)) return error;
  if (mbr[510] != 0x55 || mbr[511] != 0xAA) return 0;
  uint8_t& type = mbr[446 + 16 * (number - 1) + 4];
  if (type == kFat32Partition) return 0;
  type = kFat32Partition;
  return WriteSectors(handle.fd, 0, mbr, kSectorSize);
}

void FatDateTime(uint16_t& date, uint16_t& time) {
  date = 0;
  time = 0;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (!localtime_r(&now, &local) || local.tm_year < 80) return;
  date = uint16_t((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
  time = uint16_t(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
}

// "PIXOVANE.ZBK", then the second and third extension characters by number.
void CardFileName(uint32_t n, char name[11]) {
  std::memcpy(name, "PIXOVANEZBK", 11);
  if (n == 0) return;
  static const char kSecond[] = "BCDEFGHIJKLMNOP";
  static const char kThird[] = "0123456789ABCDEFGHIJLMNOPQRSTUVWXYZ";
  name[9] = kSecond[(n - 1) / 35];
  name[10] = kThird[(n - 1) % 35];
}

struct CardFile {
  uint32_t first_cluster;
  uint32_t size;
};

class Formatter {
 public:
  Formatter(int fd, const uint8_t* boot) : fd_(fd) {
    per_cluster_ = BootSectorsPerCluster(boot);
    fat_sectors_ = BootFatSize(boot);
    std::memcpy(&total_, boot + 32, 4);
    const uint64_t data = uint64_t(total_) - kReservedSectors - uint64_t(kFatCount) * fat_sectors_;
    // Only clusters the FAT has entries for are data clusters.
    clusters_ = std::min<uint64_t>(data / per_cluster_, uint64_t(fat_sectors_) * (kSectorSize / 4) - 2);
  }

  uint64_t ClusterBytes() const { return uint64_t(per_cluster_) * kSectorSize; }
  uint64_t DataClusters() const { return clusters_; }
  uint64_t ClusterOffset(uint32_t cluster) const {
    return ((uint64_t(cluster) - 2) * per_cluster_ + uint64_t(kFatCount) * fat_sectors_ + kReservedSectors) *
           kSectorSize;
  }

  // The chains and the directory entries of the files for the card size.
  std::vector<CardFile> Plan(uint64_t card_size, std::vector<uint8_t>& fat, std::vector<uint8_t>& root) const {
    std::vector<CardFile> files;
    uint16_t date, time;
    FatDateTime(date, time);
    uint64_t remaining = card_size;
    uint32_t next = 3;
    while (remaining > 0 && (files.size() + 1) * kDirectoryEntrySize <= root.size()) {
      const uint64_t size = std::min<uint64_t>(remaining, 0xFFFFFFFF) / kFileUnit * kFileUnit;
      if (size == 0) break;
      const uint32_t count = uint32_t(size / ClusterBytes());
      for (uint32_t c = 0; c < count; ++c) Put32(&fat[uint64_t(next + c) * 4], c + 1 == count ? kEndOfChain : next + c + 1);
      char name[11];
      CardFileName(uint32_t(files.size()), name);
      InitDirectoryEntry(&root[files.size() * kDirectoryEntrySize], name, uint32_t(size), next, date, time);
      files.push_back({next, uint32_t(size)});
      next += count;
      remaining -= size;
    }
    return files;
  }

  uint32_t fat_sectors_ = 0;
  uint32_t per_cluster_ = 0;
  uint32_t total_ = 0;

 private:
  int fd_;
  uint64_t clusters_ = 0;
};

// The settings pages of one card file at its offset.
uint32_t WriteCardFile(int fd, uint64_t offset, const Guid& card, bool first, const uint8_t* image, uint32_t image_size,
                       const uint8_t* firmware_id, const uint8_t* task, const uint8_t* options, const uint8_t* ids) {
  const Guid file = Zantor::CreateNewGuid();
  uint8_t page[kSmallPage];
  BuildFileHeaderPage(page, card, file, first ? 1 : 0);
  if (const uint32_t error = WriteSectors(fd, int64_t(offset), page, kSmallPage)) return error;
  if (first) {
    if (image && image_size > 0) {
      const std::vector<uint8_t> padded = PaddedFirmwareImage(image, image_size);
      if (const uint32_t error =
              WriteSectors(fd, int64_t(offset + kFirmwareImageOffset), padded.data(), uint32_t(padded.size()))) {
        return error;
      }
    }
    const uint8_t zero[16] = {};
    BuildFirmwareHeaderPage(page, card, file, image, image_size, firmware_id ? firmware_id : zero);
    if (const uint32_t error =
            WriteSectors(fd, int64_t(offset + KindInfo(PageKind::kFirmware).position), page, kSmallPage)) {
      return error;
    }
    if (task) {
      const int64_t at = int64_t(offset + KindInfo(PageKind::kStreamTasks).position);
      if (const uint32_t error = ReadSector(fd, at, page)) return error;
      ApplyStreamTask(page, card, file, task, options, 0);
      if (const uint32_t error = WriteSectors(fd, at, page, kSmallPage)) return error;
    }
  }
  if (ids) {
    BuildPage(page, PageKind::kCardIdentifiers, card, file, ids, kCardIdentifiersSize);
    return WriteSectors(fd, int64_t(offset + KindInfo(PageKind::kCardIdentifiers).position), page, kSmallPage);
  }
  return 0;
}

// HALCYRA_CARD_DIR, else the older HALCYRA_VOLUME_DIR; null when neither is set.
const char* CardFolder() {
  for (const char* name : {"HALCYRA_CARD_DIR", "HALCYRA_VOLUME_DIR"}) {
    const char* dir = std::getenv(name);
    if (dir != nullptr && *dir != 0) return dir;
  }
  return nullptr;
}

}  // namespace

bool IsDriveLetterText(const std::u16string& text) {
  if (text.empty() || text[0] >= 0x80 || !std::isalpha(int(text[0]))) return false;
  return text.size() == 1 || (text[1] == u':' && (text.size() == 2 || (text.size() == 3 && text[2] == u'\\')));
}

uint32_t ResolveVolumePath(const char16_t* volume, std::string& path) {
  if (!volume || !*volume) return kErrorInvalidName;
  const std::u16string text(volume);
  if (IsDriveLetterText(text)) {
    const char* dir = CardFolder();
    if (!dir) return kErrorBadPathname;
    path = std::string(dir) + "/" + char(std::toupper(int(text[0])));
    return 0;
  }
  path = Zantor::WideToAnsi(text);
  return 0;
}

uint32_t FormatSDCardForCorvane(const char16_t* volume, const uint8_t* image, int64_t card_size, uint32_t image_size,
                                const uint8_t firmware_id[16], const uint8_t* stream_task,
                                const uint8_t* stream_options, const uint8_t* card_identifiers) {
  std::string path;
  if (const uint32_t error = ResolveVolumePath(volume, path)) return error;
  if (image && image_size > kMaxFirmwareSize) return compat::kErrorInvalidParameter;
  try {
    VolumeHandle handle;
    if (const uint32_t error = OpenVolume(path, handle.fd)) return error;
    const int fd = handle.fd;
    if (const uint32_t error = LockVolume(fd)) return error;
    Geometry geometry;
    if (const uint32_t error = ReadGeometry(fd, geometry)) return error;
    // The layout is written in 512-byte sectors.
    if (geometry.device.bytes_per_sector != kSectorSize) return compat::kErrorInvalidParameter;
    if (const uint32_t error = SetPartitionType(geometry)) return error;

    uint32_t serial = 0;
    Zantor::GenerateRandomBytes(&serial, sizeof(serial));
    uint8_t boot[kSectorSize];
    InitBootSector(boot, serial, geometry.device);
    if (!SetVolumeSize(boot, geometry.length / kSectorSize)) return compat::kErrorInvalidParameter;
    uint8_t info[kSectorSize];
    InitFsInfoSector(info);
    const uint8_t zero[kSectorSize] = {};
    for (uint32_t sector = 0; sector < kReservedSectors; ++sector) {
      const uint8_t* data = sector == 0 || sector == 6 ? boot : sector == 1 || sector == 7 ? info : zero;
      if (const uint32_t error = WriteSectors(fd, int64_t(sector) * kSectorSize, data, kSectorSize)) return error;
    }

    const Formatter layout(fd, boot);
    std::vector<uint8_t> fat(uint64_t(layout.fat_sectors_) * kSectorSize, 0);
    Put32(&fat[0], 0x0FFFFFF8);
    Put32(&fat[4], 0xFFFFFFFF);
    Put32(&fat[8], kEndOfChain);
    std::vector<uint8_t> root(layout.ClusterBytes(), 0);

    // Cluster 2 is the root directory; the files fit in the clusters after it.
    const uint64_t data_area = (layout.DataClusters() - 1) * layout.ClusterBytes();
    uint64_t size = card_size < 0 ? data_area : std::min<uint64_t>(uint64_t(card_size), data_area);
    size = std::min(size, kMaxCardSize);
    const Guid card = Zantor::CreateNewGuid();
    const std::vector<CardFile> files = layout.Plan(size, fat, root);

    const uint64_t fat_start = uint64_t(kReservedSectors) * kSectorSize;
    for (uint32_t copy = 0; copy < kFatCount; ++copy) {
      if (const uint32_t error = WriteSectors(fd, int64_t(fat_start + copy * fat.size()), fat.data(), uint32_t(fat.size()))) {
        return error;
      }
    }
    if (const uint32_t error = WriteSectors(fd, int64_t(layout.ClusterOffset(2)), root.data(), uint32_t(root.size()))) {
      return error;
    }
    for (size_t n = 0; n < files.size(); ++n) {
      if (const uint32_t error =
              WriteCardFile(fd, layout.ClusterOffset(files[n].first_cluster), card, n == 0, image, image_size,
                            firmware_id, stream_task, stream_options, card_identifiers)) {
        return error;
      }
    }
    if (::fsync(fd) != 0) return compat::LastWinError();
    return 0;
  } catch (const Zantor::SystemException& e) {
    return uint32_t(e.ErrorCode());
  }
}

}  // namespace CorvaneCard
