// Commands of the recorder card: pages, the firmware check and the formatter's
// FAT32 volume.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "compat/win_error.h"
#include "framework/base/guid.h"
#include "framework/probe/probe.h"
#include "platform/dbi/server/card_format.h"

namespace zantor_probe {

namespace {

using namespace CorvaneCard;

Guid ToGuid(const std::string& text) {
  Guid guid;
  return Zantor::StrToGuid(text.c_str(), guid);
}

const PageKindInfo& NeedKind(const std::string& name) {
  const PageKindInfo* info = FindKind(name);
  if (!info) throw UsageError("unknown page kind: " + name);
  return *info;
}

// card-page <kind> <card id> <file id> [content hex]: the page as hexadecimal;
// a file header without content is the first file's.
void CardPage(const Args& args) {
  NeedArgs(args, 3);
  const PageKindInfo& info = NeedKind(args[0]);
  const std::vector<uint8_t> content = args.size() > 3 ? FromHex(args[3]) : std::vector<uint8_t>();
  if (content.size() > info.content) throw UsageError("content longer than " + std::to_string(info.content));
  std::vector<uint8_t> page(info.size);
  if (info.kind == PageKind::kFileHeader && args.size() == 3) {
    BuildFileHeaderPage(page.data(), ToGuid(args[1]), ToGuid(args[2]), 1);
  } else {
    BuildPage(page.data(), info.kind, ToGuid(args[1]), ToGuid(args[2]), content.data(), content.size());
  }
  std::cout << ToHex(page) << "\n";
}

// card-check <page file> <kind> <card id> <file id>: "valid", or what differs
// (exit code 3). card-check <page file> header <card id>: the file header
// check with the expected card identifier (the null GUID adopts the page's).
void CardCheck(const Args& args) {
  NeedArgs(args, 3);
  const std::vector<uint8_t> page = ReadFileBytes(args[0]);
  if (args[1] == "header") {
    Guid expected = ToGuid(args[2]);
    if (page.size() < kSmallPage || !CheckCardIdentifier(page.data(), expected)) {
      std::cout << "invalid\n";
      throw ExitCode(3);
    }
    std::cout << "valid " << Zantor::GuidToString(expected) << "\n";
    return;
  }
  NeedArgs(args, 4);
  const PageKindInfo& info = NeedKind(args[1]);
  if (page.size() != info.size) {
    std::cout << "invalid size " << page.size() << "\n";
    throw ExitCode(3);
  }
  const Guid card = ToGuid(args[2]);
  const Guid file = ToGuid(args[3]);
  if (IsValidPage(page.data(), info.size, card, file, info.kind)) {
    std::cout << "valid\n";
    return;
  }
  const char* reason = "crc";
  Guid kind;
  std::memcpy(&kind, page.data(), sizeof(kind));
  if (kind != info.guid) {
    reason = "kind";
  } else if (PageCardId(page.data()) != card || PageFileId(page.data()) != file) {
    reason = "identifier";
  }
  std::cout << "invalid " << reason << "\n";
  throw ExitCode(3);
}

// firmware-id <image file>: the identifier the firmware check finds.
void FirmwareId(const Args& args) {
  NeedArgs(args, 1);
  const std::vector<uint8_t> image = ReadFileBytes(args[0]);
  uint8_t identifier[16];
  UpdateCorvaneFirmware(image.data(), uint32_t(std::min<size_t>(image.size(), 0xFFFFFFFF)), identifier);
  std::cout << ToHex(identifier, sizeof(identifier)) << "\n";
}

// "REC00001.DAT" as the 11 characters of a short name.
std::string ShortName(const std::string& name) {
  const size_t dot = name.find('.');
  std::string base = name.substr(0, dot);
  std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || extension.size() > 3) throw UsageError("not an 8.3 name: " + name);
  std::string out = base + std::string(8 - base.size(), ' ') + extension + std::string(3 - extension.size(), ' ');
  for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

void Check(uint32_t error, const char* what) {
  if (error != 0) {
    std::cout << what << " failed: " << error << "\n";
    throw ExitCode(1);
  }
}

// card-format <image file> <total sectors> <file name> <file size>: a FAT32
// volume holding one pre-allocated file.
void CardFormat(const Args& args) {
  NeedArgs(args, 4);
  const uint64_t total = ToUInt(args[1]);
  const std::string name = ShortName(args[2]);
  const uint64_t file_size = ToUInt(args[3]);
  if (file_size > 0xFFFFFFFF) throw UsageError("file size above 4 GiB");

  std::vector<uint8_t> boot(kSectorSize);
  int volume = kInvalidVolume;
  CreatePrivateFile(args[0]);
  Check(OpenVolume(args[0], volume), "open");
  struct Closer {
    int volume;
    ~Closer() { CloseVolume(volume); }
  } closer{volume};
  Check(LockVolume(volume), "lock");
  InitBootSector(boot.data(), uint32_t(std::time(nullptr)), VolumeGeometry(volume));
  if (!SetVolumeSize(boot.data(), total)) throw UsageError("volume size refused: " + args[1]);

  const uint32_t per_cluster = BootSectorsPerCluster(boot.data());
  const uint32_t fat_sectors = BootFatSize(boot.data());
  const uint64_t cluster_bytes = uint64_t(per_cluster) * kSectorSize;
  const uint64_t data_start = (uint64_t(kReservedSectors) + kFatCount * uint64_t(fat_sectors)) * kSectorSize;
  const uint64_t clusters = (total * kSectorSize - data_start) / cluster_bytes;
  const uint64_t file_clusters = (file_size + cluster_bytes - 1) / cluster_bytes;
  if (file_clusters + 1 > clusters) throw UsageError("the file does not fit");
  // An image file grows to the volume's size.
  if (::ftruncate(volume, off_t(total * kSectorSize)) != 0 && errno != EINVAL) Check(compat::LastWinError(), "size");

  std::vector<uint8_t> info(kSectorSize);
  InitFsInfoSector(info.data());
  Check(WriteSectors(volume, 0, boot.data(), kSectorSize), "boot sector");
  Check(WriteSectors(volume, kSectorSize, info.data(), kSectorSize), "FSInfo");
  Check(WriteSectors(volume, 6 * kSectorSize, boot.data(), kSectorSize), "backup boot sector");
  Check(WriteSectors(volume, 7 * kSectorSize, info.data(), kSectorSize), "backup FSInfo");

  // Root directory in cluster 2, the file from cluster 3 on.
  std::vector<uint8_t> fat(size_t(fat_sectors) * kSectorSize);
  auto set = [&](uint64_t cluster, uint32_t value) {
    for (int i = 0; i < 4; ++i) fat[cluster * 4 + i] = uint8_t(value >> (8 * i));
  };
  set(0, 0x0FFFFFF8);
  set(1, 0x0FFFFFFF);
  set(2, 0x0FFFFFFF);
  for (uint64_t c = 0; c < file_clusters; ++c) set(3 + c, c + 1 == file_clusters ? 0x0FFFFFFF : uint32_t(4 + c));
  for (uint32_t copy = 0; copy < kFatCount; ++copy) {
    Check(WriteSectors(volume, (kReservedSectors + uint64_t(copy) * fat_sectors) * kSectorSize, fat.data(),
                       uint32_t(fat.size())),
          "FAT");
  }

  std::vector<uint8_t> root(cluster_bytes);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const uint16_t date = uint16_t((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
  const uint16_t time = uint16_t(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
  InitDirectoryEntry(root.data(), name.c_str(), uint32_t(file_size), file_clusters ? 3 : 0, date, time);
  Check(WriteSectors(volume, int64_t(data_start), root.data(), uint32_t(root.size())), "root directory");
  std::cout << "sectors per cluster " << per_cluster << ", FAT " << fat_sectors << " sectors, " << file_clusters
            << " clusters for " << args[2] << "\n";
}

const Command kCommands[] = {
    {"card-page", "<kind> <card id> <file id> [content hex]", CardPage},
    {"card-check", "<page file> <kind> <card id> <file id> | <page file> header <card id>", CardCheck},
    {"firmware-id", "<image file>", FirmwareId},
    {"card-format", "<image file> <total sectors> <file name> <file size>", CardFormat},
};
const ProbeCommands kRegistered(kCommands);

}  // namespace

}  // namespace zantor_probe
