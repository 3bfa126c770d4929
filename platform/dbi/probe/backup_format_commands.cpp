// Commands of the backup file format: checksums, headers, clusters and the decrypter.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "framework/base/guid.h"
#include "framework/base/reference.h"
#include "framework/probe/probe.h"
#include "platform/dbi/backup/backup_format.h"
#include "platform/dbi/backup/checksums.h"
#include "platform/dbi/backup/decrypter.h"
#include "platform/dbi/backup/format_checks.h"

namespace zantor_probe {

namespace {

using MirraneCompatibility::TCompatClusterHeader;
using MirraneCompatibility::TCompatSlotHeader;

std::string Hex32(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

// backup-crc crc32|crc32c|crc16 HEX: the raw register (8 or 4 hexadecimal digits).
void BackupCrc(const Args& args) {
  NeedArgs(args, 2);
  const std::vector<uint8_t> data = FromHex(args[1]);
  if (args[0] == "crc32") {
    std::cout << Hex32(BackupCrc32(data.data(), data.size()), 8) << "\n";
  } else if (args[0] == "crc32c") {
    std::cout << Hex32(BackupCrc32c(data.data(), data.size()), 8) << "\n";
  } else if (args[0] == "crc16") {
    std::cout << Hex32(BackupCrc16(data.data(), data.size()), 4) << "\n";
  } else {
    throw UsageError("unknown checksum " + args[0]);
  }
}

// The bytes of a file from a position; short files give what is there.
std::vector<uint8_t> ReadAt(const std::vector<uint8_t>& file, uint64_t position, size_t count) {
  std::vector<uint8_t> out(count);
  if (position < file.size()) {
    const size_t n = std::min<uint64_t>(count, file.size() - position);
    std::memcpy(out.data(), file.data() + position, n);
  }
  return out;
}

template <class H>
H Load(const std::vector<uint8_t>& bytes) {
  H header;
  std::memcpy(&header, bytes.data(), sizeof header);
  return header;
}

// The file header, or an exit with code 1 when the file is shorter than one.
TBackupFileHeader NeedFileHeader(const std::vector<uint8_t>& file) {
  if (file.size() < kBackupFileHeaderSize) {
    std::cout << "short file " << file.size() << "\n";
    throw ExitCode(1);
  }
  return Load<TBackupFileHeader>(ReadAt(file, 0, kBackupFileHeaderSize));
}

// backup-header FILE: the check result of each layout, then the header's fields.
void BackupHeader(const Args& args) {
  NeedArgs(args, 1);
  const TBackupFileHeader h = NeedFileHeader(ReadFileBytes(args[0]));
  std::cout << "platform " << FileHeaderCheck(h, TBackupLayout::kPlatform) << "\n"
            << "older " << FileHeaderCheck(h, TBackupLayout::kOlder) << "\n"
            << "size " << h.HeaderSize << "\n"
            << "created " << h.CreationTime << "\n"
            << "file-id " << ToHex(h.FileId, 16) << "\n"
            << "version " << h.Version << "\n"
            << "tables " << h.TableCount << "\n"
            << "first-cluster " << h.FirstCluster << "\n"
            << "cipher " << h.CipherKind << "\n"
            << "flags " << h.Flags << "\n"
            << "user-block " << h.UserBlockPosition << " " << h.UserBlockLength << " " << h.UserBlockReserved << " "
            << Hex32(h.UserBlockCrc, 8) << "\n"
            << "backup-id " << ToHex(h.BackupId, 16) << "\n";
  for (uint32_t i = 0; i < std::min(h.TableCount, kBackupTableCount); ++i) {
    const TBackupTableEntry& e = h.Tables[i];
    std::cout << "table " << e.Kind << " " << e.One << " " << e.RecordSize << " "
              << std::string(e.Name, strnlen(e.Name, sizeof e.Name)) << "\n";
  }
}

const char* Validity(bool valid) { return valid ? "valid" : "invalid"; }

// Reads and decrypts the slot headers of a cluster and prints one line each.
template <class Cluster, class Slot>
void PrintSlots(const std::vector<uint8_t>& file, const TBackupFileHeader& file_header, const Cluster& cluster,
                uint64_t position, uint32_t limit, TDBIDecrypter* decrypter) {
  const uint32_t count = std::min<uint32_t>(cluster.SlotCount, limit);
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t at = position + uint64_t(i + 1) * sizeof(Slot);
    if (at + sizeof(Slot) > file.size()) {
      std::cout << "slot " << i << " missing\n";
      break;
    }
    std::vector<uint8_t> bytes = ReadAt(file, at, sizeof(Slot));
    if (decrypter != nullptr)
      decrypter->Decrypt(bytes.data(), uint32_t(bytes.size()), uint32_t(at), uint32_t(at >> 32));
    const Slot slot = Load<Slot>(bytes);
    std::cout << "slot " << i << " " << Validity(SlotHeaderIsValid(slot, file_header, cluster, i)) << " type "
              << unsigned(slot.Type) << " records " << slot.RecordCount;
    if constexpr (std::is_same_v<Slot, TPlxSlotHeader>) {
      std::cout << " record-size " << slot.RecordSize << " used " << slot.VariableUsed;
    }
    std::cout << "\n";
  }
}

template <class Cluster>
void PrintCluster(const Cluster& c, bool valid) {
  std::cout << "cluster " << Validity(valid) << " slots " << unsigned(c.SlotCount) << " slot-size " << c.SlotSize
            << " own " << c.OwnPosition << " next " << c.NextCluster << " data " << c.DataStart << " run " << c.RunBase
            << "\n";
}

// backup-cluster FILE POS [--key HEX]: the cluster header's validity and each
// slot header's after decryption with its own position (key from the file
// identifier when the header says so, else from --key).
void BackupCluster(const Args& args) {
  NeedArgs(args, 2);
  const std::vector<uint8_t> file = ReadFileBytes(args[0]);
  const uint64_t position = ToUInt(args[1]);
  std::vector<uint8_t> key;
  bool have_key = false;
  for (size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "--key" && i + 1 < args.size()) {
      key = FromHex(args[++i]);
      have_key = true;
    } else {
      throw UsageError("unknown option " + args[i]);
    }
  }
  const TBackupFileHeader h = NeedFileHeader(file);
  TBackupLayout layout;
  if (FileHeaderCheck(h, TBackupLayout::kPlatform) == kHeaderCheckOk) {
    layout = TBackupLayout::kPlatform;
  } else if (FileHeaderCheck(h, TBackupLayout::kOlder) == kHeaderCheckOk) {
    layout = TBackupLayout::kOlder;
  } else {
    std::cout << "header invalid\n";
    throw ExitCode(1);
  }
  Zantor::ReferencePointer<TDBIDecrypter> decrypter;
  if (h.CipherKind != kBackupCipherNone) {
    if (KeyFromFileIdentity(h, layout)) {
      decrypter = TDBIDecrypter::CreateFromFileIdentity(h.FileId);
      std::cout << "key from file identifier\n";
    } else if (have_key) {
      decrypter = new TDBIDecrypter(key.data(), uint32_t(key.size()));
    } else {
      std::cout << "no key\n";
    }
    if (decrypter && !decrypter->SelectCipher(h.CipherKind)) {
      std::cout << "cipher " << h.CipherKind << " not supported\n";
      throw ExitCode(1);
    }
  }
  if (layout == TBackupLayout::kPlatform) {
    const auto cluster = Load<TPlxClusterHeader>(ReadAt(file, position, kPlxHeaderSize));
    PrintCluster(cluster, ClusterHeaderIsValid(cluster, h, position));
    PrintSlots<TPlxClusterHeader, TPlxSlotHeader>(file, h, cluster, position, kMaxSlotsPerCluster, decrypter.Get());
  } else {
    const auto cluster = Load<TCompatClusterHeader>(ReadAt(file, position, kCompatHeaderSize));
    PrintCluster(cluster, ClusterHeaderIsValid(cluster, h, position));
    PrintSlots<TCompatClusterHeader, TCompatSlotHeader>(file, h, cluster, position, kMaxCompatSlotsPerCluster,
                                                        decrypter.Get());
  }
}

// backup-decrypt KIND (--key HEX | --file-id GUID) LOW HIGH HEX: the plaintext.
void BackupDecrypt(const Args& args) {
  NeedArgs(args, 6);
  const uint32_t kind = uint32_t(ToUInt(args[0]));
  Zantor::ReferencePointer<TDBIDecrypter> decrypter;
  if (args[1] == "--key") {
    const std::vector<uint8_t> key = FromHex(args[2]);
    decrypter = new TDBIDecrypter(key.data(), uint32_t(key.size()));
  } else if (args[1] == "--file-id") {
    Zantor::Guid guid;
    Zantor::StrToGuid(args[2].c_str(), guid);
    uint8_t stored[16];
    std::memcpy(stored, &guid, sizeof stored);
    decrypter = TDBIDecrypter::CreateFromFileIdentity(stored);
  } else {
    throw UsageError("--key or --file-id expected");
  }
  if (!decrypter->SelectCipher(kind)) {
    std::cout << "cipher " << kind << " not supported\n";
    throw ExitCode(1);
  }
  std::vector<uint8_t> data = FromHex(args[5]);
  decrypter->Decrypt(data.data(), uint32_t(data.size()), uint32_t(ToUInt(args[3])), uint32_t(ToUInt(args[4])));
  std::cout << ToHex(data) << "\n";
}

const Command kCommands[] = {
    {"backup-crc", "crc32|crc32c|crc16 <hex>", BackupCrc},
    {"backup-header", "<file>", BackupHeader},
    {"backup-cluster", "<file> <position> [--key <hex>]", BackupCluster},
    {"backup-decrypt", "<kind> --key <hex>|--file-id <guid> <low> <high> <hex>", BackupDecrypt},
};
const ProbeCommands kRegistered(kCommands);

}  // namespace

}  // namespace zantor_probe
