#include "platform/dbi/backup/write_settings.h"

#include <sys/vfs.h>

#include <algorithm>

#include "framework/base/huge_stream.h"
#include "framework/base/registry.h"

namespace {

// Opened at load, closed at unload; a missing key gives the defaults.
const Zantor::RegistryKey g_settings(kBackupWriterKey, Zantor::kKeyRead | Zantor::kKeyWow64_64Key);

uint32_t ReadSetting(const char* name, uint32_t def) {
  int32_t value = int32_t(def);
  g_settings.ReadInteger(nullptr, name, value, int32_t(def));
  return uint32_t(value);
}

constexpr uint32_t kMaxBufferKB = 8192;
constexpr uint32_t kSmallestBuffer = 8192;
constexpr uint32_t kPage = 4096;

}  // namespace

uint32_t WriteBufferSizeFor(uint32_t drive_type) {
  const uint32_t kb = drive_type == kDriveRemote ? ReadSetting("WriteBufferSizeNetworkKB", 1024)
                                                 : ReadSetting("WriteBufferSizeKB", 2048);
  if (kb <= 7) return kSmallestBuffer;
  const uint32_t bytes = std::min(kb, kMaxBufferKB) * 1024;
  return (bytes + kPage - 1) / kPage * kPage;
}

bool ApplyWriteMode(uint32_t& create_flags, uint32_t drive_type) {
  if (drive_type == kDriveFixed) {
    create_flags |= Zantor::kFileFlagNoBuffering;
  } else {
    create_flags &= ~Zantor::kFileFlagNoBuffering;
  }
  if (ReadSetting("WriteMode", 0) == kWriteModeSynchronous) {
    create_flags &= ~Zantor::kFileFlagOverlapped;
    return false;
  }
  create_flags |= Zantor::kFileFlagOverlapped;
  return true;
}

uint32_t DriveTypeOfFolder(const std::string& folder) {
  struct statfs info {};
  if (statfs(folder.empty() ? "." : folder.c_str(), &info) != 0) return kDriveFixed;
  switch (static_cast<uint64_t>(static_cast<uint32_t>(info.f_type))) {
    case 0x6969:      // nfs
    case 0xFF534D42:  // cifs
    case 0xFE534D42:  // smb2
    case 0x517B:      // smb
    case 0x01021997:  // 9p
    case 0x65735546:  // fuse (sshfs and the other remotes)
    case 0x00C36400:  // ceph
    case 0x5346414F:  // afs
      return kDriveRemote;
    default:
      return kDriveFixed;
  }
}
