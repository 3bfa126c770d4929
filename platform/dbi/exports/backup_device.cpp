#include "platform/dbi/exports/backup_device.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "compat/win_error.h"
#include "framework/base/exception.h"
#include "framework/base/huge_stream.h"
#include "framework/base/module.h"
#include "framework/base/registry.h"
#include "framework/base/text_convert.h"
#include "platform/dbi/backup/write_settings.h"
#include "platform/dbi/media/file_sharing.h"
#include "platform/dbi/server/remote_server.h"

namespace {

class TBackupDeviceFile final : public TDBIBackupFile {
 public:
  TBackupDeviceFile(const std::u16string& path, uint32_t file_flags) {
    SetFileName(path);
    const std::string name = Zantor::WideToAnsi(path);
    int mode = O_RDWR | O_CREAT | O_CLOEXEC;
    if (file_flags & Zantor::kFileFlagWriteThrough) mode |= O_DSYNC;
    const mode_t permissions = (file_flags & Zantor::kFileAttributeReadOnly) ? 0400 : 0600;
    int fd = open(name.c_str(), mode | O_EXCL, permissions);
    Created = fd >= 0;
    // One that exists (or a link) is opened as it is, and never removed.
    if (fd < 0 && errno == EEXIST) fd = open(name.c_str(), mode, permissions);
    if (fd < 0) Zantor::ThrowSystemError(compat::LastWinError(), kFileOpenErrorText);
    ExchangeHandle(fd);
    HoldEmptiedOrRefuse(*this);
    if (file_flags & Zantor::kFileFlagDeleteOnClose) SetDeleteOnClose(true);
  }
};

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

uint64_t FileSystemSizeLimit(uint64_t file_system_type) {
  const char16_t* name = u"";
  switch (file_system_type) {
    case 0xEF53:  // ext2, ext3, ext4
      name = u"EXT4";
      break;
    case 0x58465342:
      name = u"XFS";
      break;
    case 0x9123683E:
      name = u"BTRFS";
      break;
    case 0x4D44:  // vfat
      name = u"FAT32";
      break;
    case 0x2011BAB0:
      name = u"EXFAT";
      break;
    case 0x5346544E:  // ntfs
    case 0x7366746E:  // ntfs3
      name = u"NTFS";
      break;
    default:
      break;
  }
  return Zantor::GetFileSystemMaxFileSize(name, kDefaultBackupSizeLimit);
}

Zantor::ReferencePointer<TDBIBackupFile> CreateBackupDeviceFile(const std::u16string& path, uint32_t file_flags) {
  const Zantor::ReferencePointer<TDBIBackupFile> file(new TBackupDeviceFile(path, file_flags));
  try {
    // The no-buffering, sequential-scan and indexing flags have no effect here.
    uint32_t flags = file_flags;
    file->DriveType = DriveTypeOfFolder(FolderOf(Zantor::WideToAnsi(path)));
    file->Overlapped = ApplyWriteMode(flags, file->DriveType);
    struct statfs info {};
    const bool known = fstatfs(file->Handle(), &info) == 0;
    file->SizeLimit = known ? FileSystemSizeLimit(uint64_t(uint32_t(info.f_type))) : kDefaultBackupSizeLimit;
  } catch (...) {
    RemoveCreatedBackupDeviceFile(*file);
    throw;
  }
  return file;
}

void RemoveCreatedBackupDeviceFile(TDBIBackupFile& file) {
  // Still open and locked: no other writer has taken the file meanwhile.
  if (file.Created && file.Handle() >= 0) unlink(Zantor::WideToAnsi(file.FileName()).c_str());
  file.Created = false;
}

TBackupWriterInitializeParams RegistrySessionParams() {
  TBackupWriterInitializeParams params{};
  params.Size = sizeof params;
  const Zantor::TWindowsRegistry key(Zantor::kLocalMachine, kPlxDbiRegistryPath,
                                     Zantor::kKeyRead | Zantor::kKeyWow64_64Key);
  bool enabled = false;
  key.ReadBool("", "BackupWriter_ReencodingEnabled", enabled, false);
  int32_t quality = 0;
  key.ReadInteger("", "BackupWriter_ReencodingQuality", quality, 0);
  int32_t mode = 0;
  key.ReadInteger("", "BackupWriter_ExplicitPrivacyMode", mode, 0);
  params.ReencodingEnabled = enabled ? 1 : 0;
  params.ReencodingQuality = uint32_t(quality) <= 255 ? uint8_t(quality) : 0;
  params.ExplicitPrivacyMode = uint32_t(mode) <= 3 ? mode : 0;
  return params;
}

TBackupPrivacyOptions SessionOptions(const TBackupWriterInitializeParams& params) {
  TBackupPrivacyOptions options;
  options.ReencodeEnabled = params.ReencodingEnabled;
  options.Quality = params.ReencodingQuality;
  options.PrivacyMode = uint32_t(params.ExplicitPrivacyMode);
  const auto* entries = static_cast<const TBackupWriterPrivacyChannel*>(params.PrivacyChannels);
  if (entries == nullptr) return options;
  for (uint32_t i = 0; i < params.PrivacyChannelCount; ++i) {
    TPrivacyListEntry entry;
    entry.ChannelID = entries[i].ChannelID;
    entry.Enabled = entries[i].Enabled != 0;
    if (entries[i].PrivacyMaskingSettings != nullptr) entry.PrivacyMaskingSettings = entries[i].PrivacyMaskingSettings;
    options.PrivacyList.push_back(std::move(entry));
  }
  return options;
}
